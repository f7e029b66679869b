#pragma once

#include "engine/Fx.h"
#include "support/Host.h"
#include "support/Signals.h"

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

/** Runs an effect in place on `numChannels` channels of the buffer in blocks of at most `block`
    samples, calling setTempo before every block as the slot does. A second channel of the buffer
    that is not processed lets a test see that it is left alone. */
inline void run (pm::Fx& fx, juce::AudioBuffer<float>& b, int numChannels, int block = 512, double bpm = 120.0)
{
    inBlocks (b, block, [&] (float* const* channels, int, int n) {
        fx.setTempo (bpm);
        fx.process (channels, numChannels, n);
    });
}

/** A unit impulse at sample 0 of channel 0 only. */
inline juce::AudioBuffer<float> impulse (int channels, int samples, float height = 1.0f)
{
    return makeBuffer (channels, samples, [height] (int c, int i) { return c == 0 && i == 0 ? height : 0.0f; });
}

} // namespace pmtest
