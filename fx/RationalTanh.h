#pragma once

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

#include <algorithm>

namespace pm
{

/** The effects' tanh. out[i] = tanh (in[i]) for a run of floats (in and out may be the same):
    x · p (x²) / q (x²) with p and q of degree 4 in x², fitted on [−9.1, 9.1] for the least
    relative error (2.3e-8) and clamped beyond, where tanh is within 2.5e-8 of ±1. In float
    arithmetic that is within 7 ulp of tanh for every float, a little looser than glibc's vector
    tanh (4 ulp) but about three times cheaper, and the same bits on every platform: plain
    products, sums and one division, four lanes at a time where SSE2 is there. NaN stays NaN. */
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
    four lanes where SSE2 is there, one value where it is not. */
#if defined (__SSE2__)
inline __m128 rationalTanhOf (__m128 x) noexcept
{
    using namespace rationalTanhTerms;
    // The constant first: where x is NaN, min and max give their second operand, x.
    const __m128 c = _mm_set1_ps (clampAt);
    x = _mm_min_ps (c, _mm_max_ps (_mm_sub_ps (_mm_setzero_ps(), c), x));
    const __m128 s = _mm_mul_ps (x, x);
    const auto step = [s] (__m128 sum, float coefficient) { return _mm_add_ps (_mm_mul_ps (sum, s), _mm_set1_ps (coefficient)); };
    const __m128 p = step (step (step (step (_mm_set1_ps (p4), p3), p2), p1), p0);
    const __m128 q = step (step (step (step (_mm_set1_ps (q4), q3), q2), q1), 1.0f);
    return _mm_div_ps (_mm_mul_ps (x, p), q);
}
#else
inline float rationalTanhOf (float x) noexcept
{
    using namespace rationalTanhTerms;
    x = std::clamp (x, -clampAt, clampAt);
    const float s = x * x;
    const float p = (((p4 * s + p3) * s + p2) * s + p1) * s + p0;
    const float q = (((q4 * s + q3) * s + q2) * s + q1) * s + 1.0f;
    return x * p / q;
}
#endif

/** rationalTanhOf() for four floats (in and out may be the same). */
inline void rationalTanhOfFour (const float* in, float* out) noexcept
{
#if defined (__SSE2__)
    _mm_storeu_ps (out, rationalTanhOf (_mm_loadu_ps (in)));
#else
    for (int k = 0; k < 4; ++k)
        out[k] = rationalTanhOf (in[k]);
#endif
}

} // namespace pm
