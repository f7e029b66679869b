#include "BatchPlan.h"

#include "FileIdentity.h"
#include "StreamInput.h"
#include "Suggest.h"

#include "engine/PresetFile.h"

#include <unistd.h>

namespace pmrender
{

namespace
{
    const juce::StringArray audioExtensions { ".wav", ".wave", ".rf64", ".aif", ".aiff", ".aifc", ".flac" };

    BatchPlan refuse (juce::String& error, const juce::String& message, int code)
    {
        error = message;
        BatchPlan plan;
        plan.exitCode = code;
        return plan;
    }

    juce::String takeSuffix (int take) { return "-take" + juce::String (take).paddedLeft ('0', 2); }

    bool isAudioName (const juce::File& file)
    {
        return audioExtensions.contains (file.getFileExtension(), true);
    }

    /** One input: a file as named, or one found in a named folder. */
    struct Source
    {
        juce::File file;
        juce::String name;             // as the user gave it, or the folder as given and the path below it
        juce::String subfolder;        // below the named folder, kept under -O
        bool foundInFolder = false;
        std::shared_ptr<StreamInput> stream;
        juce::String problem;          // why it cannot be read, found while planning
    };

    /** The audio files below a folder, in any letter case, hidden ones and symlinked folders
        left out (as find(1) does, so that no file comes twice), in the byte
        order of their paths below it, which is the same on every machine and in every locale. */
    std::vector<Source> audioFilesBelow (const juce::File& folder, const juce::String& folderName)
    {
        std::vector<Source> found;
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        {
            const auto relative = file.getRelativePathFrom (folder);
            if (! isAudioName (file) || relative.startsWith (".") || relative.contains ("/."))
                continue;
            const auto prefix = folderName.endsWith ("/") ? folderName : folderName + "/";
            found.push_back ({ file, prefix + relative, file.getParentDirectory().getRelativePathFrom (folder), true, {}, {} });
            if (found.back().subfolder == ".")
                found.back().subfolder.clear();
        }
        std::sort (found.begin(), found.end(), [&] (const Source& a, const Source& b) {
            return a.file.getRelativePathFrom (folder).toStdString() < b.file.getRelativePathFrom (folder).toStdString();
        });
        return found;
    }

    /** The number after which new takes of `stem` start in a folder: the highest take any file
        of that stem already has there, so that no take overwrites one of an earlier run. */
    int takesIn (const juce::File& folder, const juce::String& stem)
    {
        int highest = 0;
        const auto prefix = stem + "-take";
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        {
            const auto name = file.getFileNameWithoutExtension();
            if (name.startsWith (prefix) && name.length() > prefix.length() && name.substring (prefix.length()).containsOnly ("0123456789"))
                highest = juce::jmax (highest, name.substring (prefix.length()).getIntValue());
        }
        return highest;
    }
}

BatchPlan planJobs (const RenderOptions& o, juce::String& error)
{
    juce::File preset;
    if (o.preset.isNotEmpty())
    {
        const auto found = findPreset (o.preset);
        if (! found)
        {
            juce::StringArray known;
            for (const auto& folder : { juce::File::getCurrentWorkingDirectory(), pm::presetFolder() })
                for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + pm::presetExtension))
                    known.addIfNotAlreadyThere (file.getFileNameWithoutExtension());
            return refuse (error, "cannot find the preset '" + o.preset + "'" + didYouMean (o.preset, known) + " (looked for it and " + o.preset
                                    + pm::presetExtension + " here and in '" + pm::presetFolder().getFullPathName() + "')", exitFile);
        }
        preset = *found;
    }

    if (o.outputFolder != juce::File() && ! o.outputFolder.isDirectory())
    {
        if (o.outputFolder.exists())
            return refuse (error, "-O needs a folder, and '" + shownName (o.outputFolder) + "' is a file", exitUsage);
        if (! o.outputFolder.createDirectory())
            return refuse (error, "cannot create the folder '" + shownName (o.outputFolder) + "'", exitFile);
    }

    BatchPlan plan;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const bool outputNamed = o.output != juce::File() || o.outputToStdout || o.outputFolder != juce::File();
    std::vector<Source> sources;
    bool readsStdin = false;
    for (const auto& arg : o.inputs)
    {
        if (arg == "-")
        {
            if (readsStdin)
                return refuse (error, "standard input can be read only once; name '-' once", exitUsage);
            readsStdin = true;
            if (::isatty (STDIN_FILENO))
                return refuse (error, "'-' reads audio from standard input, which is a terminal; pipe a WAV, AIFF or FLAC stream into it", exitUsage);
            Source s { juce::File ("/proc/self/fd/0"), "standard input", {}, false, {}, {} };
            if (isStream ({}))
                s.stream = StreamInput::read ({}, s.name, o.streamTimeout, s.problem);
            sources.push_back (s);
            continue;
        }
        const auto file = cwd.getChildFile (arg);
        if (file.isDirectory())
        {
            auto found = audioFilesBelow (file, arg);
            if (found.empty())
                return refuse (error, "the folder '" + arg + "' holds no WAV, AIFF or FLAC files, nor do its subfolders", exitFile);
            sources.insert (sources.end(), found.begin(), found.end());
            plan.batch = true;
        }
        else
            sources.push_back ({ file, arg, {}, false, {}, {} });
    }

    // Pipes and FIFOs among the files (a FIFO in a folder, a <(process substitution)) are read
    // whole first; one without a writer gives up after the time limit.
    for (auto& s : sources)
    {
        if (s.stream != nullptr || s.problem.isNotEmpty() || s.name == "standard input" || ! isStream (s.file.getFullPathName()))
            continue;
        s.stream = StreamInput::read (s.file.getFullPathName(), s.name, o.streamTimeout, s.problem);
    }
    for (const auto& s : sources)
        if ((s.stream != nullptr || s.name == "standard input") && ! outputNamed)
            return refuse (error, "'" + s.name + "' is a stream, which has no place to put the output beside; name it with -o FILE or -O DIR", exitUsage);

    const bool demo = sources.empty();
    if (demo)
        sources.push_back ({ juce::File(), "(demo)", {}, false, {}, {} });

    const int takes = juce::jmax (1, o.variations);
    plan.batch = plan.batch || sources.size() > 1 || o.variations > 0;
    if (plan.batch && (o.output != juce::File() || o.outputToStdout))
        return refuse (error, "-o names the output of a single render; for several files use -O DIR", exitUsage);

    // Without --seed, the takes of a batch still differ from each other and from other runs.
    const auto takeBase = o.seed ? *o.seed : juce::Random::getSystemRandom().nextInt64();

    for (const auto& s : sources)
    {
        const auto beside = s.stream != nullptr || s.name == "standard input" ? cwd : s.file.getParentDirectory();
        const auto folder = o.outputFolder != juce::File() ? o.outputFolder.getChildFile (s.subfolder) : (demo ? cwd : beside);
        const bool streamed = s.stream != nullptr || s.name == "standard input";
        const auto stem = demo ? juce::String ("pelmora-demo") : s.name == "standard input" ? juce::String ("stdin") : s.file.getFileNameWithoutExtension();
        const auto extension = demo || (streamed && ! isAudioName (s.file)) ? juce::String (".wav") : s.file.getFileExtension();
        const int takesBefore = o.variations > 0 ? takesIn (folder, stem) : 0;
        if (takesBefore > 0)
            plan.notes.add ("'" + shownName (folder.getChildFile (stem + takeSuffix (takesBefore) + extension)) + "' and earlier takes exist; the new takes of '"
                            + s.name + "' are numbered from " + takeSuffix (takesBefore + 1).substring (5) + " on");

        for (int take = 1; take <= takes; ++take)
        {
            RenderJob job;
            job.input = s.stream != nullptr ? s.stream->file() : s.file;
            job.inputName = s.name;
            job.inputIsStream = streamed;
            job.stream = s.stream;
            job.problem = s.problem;
            job.preset = preset;
            if (o.variations > 0)
            {
                const auto name = stem + takeSuffix (takesBefore + take);
                job.output = folder.getChildFile (name + extension);
                job.pullSeed = (juce::int64) ((juce::uint64) takeBase + (juce::uint64) (take - 1));   // wraps, never overflows
                job.savePreset = folder.getChildFile (name + pm::presetExtension);
                job.chainReport = folder.getChildFile (name + (o.json ? ".json" : ".txt"));
            }
            else
            {
                job.output = o.outputToStdout ? juce::File()
                           : o.output != juce::File() ? o.output
                           : folder.getChildFile (demo ? stem + extension : stem + "-pelmora" + extension);
                // A seed of its own, reported with the render, so that any render can be made again.
                job.pullSeed = o.seed ? *o.seed : juce::Random::getSystemRandom().nextInt64();
                job.savePreset = o.savePreset;
            }
            plan.jobs.push_back (job);
        }
    }

    // A file found in a folder that this command writes (the outputs of an earlier run into the
    // same folder) is an output, not an input.
    std::vector<FileIdentity> written;
    for (const auto& job : plan.jobs)
        if (const auto id = identify (job.output))
            written.push_back (*id);
    std::vector<RenderJob> kept;
    for (size_t i = 0; i < plan.jobs.size(); ++i)
    {
        const auto id = sources[i / (size_t) takes].foundInFolder ? identify (plan.jobs[i].input) : std::nullopt;
        if (! id || std::find (written.begin(), written.end(), *id) == written.end())
            kept.push_back (plan.jobs[i]);
    }
    plan.jobs = kept;
    juce::Array<juce::File> inputs;
    for (const auto& job : plan.jobs)
        inputs.addIfNotAlreadyThere (job.input);
    for (auto& job : plan.jobs)
        job.protectedFiles = inputs;

    // Two inputs of one name in different folders would write one output twice over.
    std::vector<std::optional<FileIdentity>> outputs;
    for (const auto& job : plan.jobs)
        outputs.push_back (identify (job.output));
    for (size_t i = 1; i < plan.jobs.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (outputs[i] && outputs[i] == outputs[j])
                return refuse (error, "'" + plan.jobs[i].inputName + "' and '" + plan.jobs[j].inputName
                                        + "' would both be written to '" + shownName (plan.jobs[i].output) + "'", exitUsage);

    // Shards are cut from the whole list, before --skip-existing, so a resumed run keeps them.
    if (o.shard)
    {
        std::vector<RenderJob> mine;
        for (size_t i = 0; i < plan.jobs.size(); ++i)
            if ((int) (i % (size_t) o.shard->count) == o.shard->index)
                mine.push_back (plan.jobs[i]);
        plan.jobs = mine;
        plan.batch = true;
    }
    if (o.skipExisting && o.variations == 0)
    {
        std::vector<RenderJob> missing;
        for (const auto& job : plan.jobs)
        {
            if (job.output != juce::File() && job.output.existsAsFile())
                plan.skipped.add ("'" + job.inputName + "': '" + shownName (job.output) + "' exists");
            else
                missing.push_back (job);
        }
        plan.jobs = missing;
    }

    // The subfolders under -O, made here, before the workers that would race to make them.
    if (o.outputFolder != juce::File())
        for (const auto& job : plan.jobs)
            if (! job.output.getParentDirectory().isDirectory() && ! job.output.getParentDirectory().createDirectory())
                return refuse (error, "cannot create the folder '" + shownName (job.output.getParentDirectory()) + "'", exitFile);
    return plan;
}

} // namespace pmrender
