#include "RenderJob.h"

#include "AudioFiles.h"
#include "ChainEdits.h"
#include "ChainReport.h"
#include "CheckedStream.h"
#include "DemoSignal.h"
#include "FileIdentity.h"
#include "InputLength.h"
#include "ReplacingFile.h"
#include "WavStream.h"

#include "engine/PresetFile.h"
#include "engine/StateDocument.h"
#include "tools/common/TempoPlayHead.h"

#include <unistd.h>

namespace pmrender
{

namespace
{
    constexpr int maxTierPulls = 1000;
    constexpr double demoSeconds = 8.0, demoSampleRate = 44100.0;

    /** juce::Random's first draws barely differ between neighbouring seeds, so seeds 1, 2, 3 are
        spread over the whole range first (splitmix64's finaliser). */
    juce::int64 scrambleSeed (juce::int64 seed)
    {
        auto z = (juce::uint64) seed + 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return (juce::int64) (z ^ (z >> 31));
    }

    void setLayout (PelmoraProcessor& processor, int channels)
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);
    }

    struct Failure
    {
        RenderOutcome& outcome;
        RenderOutcome& operator() (const juce::String& message, int code) const
        {
            outcome.error = message;
            outcome.exitCode = code;
            return outcome;
        }
    };

    /** Writes text through a ReplacingFile, so a good file is never lost to a failed save. */
    bool replaceWithText (const juce::File& file, const std::function<void (juce::OutputStream&)>& writeTo, juce::String& error)
    {
        ReplacingFile replacing (file);
        if (replacing.isOpen())
        {
            auto stream = replacing.createStream();
            writeTo (*stream);
        }
        if (replacing.commit())
            return true;
        error = "cannot write '" + file.getFullPathName() + "': " + replacing.error();
        return false;
    }

    /** Why `file` may not be written by this job: it would overwrite an input, or it cannot be
        replaced by a file at all. */
    juce::String outputConflict (const juce::File& file, const juce::Array<juce::File>& inputs, const char* what)
    {
        for (const auto& input : inputs)
            if (input != juce::File() && isSameFile (file, input))
                return juce::String (what) + " would overwrite the input '" + input.getFileName() + "'; choose another name";
        if (const auto reason = unreplaceableReason (file); reason.isNotEmpty())
            return juce::String ("cannot write ") + what + " '" + file.getFullPathName() + "': " + reason;
        return {};
    }

    /** A symlink to a file is kept, and its target replaced, as an editor would. */
    juce::File throughLink (const juce::File& file)
    {
        return file.isSymbolicLink() && file.getLinkedTarget().existsAsFile() ? file.getLinkedTarget() : file;
    }
}

std::optional<juce::File> findPreset (const juce::String& name)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    for (const auto& folder : { cwd, pm::presetFolder() })
        for (const auto& candidate : { folder.getChildFile (name), folder.getChildFile (name + pm::presetExtension) })
            if (candidate.existsAsFile())
                return candidate;
    return std::nullopt;
}

RenderOutcome renderJob (const RenderOptions& o, const RenderJob& job, const ProgressCallback& progress, const AfterRender& afterRender)
{
    RenderOutcome outcome;
    const Failure fail { outcome };
    const bool writesAudio = ! afterRender;
    const bool toStdout = writesAudio && job.output == juce::File();
    const auto output = throughLink (job.output);

    AudioFiles files;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> demo;
    double sampleRate = demoSampleRate;
    int channels = 2;
    juce::int64 length = 0;

    if (job.input != juce::File())
    {
        juce::String error;
        reader = files.openReader (job.input, error);
        if (reader == nullptr)
            return fail (error, exitFile);
        if (reader->numChannels < 1 || reader->numChannels > 2)
            return fail ("'" + job.input.getFileName() + "' has " + juce::String (reader->numChannels) + " channels; only mono and stereo are supported", exitFile);
        if (! (reader->sampleRate >= 1000.0 && reader->sampleRate <= 768000.0))
            return fail ("'" + job.input.getFileName() + "' has an unsupported sample rate of " + juce::String (reader->sampleRate) + " Hz", exitFile);
        sampleRate = reader->sampleRate;
        channels = (int) reader->numChannels;
        length = framesHeld (job.input, *reader);
        if (length < reader->lengthInSamples)
            outcome.warnings.add ("'" + job.input.getFileName() + "' is shorter than its header says: it holds " + juce::String (length)
                                  + " frames, not " + juce::String (reader->lengthInSamples) + "; rendering " + juce::String (length));
    }
    else if (afterRender == nullptr)
    {
        demo = makeDemoSignal (sampleRate, demoSeconds);
        length = demo.getNumSamples();
    }

    auto inputs = job.protectedFiles;
    inputs.addArray ({ job.input, job.preset });
    juce::AudioFormat* format = nullptr;
    if (writesAudio && ! toStdout)
    {
        if (const auto conflict = outputConflict (output, inputs, "the output"); conflict.isNotEmpty())
            return fail (conflict, exitUsage);
        format = files.formatForOutput (output);
        if (format == nullptr)
            return fail ("cannot tell the output format from '" + output.getFileName() + "'; use .wav, .aif, .aiff or .flac", exitUsage);
    }
    if (writesAudio && o.floatOutput && format != nullptr && ! format->getPossibleBitDepths().contains (32))
        return fail (format->getFormatName() + " cannot hold 32-bit float samples; --float writes WAV only", exitUsage);

    const auto presetTarget = job.savePreset == juce::File() ? juce::File() : throughLink (job.savePreset.withFileExtension (pm::presetExtension));
    for (const auto& [file, what] : { std::pair { presetTarget, "the preset" }, std::pair { job.chainReport, "the chain report" } })
    {
        if (file == juce::File())
            continue;
        if (const auto conflict = outputConflict (file, inputs, what); conflict.isNotEmpty())
            return fail (conflict, exitUsage);
        if (! toStdout && writesAudio && isSameFile (file, output))
            return fail (juce::String (what) + " and the audio would be the same file '" + output.getFileName() + "'", exitUsage);
    }

    PelmoraProcessor processor (job.pullSeed ? std::optional<juce::int64> (scrambleSeed (*job.pullSeed)) : std::nullopt);
    setLayout (processor, channels);
    pmtools::TempoPlayHead playHead (o.bpm);
    processor.setPlayHead (&playHead);

    for (int i = 0; i < o.pulls; ++i)
        processor.roll();

    if (o.tier)
    {
        for (int i = 0; i < maxTierPulls && processor.pull.load() != *o.tier; ++i)
            processor.roll();
        if (processor.pull.load() != *o.tier)
            return fail ("no pull of tier " + juce::String (pm::tierLabel (*o.tier)) + " came up in " + juce::String (maxTierPulls) + " pulls", exitNoTier);
    }

    if (job.preset != juce::File())
    {
        auto xml = pm::readPresetFile (job.preset);
        if (xml == nullptr)
            return fail ("cannot read the preset '" + job.preset.getFullPathName() + "': missing or not XML", exitFile);
        if (! xml->hasTagName (pm::stateRootTag))
            return fail ("'" + job.preset.getFileName() + "' is not a Pelmora preset", exitFile);
        processor.loadStateXml (*xml);
    }

    applyChainEdits (processor, o);
    processor.seedEffectNoise (chainNoiseSeed (processor));

    outcome.report = o.json ? chainJson (processor) : describeChain (processor);
    outcome.summary = chainSummary (processor);

    juce::String error;
    if (presetTarget != juce::File())
    {
        auto xml = processor.createStateXml();
        if (xml == nullptr || ! replaceWithText (presetTarget, [&] (juce::OutputStream& s) { xml->writeTo (s, {}); }, error))
            return fail (error.isEmpty() ? "cannot write the preset '" + presetTarget.getFullPathName() + "'" : error, exitFile);
    }
    if (job.chainReport != juce::File() && ! replaceWithText (job.chainReport, [&] (juce::OutputStream& s) { s << outcome.report; }, error))
        return fail (error, exitFile);

    // The audio goes to a temporary file beside the target and replaces it only when whole.
    std::optional<ReplacingFile> replacing;
    WriteStatus stdoutStatus;
    std::unique_ptr<juce::OutputStream> stdoutStream;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::optional<WavStream> wavStream;
    const juce::int64 total = length + (juce::int64) (o.tailSeconds * sampleRate);

    if (toStdout)
    {
        stdoutStream = std::make_unique<CheckedStream> (STDOUT_FILENO, stdoutStatus, CheckedStream::Ending::leaveOpen);
        wavStream.emplace (*stdoutStream, sampleRate, channels, o.floatOutput, total);
    }
    else if (format != nullptr)
    {
        replacing.emplace (output);
        if (! replacing->isOpen())
            return fail ("cannot write '" + output.getFullPathName() + "': " + replacing->error(), exitFile);
        writer = files.createWriter (*format, replacing->createStream(), sampleRate, channels, o.floatOutput, error);
        if (writer == nullptr)
            return fail (error, exitUsage);
    }

    processor.prepareToPlay (sampleRate, o.blockSize);
    processor.setRateAndBufferSizeDetails (sampleRate, o.blockSize);

    juce::AudioBuffer<float> block (channels, o.blockSize);
    juce::MidiBuffer midi;
    auto failedWrite = [&] { return "writing '" + (toStdout ? juce::String ("standard output") : output.getFullPathName()) + "' failed"; };

    for (juce::int64 pos = 0; pos < total; pos += o.blockSize)
    {
        const int n = (int) juce::jmin<juce::int64> (o.blockSize, total - pos);
        block.setSize (channels, n, false, false, true);
        block.clear();

        const int fromInput = (int) juce::jlimit<juce::int64> (0, n, length - pos);
        if (fromInput > 0)
        {
            if (reader != nullptr)
                reader->read (&block, 0, fromInput, pos, true, channels > 1);
            else
                for (int c = 0; c < channels; ++c)
                    block.copyFrom (c, 0, demo, c, (int) pos, fromInput);
        }

        processor.processBlock (block, midi);

        const bool written = writer != nullptr ? writer->writeFromAudioSampleBuffer (block, 0, n)
                           : wavStream ? wavStream->write (block, n) : true;
        if (! written)
            return fail (failedWrite() + ": " + (replacing ? replacing->error() : stdoutStatus.error), exitFile);
        if (progress)
            progress ((double) (pos + n) / (double) total);
    }

    outcome.seconds = (double) total / sampleRate;
    outcome.channels = channels;
    outcome.sampleRate = sampleRate;

    if (afterRender)
    {
        if (! afterRender (processor, error))
            return fail (error, exitFile);
        return outcome;
    }

    // The header is rewritten and the last bytes flushed, synced and closed here; any failure
    // among them keeps the old file.
    writer.reset();
    stdoutStream.reset();
    if (replacing && ! replacing->commit())
        return fail (failedWrite() + ": " + replacing->error() + "; '" + output.getFileName() + "' is unchanged", exitFile);
    if (stdoutStatus.failed())
        return fail (failedWrite() + ": " + stdoutStatus.error, exitFile);
    return outcome;
}

} // namespace pmrender
