/*
 * Applies expBelowZero to n floats, through vec::mapFloats where SSE2 is defined, otherwise one by
 * one.
 */
#include "fx/ExpBelowZero.h"

#include "fx/VectorMaths.h"

namespace pm
{

void expBelowZero (const float* in, float* out, int n) noexcept
{
#if defined (__SSE2__)
    vec::mapFloats<expBelowZero> (in, out, n);
#else
    for (int i = 0; i < n; ++i)
        out[i] = expBelowZero (in[i]);
#endif
}

} // namespace pm
