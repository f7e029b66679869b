#pragma once

#include "engine/Fx.h"
#include "support/Signals.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <initializer_list>

namespace pmtest
{

/** Seeded white noise in [-amplitude, amplitude), different on each channel. */
inline juce::AudioBuffer<float> noise (int channels, int samples, float amplitude = 0.5f, juce::int64 seed = 1)
{
    juce::Random r (seed);
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, amplitude * (2.0f * r.nextFloat() - 1.0f));
    return b;
}

/** A buffer holding `value` in every sample. */
inline juce::AudioBuffer<float> constant (int channels, int samples, float value)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), value, samples);
    return b;
}

/** Brings an effect up the way a slot does before its first block: prepare, reset, settings. */
inline void start (pm::Fx& fx, double rate, int maxBlock, int channels, std::initializer_list<float> settings)
{
    fx.prepare (rate, maxBlock, channels);
    fx.reset();
    fx.setParams (settings.begin());
}

/** Runs the effect in place over the whole buffer in blocks of at most `block` samples. */
inline void run (pm::Fx& fx, juce::AudioBuffer<float>& b, int block)
{
    inBlocks (b, block, [&] (float* const* ch, int nc, int n) { fx.process (ch, nc, n); });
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

} // namespace pmtest
