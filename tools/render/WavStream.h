#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace pmrender
{

/** Writes a WAV file front to back, for a stream that cannot seek (a pipe) as for a file: the
    header states the length when the caller knows it in advance, or "as long as it goes", and is
    rewritten by finish() where the stream can seek. 16 or 24-bit integers, scaled and rounded as
    JUCE's writer does, so a stream holds the samples a file would; or 32-bit floats, with the
    extension size and fact chunk that readers such as sox expect of them. */
class WavStream
{
public:
    WavStream (juce::OutputStream& out, double sampleRate, int channels, int bits, std::optional<juce::int64> frames);

    /** Appends n frames of the buffer; false once the stream fails. */
    bool write (const juce::AudioBuffer<float>& buffer, int n);

    /** Writes the header again with the frames written, for a stream that can seek. */
    bool finish();

private:
    bool writeHeader (std::optional<juce::int64> frames);

    juce::OutputStream& out;
    double sampleRate;
    int channels, bits;
    juce::int64 written = 0;
    juce::HeapBlock<char> scratch;
    int scratchFrames = 0;
    bool ok = true;
};

} // namespace pmrender
