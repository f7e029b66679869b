#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace pmbench
{

inline juce::AudioBuffer<float> noiseBlock (int channels, int samples, juce::int64 seed = 3)
{
    juce::Random r (seed);
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, (r.nextFloat() * 2.0f - 1.0f) * 0.3f);
    return b;
}

/** Pink noise with three tones that glide slowly against each other, different on every channel:
    a signal whose sign pattern, level and spectrum never repeat within the buffer, so that no
    branch predictor or cache learns it the way it learns one block played over and over. */
inline juce::AudioBuffer<float> noiseWithTones (int channels, int samples, double sampleRate, juce::int64 seed = 11)
{
    constexpr double tonesHz[] = { 110.0, 440.0, 1760.0 };
    constexpr double glideHz = 0.07;   // how fast each tone wanders around its centre
    constexpr float noiseLevel = 0.08f, toneLevel = 0.12f;

    juce::Random r (seed);
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
    {
        // Paul Kellet's economy pink filter: three one-poles over white noise.
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
        double phase[3] = { 0.0, 0.25 * c, 0.5 * c };
        auto* out = b.getWritePointer (c);
        for (int i = 0; i < samples; ++i)
        {
            const float white = r.nextFloat() * 2.0f - 1.0f;
            b0 = 0.99765f * b0 + white * 0.0990460f;
            b1 = 0.96300f * b1 + white * 0.2965164f;
            b2 = 0.57000f * b2 + white * 1.0526913f;
            float v = (b0 + b1 + b2 + white * 0.1848f) * noiseLevel;

            const double t = (double) i / sampleRate;
            for (int k = 0; k < 3; ++k)
            {
                const double hz = tonesHz[k] * (1.0 + 0.02 * std::sin (juce::MathConstants<double>::twoPi * glideHz * (k + 1 + c) * t));
                phase[k] += hz / sampleRate;
                phase[k] -= std::floor (phase[k]);
                v += toneLevel * (float) std::sin (juce::MathConstants<double>::twoPi * phase[k]);
            }
            out[i] = v;
        }
    }
    return b;
}

/** Hands out consecutive blocks of a long pre-made signal, wrapping at its end: each iteration
    of a benchmark gets audio it has not seen for seconds. */
class MovingSource
{
public:
    MovingSource (int channels, double sampleRate, double seconds = 3.0)
        : signal (noiseWithTones (channels, (int) (seconds * sampleRate), sampleRate)) {}

    /** Copies the next `numSamples` frames into the start of `dest`. */
    void next (juce::AudioBuffer<float>& dest, int numSamples) noexcept
    {
        if (offset + numSamples > signal.getNumSamples())
            offset = 0;
        for (int c = 0; c < dest.getNumChannels(); ++c)
            dest.copyFrom (c, 0, signal, c % signal.getNumChannels(), offset, numSamples);
        offset += numSamples;
    }

private:
    juce::AudioBuffer<float> signal;
    int offset = 0;
};

} // namespace pmbench
