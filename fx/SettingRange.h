#pragma once

#include <juce_core/juce_core.h>

namespace pm
{

/** The values a setting sweeps on a straight scale: lo at 0, hi at 1, and on along the same line
    for the settings beyond 0..1 that a document may carry. */
struct SettingRange
{
    float lo, hi;

    /** juce::jmap's lo + p · (hi − lo) in single precision: the step is the float difference of
        the ends, so that 0.2..0.55 steps by 0.35000002. */
    constexpr float map (float p) const noexcept { return juce::jmap (p, lo, hi); }

    /** The same line in double precision from the ends and step as written (0.3, not 0.3f's
        0.30000001), for showing a setting: single precision's rounding would tip a value that
        lands on a half (164.5 ms) to the other side. */
    double mapPrecisely (float p) const noexcept
    {
        const double l = asWritten (lo);
        return l + asWritten (asWritten (hi) - l) * p;
    }

private:
    /** Seven decimal places hold every end these ranges are written with. */
    static double asWritten (double x) noexcept { return juce::String (x, 7).getDoubleValue(); }
};

} // namespace pm
