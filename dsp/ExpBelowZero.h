#pragma once

#include "dsp/Lanes.h"

namespace pm
{

/** exp (e) for e ≤ 0, in plain float arithmetic: e = n · ln 2 + r with |r| ≤ ln 2 / 2 (ln 2 in
    two parts, so that n · ln 2 loses nothing), exp (r) by a polynomial of degree 5, then times
    2^n made from n's bits. Within 2.3 ulp of exp wherever exp is a normal float (every float
    from 0 down to −87 was tried), a little cheaper than glibc's vector exp and the same bits on
    every platform. Below −87 it gives exp (−87), 1.6e-38, so that the power of two stays a
    normal float; 1 − exp (e) is 1 there, as it is for the true value. NaN stays NaN. */
namespace expBelowZeroTerms
{
    constexpr float lowest = -87.0f;
    constexpr float log2e = 1.44269504088896341f;
    /** Added and taken away again, 1.5 · 2^23 rounds to the nearest integer and leaves it in
        the low bits; with the exponent bias added, those bits shifted into the exponent's place
        are 2^n (the 1.5 · 2^23 shifts out). */
    constexpr float rounder = 12582912.0f + 127.0f;
    constexpr int mantissaBits = 23;
    constexpr float ln2High = 0.693359375f, ln2Low = -2.12194440e-4f;
    // Fitted on [−ln 2 / 2, ln 2 / 2] for the least relative error (1.05e-7) of 1 + r + r² · p (r).
    constexpr float c2 = 4.9999231449e-01f, c3 = 1.6667114550e-01f, c4 = 4.1890158704e-02f, c5 = 8.3125298633e-03f;
}

/** The exp for one float or lanes of any width, each lane the same operations. */
template <typename V>
inline V expBelowZero (V e) noexcept
{
    using namespace expBelowZeroTerms;
    // The constant first: where e is NaN, most gives its second operand, e.
    e = lanes::most (lanes::splat<V> (lowest), e);
    const V t = e * log2e + rounder;
    const V n = t - rounder;
    const V r = (e - n * ln2High) - n * ln2Low;
    const auto step = [r] (V sum, float coefficient) { return sum * r + coefficient; };
    const V p = step (step (step (lanes::splat<V> (c5), c4), c3), c2);
    const V y = (p * (r * r) + r) + 1.0f;
    // 2^n as a factor rather than added to y's exponent, so that a NaN stays one.
    return y * lanes::shiftedUp (t, mantissaBits);
}

/** out[i] = expBelowZero (in[i]) for a run (in and out may be the same). */
void expBelowZero (const float* in, float* out, int n) noexcept;

} // namespace pm
