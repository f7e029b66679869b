#include "AudioFiles.h"

#include <cstring>

namespace pmrender
{

namespace
{
    /** The channel count a RIFF/RF64 WAV header declares, or 0 when the stream is no such WAV.
        JUCE's WAV reader builds a channel layout for every declared channel and steps outside
        its channel-type range beyond 128 of them, so such files are turned away first. */
    int declaredWavChannels (juce::InputStream& in)
    {
        char riff[4], wave[4];
        if (in.read (riff, 4) != 4 || (std::memcmp (riff, "RIFF", 4) != 0 && std::memcmp (riff, "RF64", 4) != 0))
            return 0;
        in.readInt();
        if (in.read (wave, 4) != 4 || std::memcmp (wave, "WAVE", 4) != 0)
            return 0;

        while (! in.isExhausted())
        {
            char id[4];
            if (in.read (id, 4) != 4)
                return 0;
            const auto size = (juce::uint32) in.readInt();
            if (std::memcmp (id, "fmt ", 4) == 0)
            {
                in.readShort();
                return (int) (juce::uint16) in.readShort();
            }
            if (! in.setPosition (in.getPosition() + (juce::int64) size + (size & 1)))
                return 0;
        }
        return 0;
    }
}

AudioFiles::AudioFiles()
{
    manager.registerBasicFormats();
}

std::unique_ptr<juce::AudioFormatReader> AudioFiles::openReader (const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "cannot read '" + file.getFullPathName() + "': " + (file.isDirectory() ? "it is a folder" : "no such file");
        return {};
    }

    auto stream = file.createInputStream();
    if (stream == nullptr)
    {
        error = "cannot open '" + file.getFullPathName() + "' for reading";
        return {};
    }

    if (const int declared = declaredWavChannels (*stream); declared > 2)
    {
        error = "'" + file.getFileName() + "' has " + juce::String (declared) + " channels; only mono and stereo are supported";
        return {};
    }
    stream->setPosition (0);

    for (auto* format : { (juce::AudioFormat*) &wav, (juce::AudioFormat*) &aiff, (juce::AudioFormat*) &flac })
    {
        if (auto* reader = format->createReaderFor (stream.get(), false))
        {
            stream.release();
            return std::unique_ptr<juce::AudioFormatReader> (reader);
        }
        stream->setPosition (0);
    }

    error = "'" + file.getFileName() + "' is not a readable WAV, AIFF or FLAC file";
    return {};
}

juce::AudioFormat* AudioFiles::formatForOutput (const juce::File& file)
{
    for (auto* format : { (juce::AudioFormat*) &wav, (juce::AudioFormat*) &aiff, (juce::AudioFormat*) &flac })
        if (format->canHandleFile (file))
            return format;
    return nullptr;
}

std::unique_ptr<juce::AudioFormatWriter> AudioFiles::createWriter (juce::AudioFormat& format, std::unique_ptr<juce::OutputStream> stream,
                                                                   double sampleRate, int channels, bool floatSamples, juce::String& error)
{
    const int bits = floatSamples ? 32 : 24;
    if (! format.getPossibleBitDepths().contains (bits))
    {
        error = format.getFormatName() + " cannot hold " + (floatSamples ? "32-bit float" : "24-bit") + " samples";
        return {};
    }

    auto* raw = stream.release();
    auto* writer = format.createWriterFor (raw, sampleRate, (unsigned int) channels, bits, {}, 0);
    if (writer == nullptr)
    {
        delete raw;
        error = "cannot write " + format.getFormatName() + " with these settings";
    }
    return std::unique_ptr<juce::AudioFormatWriter> (writer);
}

} // namespace pmrender
