#include "fx/RingModFx.h"

#include "dsp/SafeNumbers.h"

#include <algorithm>
#include <cmath>

namespace pm
{

namespace
{
    /** The carrier runs from 40 Hz up by a factor of 15, to 600 Hz. */
    constexpr float lowestCarrierHz = 40.0f;
    constexpr float carrierSweep = 15.0f;
}

RingModFx::~RingModFx() = default;

void RingModFx::prepare (double newSampleRate, int, int)
{
    sampleRate = newSampleRate;
}

void RingModFx::reset()
{
    carrier.reset();
}

void RingModFx::setParams (const float* p)
{
    // Settings from a document may be anything; a non-finite one acts as the middle setting.
    const float frequencyHz = lowestCarrierHz * std::pow (carrierSweep, finiteOr (p[0], middleSetting));
    carrier.setIncrement (frequencyHz / (float) sampleRate);
}

void RingModFx::process (float* const* channels, int numChannels, int numSamples)
{
    // A local copy: the compiler cannot know that the samples written are not the oscillator's
    // phase, and would reload it after every store.
    auto osc = carrier;
    constexpr int chunk = 256;   // carrier samples worked out at a time
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        float s[chunk];
        osc.fill (s, n);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n; ++i)
                channels[c][start + i] *= s[i];
    }
    carrier = osc;
}

NamedSettings RingModFx::describe (const float* p)
{
    return { { "carrier", (double) lowestCarrierHz * std::pow ((double) carrierSweep, (double) p[0]), SettingUnit::hertz } };
}

} // namespace pm
