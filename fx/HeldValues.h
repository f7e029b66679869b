#pragma once

#include <algorithm>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace pm
{

/** Writes a run of n held values: `before` up to at[0], then values[m] from at[m] up to at[m + 1],
    with at[renewals] = n and the positions rising.

    A hold of a few samples costs a loop per value when filled value by value. Here each value is
    written four at a time from its start: a write that reaches past the value's end lands where a
    later value is written afterwards, and none reaches past the run's end. */
inline void holdValues (float* x, int n, const int* at, const float* values, int renewals, float before) noexcept
{
    std::fill (x, x + (renewals > 0 ? at[0] : n), before);

    float* const end = x + n;
    for (int m = 0; m < renewals; ++m)
    {
        float* p = x + at[m];
        float* const to = x + at[m + 1];
#if defined(__SSE2__)
        constexpr int lanes = 4;
        const __m128 v = _mm_set1_ps (values[m]);
        for (; p < to && end - p >= lanes; p += lanes)
            _mm_storeu_ps (p, v);
#endif
        if (p < to)
            std::fill (p, to, values[m]);
    }
}

} // namespace pm
