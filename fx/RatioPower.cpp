/*
 * Maps ratioPower() over a run, each pass resuming at the index the one before it reached.
 */
#include "fx/RatioPower.h"

#include "fx/WideRuns.h"

namespace pm
{

void ratioPower (const float* x, float e, float* out, int n) noexcept
{
    int i = 0;
#if defined (__SSE2__)
    i = wide::ratioPower (x, e, out, n);
    for (; i + lanes::width <= n; i += lanes::width)
        _mm_storeu_ps (out + i, ratioPower (_mm_loadu_ps (x + i), e));
#endif
    // At most three values are left with SSE2, all n without.
    for (; i < n; ++i)
        out[i] = ratioPower (x[i], e);
}

} // namespace pm
