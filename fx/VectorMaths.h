#pragma once

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace pm::vec
{

#if defined(__SSE2__)
/** out[i] = f(in[i]) for a run of values, four at a time; in and out may be the same array. A
    short run's last values go through the same vector call, padded, so that a value's result
    never depends on where a block boundary falls. */
template <__m128 (*f) (__m128)>
inline void mapFloats (const float* in, float* out, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps (out + i, f (_mm_loadu_ps (in + i)));
    if (i < n)
    {
        alignas (16) float lanes[4] {};
        for (int k = 0; k < n - i; ++k)
            lanes[k] = in[i + k];
        _mm_store_ps (lanes, f (_mm_load_ps (lanes)));
        for (int k = 0; k < n - i; ++k)
            out[i + k] = lanes[k];
    }
}
#endif

} // namespace pm::vec
