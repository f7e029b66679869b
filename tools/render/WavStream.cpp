#include "WavStream.h"

namespace pmrender
{

namespace
{
    constexpr int formatPcm = 1, formatFloat = 3;
    constexpr int pcmFormatBytes = 16, floatFormatBytes = 18, factBytes = 4;

    /** JUCE's writer: round (x * INT_MAX) with the ends clamped, then the top bits. */
    juce::int32 asInt32 (float x)
    {
        const double sample = x;
        if (sample <= -1.0) return std::numeric_limits<juce::int32>::min();
        if (sample >= 1.0) return std::numeric_limits<juce::int32>::max();
        return juce::roundToInt (std::numeric_limits<juce::int32>::max() * sample);
    }
}

WavStream::WavStream (juce::OutputStream& o, double rate, int numChannels, int b, std::optional<juce::int64> frames)
    : out (o), sampleRate (rate), channels (numChannels), bits (b)
{
    ok = writeHeader (frames);
}

bool WavStream::writeHeader (std::optional<juce::int64> frames)
{
    // Floats are a format other than PCM, which the WAV format gives the extension's size (here
    // none) and a fact chunk with the length; readers such as sox warn of a header without them.
    const bool floats = bits == 32;
    const int bytesPerSample = bits / 8, frameBytes = bytesPerSample * channels;
    const int formatBytes = floats ? floatFormatBytes : pcmFormatBytes;
    const juce::int64 headerBytesAfterRiffSize = 4 + 8 + formatBytes + (floats ? 8 + factBytes : 0) + 8;
    // A RIFF size field has 32 bits; a longer stream, or one of unknown length, says "as long as it goes".
    const auto dataBytes = frames ? *frames * frameBytes : -1;
    const bool fits = dataBytes >= 0 && dataBytes + headerBytesAfterRiffSize <= 0xffffffffll;
    const auto dataField = fits ? (juce::uint32) dataBytes : 0xffffffffu;
    const auto riffField = fits ? (juce::uint32) (dataBytes + headerBytesAfterRiffSize) : 0xffffffffu;

    bool good = out.write ("RIFF", 4) && out.writeInt ((int) riffField) && out.write ("WAVEfmt ", 8) && out.writeInt (formatBytes)
             && out.writeShort ((short) (floats ? formatFloat : formatPcm)) && out.writeShort ((short) channels)
             && out.writeInt ((int) sampleRate) && out.writeInt ((int) sampleRate * frameBytes)
             && out.writeShort ((short) frameBytes) && out.writeShort ((short) bits);
    if (floats)
        good = good && out.writeShort (0) && out.write ("fact", 4) && out.writeInt (factBytes)
                    && out.writeInt (fits ? (int) *frames : -1);
    return good && out.write ("data", 4) && out.writeInt ((int) dataField);
}

bool WavStream::write (const juce::AudioBuffer<float>& buffer, int n)
{
    if (! ok)
        return false;

    const int bytesPerSample = bits / 8;
    if (n > scratchFrames)
    {
        scratch.malloc ((size_t) n * (size_t) (bytesPerSample * channels));
        scratchFrames = n;
    }

    auto* bytes = reinterpret_cast<juce::uint8*> (scratch.get());
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const float x = buffer.getSample (c, i);
            juce::uint32 word;
            if (bits == 32)
                std::memcpy (&word, &x, sizeof word);
            else
                word = (juce::uint32) asInt32 (x) >> (32 - bits);
            for (int b = 0; b < bytesPerSample; ++b)
                *bytes++ = (juce::uint8) (word >> (8 * b));
        }
    ok = out.write (scratch.get(), (size_t) n * (size_t) (bytesPerSample * channels));
    written += ok ? n : 0;
    return ok;
}

bool WavStream::finish()
{
    const auto end = out.getPosition();
    ok = ok && out.setPosition (0) && writeHeader (written) && out.setPosition (end);
    return ok;
}

} // namespace pmrender
