#include "AudioFiles.h"

namespace pmrender
{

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
