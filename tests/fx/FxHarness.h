#pragma once

#include "engine/Fx.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace pmtest
{

/** Prepares and resets an effect as the slot does, then applies the settings. */
inline void setUp (pm::Fx& fx, double rate, float p0, float p1, float p2, int maxBlock = 512, int channels = 2)
{
    fx.prepare (rate, maxBlock, channels);
    fx.reset();
    const float p[3] = { p0, p1, p2 };
    fx.setParams (p);
}

/** Runs an effect in place over `numChannels` channels of the buffer in blocks of at most `block`
    samples, calling setTempo before every block as the slot does. The buffer may have more
    channels than are processed. */
inline void run (pm::Fx& fx, juce::AudioBuffer<float>& b, int numChannels, int block = 512, double bpm = 120.0)
{
    for (int start = 0; start < b.getNumSamples(); start += block)
    {
        const int n = std::min (block, b.getNumSamples() - start);
        float* ptrs[2] = { b.getWritePointer (0, start), b.getWritePointer (b.getNumChannels() - 1, start) };
        fx.setTempo (bpm);
        fx.process (ptrs, numChannels, n);
    }
}

/** A buffer of `channels` × `samples` filled by f(channel, sample). */
template <typename Fn>
juce::AudioBuffer<float> signal (int channels, int samples, Fn&& f)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, f (c, i));
    return b;
}

/** A unit impulse at sample 0 of channel 0 only. */
inline juce::AudioBuffer<float> impulse (int channels, int samples, float height = 1.0f)
{
    return signal (channels, samples, [height] (int c, int i) { return c == 0 && i == 0 ? height : 0.0f; });
}

} // namespace pmtest
