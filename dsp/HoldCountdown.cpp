#include "dsp/HoldCountdown.h"

#include <algorithm>
#include <cmath>

namespace pm
{

namespace
{
    /** Floats have 24 significant bits: a period in [2^e, 2^(e+1)) is a whole multiple of 2^(e−23). */
    constexpr int fractionBits = 23;
}

void HoldCountdown::setPeriod (float samples) noexcept
{
    period = std::min (samples, longestPeriod);

    // From one sample up, a phase on the period's grid plus the period stays within the grid of
    // the period's octave and below 2^24 units of it, so the sums are exact. Shorter periods (a
    // new value on every sample) and the longest one keep the sample-by-sample rule.
    if (period >= 1.0f && period < longestPeriod)
    {
        shift = fractionBits - std::ilogb (period);
        unitsPerSample = std::ldexp (1.0, shift);
        periodUnits = (std::int64_t) ((double) period * unitsPerSample);
    }
    else
        shift = -1;
}

bool HoldCountdown::onGrid() const noexcept
{
    if (shift < 0 || ! (phase > -1.0f))
        return false;
    const double units = (double) phase * unitsPerSample;
    return (double) (std::int64_t) units == units;
}

int HoldCountdown::advance (int numSamples, int* at) noexcept
{
    int count = 0, i = 0;
    for (; i < numSamples && ! onGrid(); ++i)
    {
        if (phase <= 0.0f)
        {
            // A period below one sample takes a new value on every sample and would run the
            // countdown ever further below zero, so that a later, longer period would have to
            // climb back for minutes before it is heard. In every other case the countdown never
            // reaches −1, so the floor changes nothing there.
            phase = std::max (phase + period - 1.0f, -1.0f);
            at[count++] = i;
        }
        else
            phase -= 1.0f;
    }
    if (i == numSamples)
        return count;

    // On the grid, in its units from sample i: the next new value is due at ceil(next), and each
    // one moves the next by the period; the phase is what is left of it after the run.
    std::int64_t next = (std::int64_t) ((double) phase * unitsPerSample);
    const std::int64_t unit = std::int64_t { 1 } << shift;
    const std::int64_t last = (std::int64_t) (numSamples - 1 - i) << shift;
    for (; next <= last; next += periodUnits)
        at[count++] = i + (int) ((next + unit - 1) >> shift);
    phase = (float) ((double) (next - ((std::int64_t) (numSamples - i) << shift)) / unitsPerSample);
    return count;
}

} // namespace pm
