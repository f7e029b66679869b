#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace pmrender
{

/** What the header of a WAV, RF64 or AIFF(-C) file says about its samples, read by the tool
    itself before any decoder sees the file: which decoder reads it right, or why none may. */
struct InputHeader
{
    enum class Container { other, wav, aiff };
    enum class Decoder { juce, sndfile };

    Container container = Container::other;
    int formatTag = 0;                       // WAV; for WAVE_FORMAT_EXTENSIBLE, its sub-format's
    juce::String compression;                // AIFF-C's compression type; "NONE" for AIFF
    int channels = 0, bits = 0, blockAlign = 0;
    std::optional<juce::int64> declaredFrames;   // AIFF's frame count, or WAV's data size in frames
    std::optional<juce::int64> dataStart;        // where the sample data begins
    juce::String problem;                    // why the file must not be decoded: a sentence after its name

    /** JUCE's readers decode 8, 16, 24 and 32-bit integers and 32-bit floats in whole bytes,
        and AIFF frame counts below 2^31; libsndfile reads the rest of what it knows. */
    Decoder decoder() const;

    /** Bytes per frame of uncompressed samples, or 0 when the samples are compressed. */
    int frameBytes() const;
};

/** Reads the header from the start of the stream; a FLAC or unknown file gives Container::other. */
InputHeader readInputHeader (juce::InputStream& in);

} // namespace pmrender
