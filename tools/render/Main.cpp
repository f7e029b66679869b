// pelmora-render: runs an audio file through a pulled Pelmora chain without a host.

#include "AudioFiles.h"
#include "ChainReport.h"
#include "DemoSignal.h"
#include "RenderOptions.h"
#include "Snapshot.h"

#include "engine/PelmoraProcessor.h"
#include "tools/common/TempoPlayHead.h"
#include "engine/PresetFile.h"

#include <iostream>
#include <optional>
#include <unistd.h>

namespace
{
    using namespace pmrender;

    constexpr int exitUsage = 1, exitFile = 2, exitNoTier = 3;
    constexpr int maxTierPulls = 1000;

    int fail (const juce::String& message, int code)
    {
        std::cerr << "pelmora-render: " << message << "\n";
        return code;
    }

    /** A one-line progress bar on a terminal; silent elsewhere. */
    class Progress
    {
    public:
        Progress (juce::int64 total, bool enabled) : total (total), enabled (enabled && isatty (STDERR_FILENO)) {}

        void update (juce::int64 done)
        {
            if (! enabled)
                return;
            const int percent = (int) (100 * done / juce::jmax<juce::int64> (1, total));
            if (percent == lastPercent)
                return;
            lastPercent = percent;
            const int filled = percent * 40 / 100;
            std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (40 - filled), ' ') << "] " << percent << "%" << std::flush;
        }

        void finish()
        {
            if (enabled && lastPercent >= 0)
                std::cerr << "\n";
        }

    private:
        juce::int64 total;
        bool enabled;
        int lastPercent = -1;
    };

    /** juce::Random's first draws barely differ between neighbouring seeds, so seeds 1, 2, 3 are
        spread over the whole range first (splitmix64's finaliser). */
    juce::int64 scrambleSeed (juce::int64 seed)
    {
        auto z = (juce::uint64) seed + 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return (juce::int64) (z ^ (z >> 31));
    }

    bool sameFile (const juce::File& a, const juce::File& b)
    {
        return a.getLinkedTarget() == b.getLinkedTarget()
            || (a.existsAsFile() && b.existsAsFile() && a.getLinkedTarget().getFullPathName() == b.getLinkedTarget().getFullPathName());
    }

    void setLayout (PelmoraProcessor& processor, int channels)
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);
    }

    int run (const RenderOptions& o)
    {
        AudioFiles files;
        std::unique_ptr<juce::AudioFormatReader> reader;
        juce::AudioBuffer<float> demo;
        double sampleRate = 44100.0;
        int channels = 2;
        juce::int64 length = 0;

        if (o.input != juce::File())
        {
            juce::String error;
            reader = files.openReader (o.input, error);
            if (reader == nullptr)
                return fail (error, exitFile);
            if (reader->numChannels < 1 || reader->numChannels > 2)
                return fail ("'" + o.input.getFileName() + "' has " + juce::String (reader->numChannels) + " channels; only mono and stereo are supported", exitFile);
            if (! (reader->sampleRate >= 1000.0 && reader->sampleRate <= 768000.0))
                return fail ("'" + o.input.getFileName() + "' has an unsupported sample rate of " + juce::String (reader->sampleRate) + " Hz", exitFile);
            sampleRate = reader->sampleRate;
            channels = (int) reader->numChannels;
            length = reader->lengthInSamples;
            if (o.snapshot == juce::File() && sameFile (o.input, o.output))
                return fail ("the output would overwrite the input '" + o.input.getFileName() + "'; choose another name with -o", exitUsage);
        }
        else if (o.snapshot == juce::File())
        {
            demo = makeDemoSignal (sampleRate, 8.0);
            length = demo.getNumSamples();
        }

        auto* format = o.snapshot == juce::File() ? files.formatForOutput (o.output) : nullptr;
        if (o.snapshot == juce::File() && format == nullptr)
            return fail ("cannot tell the output format from '" + o.output.getFileName() + "'; use .wav, .aif, .aiff or .flac", exitUsage);

        PelmoraProcessor processor (o.seed ? std::optional<juce::int64> (scrambleSeed (*o.seed)) : std::nullopt);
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

        if (o.preset != juce::File())
        {
            auto xml = pm::readPresetFile (o.preset);
            if (xml == nullptr)
                return fail ("cannot read the preset '" + o.preset.getFullPathName() + "': missing or not XML", exitFile);
            if (! xml->hasTagName ("Pelmora"))
                return fail ("'" + o.preset.getFileName() + "' is not a Pelmora preset", exitFile);
            processor.loadStateXml (*xml);
        }

        if (o.savePreset != juce::File())
        {
            const auto target = o.savePreset.withFileExtension (pm::presetExtension);
            auto xml = processor.createStateXml();
            if (xml == nullptr || ! pm::writePresetFile (*xml, target))
                return fail ("cannot write the preset '" + target.getFullPathName() + "'", exitFile);
            if (! o.quiet)
                std::cout << "Preset saved to " << target.getFullPathName() << "\n";
        }

        if (! o.quiet)
            std::cout << pmrender::describeChain (processor);

        // Written to a temporary file first, so a failed render never leaves half a file behind.
        std::optional<juce::TemporaryFile> temp;
        juce::String error;
        std::unique_ptr<juce::AudioFormatWriter> writer;
        if (format != nullptr)
        {
            temp.emplace (o.output);
            auto stream = std::make_unique<juce::FileOutputStream> (temp->getFile());
            if (! stream->openedOk())
                return fail ("cannot write to '" + o.output.getFullPathName() + "'", exitFile);
            writer = files.createWriter (*format, std::move (stream), sampleRate, channels, o.floatOutput, error);
            if (writer == nullptr)
                return fail (error, exitUsage);
        }

        processor.prepareToPlay (sampleRate, o.blockSize);
        processor.setRateAndBufferSizeDetails (sampleRate, o.blockSize);

        const juce::int64 tail = (juce::int64) (o.tailSeconds * sampleRate);
        const juce::int64 total = length + tail;
        juce::AudioBuffer<float> block (channels, o.blockSize);
        juce::MidiBuffer midi;
        Progress progress (total, ! o.quiet && total > (juce::int64) (5.0 * sampleRate));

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

            if (writer != nullptr && ! writer->writeFromAudioSampleBuffer (block, 0, n))
                return fail ("writing '" + o.output.getFullPathName() + "' failed (disk full?)", exitFile);
            progress.update (pos + n);
        }
        progress.finish();

        if (o.snapshot != juce::File())
        {
            if (! writeEditorSnapshot (processor, o.snapshot, error))
                return fail (error, exitFile);
            if (! o.quiet)
                std::cout << "Window painted to " << o.snapshot.getFullPathName() << "\n";
            return 0;
        }

        writer.reset();
        if (! temp->overwriteTargetFileWithTemporary())
            return fail ("cannot move the result into '" + o.output.getFullPathName() + "'", exitFile);

        if (! o.quiet)
            std::cout << "Rendered " << juce::String ((double) total / sampleRate, 2) << " s ("
                      << (channels == 1 ? "mono" : "stereo") << ", " << juce::String (sampleRate, 0) << " Hz) to "
                      << o.output.getFullPathName() << "\n";
        return 0;
    }
}

int main (int argc, char* argv[])
{
    juce::String error;
    const auto args = pmrender::decodeArguments (argc - 1, argv + 1, error);
    if (! args)
        return fail (error, exitUsage);

    const auto options = pmrender::parseOptions (*args, error);
    if (! options)
        return fail (error, exitUsage);

    if (options->help)
    {
        std::cout << pmrender::usage();
        return 0;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    return run (*options);
}
