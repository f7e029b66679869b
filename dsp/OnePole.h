#pragma once

#include "dsp/PreciseMaths.h"

#include <juce_core/juce_core.h>

namespace pm
{

/** The one-pole filter y[n] = keep · y[n−1] + gain · x[n], stepped on one float or on lanes of
    any width: the effects' one-pole low-passes and Lo-Fi's high-pass step by it, and so does the
    four-back run (OnePoleRun) wherever it steps alone. */
struct OnePole
{
    float keep = 0.0f, gain = 0.0f;

    template <typename V>
    V step (V previous, V input) const noexcept { return keep * previous + gain * input; }

    /** The gain of the low-pass whose corner lies at `hz`, 1 − e^(−2π · hz / rate); with a keep of
        1 − gain it passes DC at unity. */
    static float lowPassGain (float hz, float sampleRate) noexcept
    {
        return 1.0f - precise::exp (-juce::MathConstants<float>::twoPi * hz / sampleRate);
    }

    /** That low-pass. */
    static OnePole lowPass (float hz, float sampleRate) noexcept
    {
        const float g = lowPassGain (hz, sampleRate);
        return { 1.0f - g, g };
    }
};

} // namespace pm
