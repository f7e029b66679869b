#pragma once

#include "dsp/Lanes.h"

#include <cmath>

// glibc's vector maths library (libmvec) evaluates four floats (or two doubles) per call, to
// within 4 ulp and usually closer than the scalar functions. glibc declares these entry points
// only under -ffast-math, which the effects do not use, so they are declared here, with the lane
// types that are their registers.
#if defined(__x86_64__) && defined(__GLIBC__) && defined(PELMORA_HAVE_LIBMVEC)
 #define PM_WITH_LIBMVEC 1
extern "C"
{
    pm::lanes::Lanes _ZGVbN4v_sinf (pm::lanes::Lanes);
    pm::lanes::DoubleLanes _ZGVbN2v_sin (pm::lanes::DoubleLanes);
}
#else
 #define PM_WITH_LIBMVEC 0
#endif

namespace pm::vec
{

#if PM_WITH_LIBMVEC
/** out[i] = sin (in[i]) for a run of values; in and out may be the same array. A short run's
    last values go through the same vector call, padded, so that a value's result never depends
    on where a block boundary falls. */
inline void sin (const float* in, float* out, int n) noexcept
{
    lanes::run (in, out, n, [] (lanes::Lanes x) { return _ZGVbN4v_sinf (x); });
}

inline void sin (const double* in, double* out, int n) noexcept
{
    using lanes::DoubleLanes;
    int i = 0;
    for (; i + 2 <= n; i += 2)
    {
        DoubleLanes x;
        std::memcpy (&x, in + i, sizeof x);
        const DoubleLanes y = _ZGVbN2v_sin (x);
        std::memcpy (out + i, &y, sizeof y);
    }
    if (i < n)
        out[i] = _ZGVbN2v_sin (DoubleLanes { in[i], 0.0 })[0];
}
#else
// Elsewhere the standard functions, one value at a time.
inline void sin (const float* in, float* out, int n) noexcept  { for (int i = 0; i < n; ++i) out[i] = std::sin (in[i]); }
inline void sin (const double* in, double* out, int n) noexcept { for (int i = 0; i < n; ++i) out[i] = std::sin (in[i]); }
#endif

} // namespace pm::vec
