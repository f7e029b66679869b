#pragma once

#include "fx/Fx.h"
#include "tests/support/Host.h"
#include "tests/support/Signals.h"

#include <array>
#include <limits>
#include <vector>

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

/** Uniform noise in [−1, 1) on every channel, reproducible from the seed. */
inline juce::AudioBuffer<float> noise (int channels, int samples, int seed)
{
    juce::Random r (seed);
    return makeBuffer (channels, samples, [&r] (int, int) { return r.nextFloat() * 2.0f - 1.0f; });
}

/** Settings a loaded document may carry although no pull draws them. */
inline std::vector<std::array<float, 3>> outlandishSettings()
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float big = std::numeric_limits<float>::max();
    return { { nan, nan, nan }, { inf, inf, inf }, { -inf, -inf, -inf }, { inf, -inf, inf }, { -inf, inf, -inf },
             { big, big, big }, { -big, -big, -big }, { 1e30f, 1e30f, 1e30f }, { -1e30f, -1e30f, -1e30f },
             { 1e30f, -1e30f, 1e30f }, { -1e30f, 1e30f, -1e30f }, { 60.0f, -60.0f, 0.5f }, { -5.0f, 50.0f, -5.0f },
             { 5.0f, 5.0f, 5.0f }, { -5.0f, -5.0f, -5.0f }, { 3.0f, 3.0f, 3.0f }, { 3.0f, -2.0f, 7.0f },
             { 1.6f, 1.6f, 1.6f }, { -0.4f, 3.0f, 12.0f }, { 0.5f, -1e30f, 1e-40f } };
}

} // namespace pmtest
