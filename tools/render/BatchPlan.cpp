#include "BatchPlan.h"

#include "FileIdentity.h"

#include "engine/PresetFile.h"

namespace pmrender
{

namespace
{
    constexpr const char* audioPatterns = "*.wav;*.wave;*.rf64;*.aif;*.aiff;*.aifc;*.flac";

    BatchPlan refuse (juce::String& error, const juce::String& message, int code)
    {
        error = message;
        BatchPlan plan;
        plan.exitCode = code;
        return plan;
    }

    juce::String takeSuffix (int take) { return "-take" + juce::String (take).paddedLeft ('0', 2); }

    /** The audio files of a folder, in name order; not its subfolders. */
    juce::Array<juce::File> audioFilesIn (const juce::File& folder)
    {
        auto files = folder.findChildFiles (juce::File::findFiles, false, audioPatterns);
        files.sort();
        return files;
    }
}

BatchPlan planJobs (const RenderOptions& o, juce::String& error)
{
    juce::File preset;
    if (o.preset.isNotEmpty())
    {
        const auto found = findPreset (o.preset);
        if (! found)
            return refuse (error, "cannot find the preset '" + o.preset + "' (looked for it and " + o.preset + pm::presetExtension
                                    + " here and in '" + pm::presetFolder().getFullPathName() + "')", exitFile);
        preset = *found;
    }

    if (o.outputFolder != juce::File() && ! o.outputFolder.isDirectory())
    {
        if (o.outputFolder.exists())
            return refuse (error, "-O needs a folder, and '" + o.outputFolder.getFullPathName() + "' is a file", exitUsage);
        if (! o.outputFolder.createDirectory())
            return refuse (error, "cannot create the folder '" + o.outputFolder.getFullPathName() + "'", exitFile);
    }

    BatchPlan plan;
    juce::Array<juce::File> inputs;
    for (const auto& input : o.inputs)
    {
        if (input.isDirectory())
        {
            const auto files = audioFilesIn (input);
            if (files.isEmpty())
                return refuse (error, "the folder '" + input.getFullPathName() + "' holds no WAV, AIFF or FLAC files", exitFile);
            inputs.addArray (files);
            plan.batch = true;
        }
        else
            inputs.add (input);
    }
    const bool demo = inputs.isEmpty();
    if (demo)
        inputs.add (juce::File());

    const int takes = juce::jmax (1, o.variations);
    plan.batch = plan.batch || inputs.size() > 1 || o.variations > 0;
    if (plan.batch && (o.output != juce::File() || o.outputToStdout))
        return refuse (error, "-o names the output of a single render; for several files use -O DIR", exitUsage);

    // Without --seed, the takes of a batch still differ from each other and from other runs.
    const auto takeBase = o.seed ? *o.seed : juce::Random::getSystemRandom().nextInt64();

    for (const auto& input : inputs)
    {
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        const auto folder = o.outputFolder != juce::File() ? o.outputFolder : (demo ? cwd : input.getParentDirectory());
        const auto stem = demo ? juce::String ("pelmora-demo") : input.getFileNameWithoutExtension();
        const auto extension = demo ? juce::String (".wav") : input.getFileExtension();

        for (int take = 1; take <= takes; ++take)
        {
            RenderJob job;
            job.input = input;
            job.preset = preset;
            job.protectedFiles = inputs;
            if (o.variations > 0)
            {
                const auto name = stem + takeSuffix (take);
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
                job.pullSeed = o.seed;
                job.savePreset = o.savePreset;
            }
            plan.jobs.push_back (job);
        }
    }

    // Two inputs of one name in different folders would write one output twice over.
    std::vector<std::optional<FileIdentity>> outputs;
    for (const auto& job : plan.jobs)
        outputs.push_back (identify (job.output));
    for (size_t i = 1; i < plan.jobs.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (outputs[i] && outputs[i] == outputs[j])
                return refuse (error, "'" + plan.jobs[i].input.getFullPathName() + "' and '" + plan.jobs[j].input.getFullPathName()
                                        + "' would both be written to '" + plan.jobs[i].output.getFullPathName() + "'", exitUsage);
    return plan;
}

} // namespace pmrender
