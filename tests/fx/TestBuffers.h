#pragma once

#include "tests/support/Host.h"

#include <cmath>

namespace pmtest
{

/** Seeded white noise in [-amplitude, amplitude), different on each channel. */
inline juce::AudioBuffer<float> noise (int channels, int samples, float amplitude = 0.5f, juce::int64 seed = 1)
{
    juce::Random r (seed);
    return makeBuffer (channels, samples, [&] (int, int) { return amplitude * (2.0f * r.nextFloat() - 1.0f); });
}

/** A buffer holding `value` in every sample. */
inline juce::AudioBuffer<float> constant (int channels, int samples, float value)
{
    return makeBuffer (channels, samples, [value] (int, int) { return value; });
}

inline float maxAbsDifference (const float* a, const float* b, int numSamples)
{
    float worst = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        worst = juce::jmax (worst, std::abs (a[i] - b[i]));
    return worst;
}

/** Over a's channels and samples; b must be at least as large. */
inline float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        worst = juce::jmax (worst, maxAbsDifference (a.getReadPointer (c), b.getReadPointer (c), a.getNumSamples()));
    return worst;
}

inline bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}

} // namespace pmtest
