#include "WavStream.h"

namespace pmrender
{

namespace
{
    constexpr int formatPcm = 1, formatFloat = 3;
    constexpr juce::int64 headerBytesAfterRiffSize = 4 + 8 + 16 + 8;   // "WAVE", the fmt chunk, the data chunk's header
}

WavStream::WavStream (juce::OutputStream& o, double sampleRate, int numChannels, bool f, juce::int64 frames)
    : out (o), channels (numChannels), floatSamples (f)
{
    const int bytesPerSample = floatSamples ? 4 : 3;
    const int frameBytes = bytesPerSample * channels;
    // A RIFF size field has 32 bits; a longer stream says "as long as it goes", as pipes may.
    const auto dataBytes = frames * frameBytes;
    const auto dataField = dataBytes + headerBytesAfterRiffSize <= 0xffffffffll ? (juce::uint32) dataBytes : 0xffffffffu;
    const auto riffField = dataField == 0xffffffffu ? 0xffffffffu : (juce::uint32) (dataBytes + headerBytesAfterRiffSize);

    ok = out.write ("RIFF", 4) && out.writeInt ((int) riffField) && out.write ("WAVEfmt ", 8) && out.writeInt (16)
      && out.writeShort ((short) (floatSamples ? formatFloat : formatPcm)) && out.writeShort ((short) channels)
      && out.writeInt ((int) sampleRate) && out.writeInt ((int) sampleRate * frameBytes)
      && out.writeShort ((short) frameBytes) && out.writeShort ((short) (bytesPerSample * 8))
      && out.write ("data", 4) && out.writeInt ((int) dataField);
}

bool WavStream::write (const juce::AudioBuffer<float>& buffer, int n)
{
    using namespace juce;
    if (! ok)
        return false;

    const int bytesPerSample = floatSamples ? 4 : 3;
    if (n > scratchFrames)
    {
        scratch.malloc ((size_t) n * (size_t) (bytesPerSample * channels));
        scratchFrames = n;
    }

    for (int c = 0; c < channels; ++c)
    {
        using Source = AudioData::Pointer<AudioData::Float32, AudioData::NativeEndian, AudioData::NonInterleaved, AudioData::Const>;
        Source source (buffer.getReadPointer (c));
        void* dest = scratch.get() + c * bytesPerSample;
        if (floatSamples)
            AudioData::Pointer<AudioData::Float32, AudioData::LittleEndian, AudioData::Interleaved, AudioData::NonConst> (dest, channels).convertSamples (source, n);
        else
            AudioData::Pointer<AudioData::Int24, AudioData::LittleEndian, AudioData::Interleaved, AudioData::NonConst> (dest, channels).convertSamples (source, n);
    }
    ok = out.write (scratch.get(), (size_t) n * (size_t) (bytesPerSample * channels));
    return ok;
}

} // namespace pmrender
