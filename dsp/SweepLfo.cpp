#include "dsp/SweepLfo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace pm
{

namespace
{
    constexpr double glideSeconds = 0.05;
    constexpr float pi = juce::MathConstants<float>::pi, twoPi = juce::MathConstants<float>::twoPi;

    /**
        How many steps of `increment` from phase p on are simply p + k · δ: between two powers of
        two a float's grid is fixed, so while the phase stays there every sum rounds the increment
        alike, to the multiple δ of the grid it returns (unless the increment lies exactly halfway
        between two multiples: then ties go to even and alternate), and p + k · δ is exact. The
        steps stay a grid step clear of the binade's end and below 2π, where the phase wraps. 0
        where even the first step may not be taken so.
    */
    int exactSteps (float p, float increment, float& delta) noexcept
    {
        // Below the smallest stretched phase the grid would be denormal, which the audio thread
        // flushes.
        constexpr int mantissaBits = std::numeric_limits<float>::digits;
        const float smallest = std::ldexp (std::numeric_limits<float>::min(), mantissaBits);
        if (! (p >= smallest && p < twoPi))
            return 0;

        int exponent = 0;
        std::frexp (p, &exponent);
        const float top = std::ldexp (1.0f, exponent), grid = std::ldexp (1.0f, exponent - mantissaBits);
        const float next = p + increment;
        delta = next - p;
        if (! (next < top) || std::abs (increment - delta) == 0.5f * grid)
            return 0;
        if (delta == 0.0f)
            return INT_MAX;
        const float highest = std::min (top, twoPi) - grid;
        return highest < p ? 0 : (int) ((highest - p) / grid) / (int) (delta / grid);
    }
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
    fillArguments (out, n);
    for (int i = 0; i < n; ++i)
        out[i] = std::sin (out[i]);
}

void SweepLfo::fillArguments (float* out, int n) noexcept
{
    float p = phase;   // kept in a register: out might alias the member
    const auto advance = [&p] (float increment) {
        const float last = p;
        float next = last + increment;
        while (next >= twoPi)
            next -= twoPi;
        p = next;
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
        for (int i = 0; i < n;)
        {
            float delta = 0.0f;
            const int steps = std::min (n - i, exactSteps (p, increment, delta));
            if (steps == 0)
            {
                out[i++] = advance (increment);
                continue;
            }
            for (int k = 0; k < steps; ++k)
                out[i + k] = (p + (float) k * delta) - pi;
            p += (float) steps * delta;
            i += steps;
        }
    }
    phase = p;
}

} // namespace pm
