#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace pmrender
{

/** Writes a WAV file front to back, for a stream that cannot seek (a pipe): the header states
    the length, which the caller knows in advance, instead of being rewritten at the end as
    JUCE's writer does. 24-bit integer or 32-bit float samples. */
class WavStream
{
public:
    WavStream (juce::OutputStream& out, double sampleRate, int channels, bool floatSamples, juce::int64 frames);

    /** Appends n frames of the buffer; false once the stream fails. */
    bool write (const juce::AudioBuffer<float>& buffer, int n);

private:
    juce::OutputStream& out;
    int channels;
    bool floatSamples;
    juce::HeapBlock<char> scratch;
    int scratchFrames = 0;
    bool ok = true;
};

} // namespace pmrender
