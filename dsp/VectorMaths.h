#pragma once

#include <cmath>

// glibc's vector maths library (libmvec) evaluates four floats (or two doubles) per call, to
// within 4 ulp and usually closer than the scalar functions. glibc declares these entry points
// only under -ffast-math, which the effects do not use, so they are declared here.
#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

#if defined(__x86_64__) && defined(__GLIBC__) && defined(PELMORA_HAVE_LIBMVEC)
 #define PM_WITH_LIBMVEC 1
extern "C"
{
    __m128 _ZGVbN4v_sinf (__m128);
    __m128d _ZGVbN2v_sin (__m128d);
}
#else
 #define PM_WITH_LIBMVEC 0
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

#if PM_WITH_LIBMVEC
inline void sin (const float* in, float* out, int n) noexcept  { mapFloats<_ZGVbN4v_sinf> (in, out, n); }

inline void sin (const double* in, double* out, int n) noexcept
{
    int i = 0;
    for (; i + 2 <= n; i += 2)
        _mm_storeu_pd (out + i, _ZGVbN2v_sin (_mm_loadu_pd (in + i)));
    if (i < n)
        out[i] = _mm_cvtsd_f64 (_ZGVbN2v_sin (_mm_set_pd (0.0, in[i])));
}
#else
// Elsewhere the standard functions, one value at a time.
inline void sin (const float* in, float* out, int n) noexcept  { for (int i = 0; i < n; ++i) out[i] = std::sin (in[i]); }
inline void sin (const double* in, double* out, int n) noexcept { for (int i = 0; i < n; ++i) out[i] = std::sin (in[i]); }
#endif

} // namespace pm::vec
