#include "fx/RationalTanh.h"

#include "fx/VectorMaths.h"

#include <algorithm>

namespace pm
{

namespace
{
    constexpr float clampAt = 9.1f;
    constexpr float p0 = 0.999999977238f, p1 = 0.133746366891f, p2 = 0.00348800264344f,
                    p3 = 2.04843280713e-5f, p4 = 1.31818453006e-8f;
    constexpr float q1 = 0.467079505091f, q2 = 0.0258481180634f, q3 = 0.000327323306795f,
                    q4 = 7.70582226246e-7f;

#if defined (__SSE2__)
    __m128 tanhOf (__m128 x) noexcept
    {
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
    float tanhOf (float x) noexcept
    {
        x = std::clamp (x, -clampAt, clampAt);
        const float s = x * x;
        const float p = (((p4 * s + p3) * s + p2) * s + p1) * s + p0;
        const float q = (((q4 * s + q3) * s + q2) * s + q1) * s + 1.0f;
        return x * p / q;
    }
#endif
}

void rationalTanh (const float* in, float* out, int n) noexcept
{
#if defined (__SSE2__)
    vec::mapFloats<tanhOf> (in, out, n);
#else
    for (int i = 0; i < n; ++i)
        out[i] = tanhOf (in[i]);
#endif
}

} // namespace pm
