#pragma once

#include "dsp/Lanes.h"

namespace pm
{

/** The effects' tanh. out[i] = tanh (in[i]) for a run of floats (in and out may be the same):
    x · p (x²) / q (x²) with p and q of degree 4 in x², fitted on [−9.1, 9.1] for the least
    relative error (2.3e-8) and clamped beyond, where tanh is within 2.5e-8 of ±1. In float
    arithmetic that is within 7 ulp of tanh for every float, a little looser than glibc's vector
    tanh (4 ulp) but about three times cheaper, and the same bits on every platform: plain
    products, sums and one division, run eight or four lanes at a time (lanes::run). NaN stays
    NaN. */
void rationalTanh (const float* in, float* out, int n) noexcept;

namespace rationalTanhTerms
{
    constexpr float clampAt = 9.1f;
    constexpr float p0 = 0.999999977238f, p1 = 0.133746366891f, p2 = 0.00348800264344f,
                    p3 = 2.04843280713e-5f, p4 = 1.31818453006e-8f;
    constexpr float q1 = 0.467079505091f, q2 = 0.0258481180634f, q3 = 0.000327323306795f,
                    q4 = 7.70582226246e-7f;
}

/** The same tanh inline, for loops that do their own work on each value around it in one pass:
    one float or lanes of any width, each lane the same operations, so the same bits. */
template <typename V>
inline V rationalTanhOf (V x) noexcept
{
    using namespace rationalTanhTerms;
    // The constant first: where x is NaN, least and most give their second operand, x.
    const V c = lanes::splat<V> (clampAt);
    x = lanes::least (c, lanes::most (V {} - c, x));
    const V s = x * x;
    const auto step = [s] (V sum, float coefficient) { return sum * s + coefficient; };
    const V p = step (step (step (step (lanes::splat<V> (p4), p3), p2), p1), p0);
    const V q = step (step (step (step (lanes::splat<V> (q4), q3), q2), q1), 1.0f);
    return x * p / q;
}

} // namespace pm
