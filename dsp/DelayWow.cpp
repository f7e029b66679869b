#include "dsp/DelayWow.h"

#include "dsp/DelayLine.h"
#include "dsp/PreciseMaths.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pm
{

namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    /** The longest stretch of phase whose sines are found from its first one's by series of the
        offset, cut where their next terms lie below 1e-19. */
    constexpr double maxOffset = 1.0 / 32.0;
}

void DelayWow::reset() noexcept
{
    phase = 0.0;
    position = 0;
}

void DelayWow::advance (double increment) noexcept
{
    phase += increment;
    if (phase > twoPi)
        phase -= twoPi;
}

void DelayWow::startStretch (double increment) noexcept
{
    // Within one binade the phase's grid is fixed: every step adds the increment rounded to it,
    // the same amount each time (unless the increment lies exactly halfway between two points of
    // the grid, where ties to even alternate), so the phases are the first one plus i steps,
    // exactly. That needs the first step exact (the phase at least the increment), the last
    // phase in the first one's binade and below the wrap, and i steps exact: below the first
    // phase, their sum has fewer than 53 bits on the grid.
    const double start = phase;
    const double stepped = start + increment;
    const double step = stepped - start;
    const double span = (double) stretch * step;
    const double last = start + span;
    const bool oneBinade = start >= increment && span < start && last <= twoPi
                        && std::ilogb (stepped) == std::ilogb (start) && std::ilogb (last) == std::ilogb (start);
    steady = oneBinade && std::abs (increment - step) != 0.5 * std::ldexp (1.0, std::ilogb (start) - std::numeric_limits<double>::digits + 1);
    bySeries = steady && span <= maxOffset;
    if (! steady)
        return;

    first = start;
    stride = step;
    if (! bySeries)
        return;

    // sin (first + x) = sin first + (sin first · (cos x − 1) + cos first · sin x), with the
    // offsets' terms kept for the stride, which changes only with the phase's binade.
    firstSine = precise::sin (first);
    firstCosine = precise::cos (first);
    if (stride != offsetStride)
    {
        for (int i = 0; i < stretch; ++i)
        {
            const double x = (double) i * stride;
            const double x2 = x * x;
            offsetSines[i] = x + x * x2 * (-1.0 / 6.0 + x2 * (1.0 / 120.0 + x2 * (-1.0 / 5040.0)));
            offsetCosinesLessOne[i] = x2 * (-1.0 / 2.0 + x2 * (1.0 / 24.0 + x2 * (-1.0 / 720.0 + x2 * (1.0 / 40320.0))));
        }
        offsetStride = stride;
    }
}

void DelayWow::delays (float* delay, int n, const Scale& scale) noexcept
{
    // Where no delay the wow reaches can leave the lines' range, limiting it would change nothing.
    const double farthest = reach (scale.base, scale.depth);
    const bool inRange = (double) scale.base - farthest >= 1.0 && (double) scale.base + farthest <= (double) scale.longest;
    const auto delayOf = [&scale, inRange] (double sine) {
        const float d = scale.base + (float) (sine * scale.depth);
        return inRange ? d : DelayLine::readableDelay (d, scale.longest);
    };

    for (int i = 0; i < n;)
    {
        if (position == 0)
            startStretch (scale.increment);

        const int m = std::min (n - i, stretch - position);
        float* out = delay + i;
        if (bySeries)
        {
            const double* offsetSine = offsetSines + position;
            const double* offsetCosineLessOne = offsetCosinesLessOne + position;
            for (int j = 0; j < m; ++j)
                out[j] = delayOf (firstSine + (firstSine * offsetCosineLessOne[j] + firstCosine * offsetSine[j]));
        }
        else
        {
            double sine[stretch];
            if (steady)
                for (int j = 0; j < m; ++j)
                    sine[j] = first + (double) (position + j) * stride;
            else
                for (int j = 0; j < m; ++j)
                {
                    sine[j] = phase;
                    advance (scale.increment);
                }
            for (int j = 0; j < m; ++j)
                out[j] = delayOf (precise::sin (sine[j]));
        }

        position += m;
        if (steady)
            phase = first + (double) position * stride;
        if (position == stretch)
            position = 0;
        i += m;
    }
}

} // namespace pm
