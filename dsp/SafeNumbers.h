#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace pm
{

/** Converts a double to an int in [lo, hi] without undefined behaviour: NaN gives lo, and values
    beyond the range (infinities included) saturate. Fractions are truncated towards zero. */
inline int clampToInt (double v, int lo, int hi) noexcept
{
    if (! (v > (double) lo))   // also catches NaN
        return lo;
    if (v >= (double) hi)
        return hi;
    return (int) v;
}

/** Narrows a double to float as IEEE rounding to nearest does, without an out-of-range
    conversion: values beyond FLT_MAX by less than half its step round to FLT_MAX (JUCE writes
    FLT_MAX as "3.40282346638529e+38", a little above it), further ones become the matching
    infinity; NaN stays NaN. */
inline float toFloat (double v) noexcept
{
    constexpr double maxF = (double) std::numeric_limits<float>::max();
    constexpr double halfStepAtMax = 0x1p103;   // FLT_MAX's last mantissa bit weighs 2^104
    constexpr double roundsToInfinity = maxF + halfStepAtMax;
    constexpr float inf = std::numeric_limits<float>::infinity();
    if (v >= roundsToInfinity)  return inf;
    if (v <= -roundsToInfinity) return -inf;
    if (v > maxF)               return std::numeric_limits<float>::max();
    if (v < -maxF)              return -std::numeric_limits<float>::max();
    return (float) v;
}

/** The value if finite, else the fallback. */
inline float finiteOr (float v, float fallback) noexcept
{
    return std::isfinite (v) ? v : fallback;
}

/** The setting halfway along every scale, where a setting without a usable value stands and
    where the two-way switches among the settings flip. */
constexpr float middleSetting = 0.5f;

/** A NaN setting has no place on any scale and acts as the middle one; every other value, the
    infinities included, is left to each effect's formulas and limits. */
inline float settingOrMiddle (float p) noexcept
{
    return std::isnan (p) ? middleSetting : p;
}

} // namespace pm
