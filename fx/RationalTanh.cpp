/*
 * Maps rationalTanhOf() over a run, by two paths because it takes four lanes with SSE2 but one
 * float without.
 */
#include "fx/RationalTanh.h"

#include "fx/VectorMaths.h"

namespace pm
{

void rationalTanh (const float* in, float* out, int n) noexcept
{
#if defined (__SSE2__)
    vec::mapFloats<rationalTanhOf> (in, out, n);
#else
    for (int i = 0; i < n; ++i)
        out[i] = rationalTanhOf (in[i]);
#endif
}

} // namespace pm
