#pragma once

#include "dsp/Lanes.h"

namespace pm
{

/** sin (2π · t) for t counted in turns, in plain float arithmetic, so the same bits on every
    machine: t less its nearest whole number (exact), folded into a quarter turn about zero (exact),
    then an odd polynomial of degree 11 in four times that, fitted for the least error and its
    coefficients tuned as floats. Within 2.8 ulp of the sine for every float t in [0, 1) (every one
    was tried), and for |t| up to 2^22; beyond that t is a whole number of turns, whose sine is 0.
    A turn needs no multiple of π to be rounded first, so an oscillator's phase loses nothing on
    the way in. NaN and the infinities give NaN. */
namespace sineOfTurnsTerms
{
    /** Added and taken away again, 1.5 · 2^23 rounds to the nearest whole number. */
    constexpr float rounder = 12582912.0f;
    constexpr float half = 0.5f, quarters = 4.0f;
    constexpr float a1 = 0x1.921fb6p+0f, a3 = -0x1.4abbdp-1f, a5 = 0x1.466bc2p-4f, a7 = -0x1.32d12cp-8f,
                    a9 = 0x1.501408p-13f, a11 = -0x1.cc9b6p-19f;
}

/** The sine of one float or of lanes of any width, each lane the same operations. */
template <typename V>
inline V sineOfTurns (V t) noexcept
{
    using namespace sineOfTurnsTerms;
    const V r = t - ((t + rounder) - rounder);
    // sin (2π r) = sin (2π (½ − r)) = sin (2π (−½ − r)): the nearest of the three to zero. The
    // constant parts first, so that where r is NaN, least and most give it.
    const V folded = lanes::most (V {} - half - r, lanes::least (V {} + half - r, r));
    const V v = folded * quarters;
    const V w = v * v;
    const auto step = [w] (V sum, float coefficient) { return sum * w + coefficient; };
    return v * step (step (step (step (step (lanes::splat<V> (a11), a9), a7), a5), a3), a1);
}

/** out[i] = sineOfTurns (in[i]) for a run (in and out may be the same). */
void sineOfTurns (const float* in, float* out, int n) noexcept;

} // namespace pm
