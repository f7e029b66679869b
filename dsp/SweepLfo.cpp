#include "dsp/SweepLfo.h"

#include <cmath>

namespace pm
{

namespace
{
    constexpr double glideSeconds = 0.05;
    constexpr float pi = juce::MathConstants<float>::pi, twoPi = juce::MathConstants<float>::twoPi;
}

void SweepLfo::prepare (double steps) noexcept
{
    stepsPerSecond = (float) steps;
    reset();
}

void SweepLfo::reset() noexcept
{
    phase = 0.0f;
    rate.reset ((double) stepsPerSecond, glideSeconds);
}

void SweepLfo::fill (float* out, int n) noexcept
{
    const auto advance = [this] (float increment) {
        const float last = phase;
        float next = last + increment;
        while (next >= twoPi)
            next -= twoPi;
        phase = next;
        return last - pi;
    };

    const float perHz = twoPi / stepsPerSecond;
    if (rate.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
            out[i] = advance (perHz * rate.getNextValue());
    }
    else
    {
        const float increment = perHz * rate.getTargetValue();
        for (int i = 0; i < n; ++i)
            out[i] = advance (increment);
    }

    for (int i = 0; i < n; ++i)
        out[i] = std::sin (out[i]);
}

} // namespace pm
