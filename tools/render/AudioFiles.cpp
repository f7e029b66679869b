#include "AudioFiles.h"

#include <cstring>

namespace pmrender
{

namespace
{
    /** Looks through a RIFF/RF64 WAV file's chunks before JUCE's reader does: it returns a
        problem that JUCE's reader would not survive well, or nothing. JUCE builds a channel
        layout for every declared channel and steps outside its channel types beyond 128 of them;
        and it allocates and walks a metadata chunk as large as its header claims, so a damaged
        size means gigabytes and minutes. The audio data chunk may run short, as when a
        recording was cut off, and is left to the reader. */
    juce::String wavProblem (juce::InputStream& in)
    {
        char riff[4], wave[4];
        if (in.read (riff, 4) != 4 || (std::memcmp (riff, "RIFF", 4) != 0 && std::memcmp (riff, "RF64", 4) != 0))
            return {};
        in.readInt();
        if (in.read (wave, 4) != 4 || std::memcmp (wave, "WAVE", 4) != 0)
            return {};

        const auto total = in.getTotalLength();
        while (in.getPosition() + 8 <= total)
        {
            char id[4];
            in.read (id, 4);
            const auto size = (juce::int64) (juce::uint32) in.readInt();
            const bool isData = std::memcmp (id, "data", 4) == 0;
            if (std::memcmp (id, "fmt ", 4) == 0 && size >= 4)
            {
                in.readShort();
                if (const int channels = (juce::uint16) in.readShort(); channels > 2)
                    return "has " + juce::String (channels) + " channels; only mono and stereo are supported";
                in.setPosition (in.getPosition() - 4);
            }
            if (in.getPosition() + size > total)
                return isData ? juce::String() : "is damaged: its '" + juce::String (id, 4) + "' chunk runs past the end of the file";
            in.setPosition (in.getPosition() + size + (size & 1));
        }
        return {};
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

    if (const auto problem = wavProblem (*stream); problem.isNotEmpty())
    {
        error = "'" + file.getFileName() + "' " + problem;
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
