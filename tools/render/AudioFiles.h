#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace pmrender
{

/** The three formats the tool reads and writes. */
class AudioFiles
{
public:
    AudioFiles();

    /** Opens a WAV, AIFF or FLAC file; on failure returns nothing and sets error. */
    std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file, juce::String& error);

    /** The format that the output file's extension names, or nothing. */
    juce::AudioFormat* formatForOutput (const juce::File& file);

    /** Creates a writer on the stream for the format; 24-bit unless floatSamples. Takes ownership
        of the stream even on failure. */
    std::unique_ptr<juce::AudioFormatWriter> createWriter (juce::AudioFormat& format, std::unique_ptr<juce::OutputStream> stream,
                                                           double sampleRate, int channels, bool floatSamples, juce::String& error);

private:
    juce::AudioFormatManager manager;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
};

} // namespace pmrender
