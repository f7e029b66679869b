/*
 * Turns a run of phases into sines, the wide run taking whole eights and narrower code finishing
 * from its count.
 */
#include "fx/SineOfTurns.h"

#include "fx/VectorMaths.h"
#include "fx/WideRuns.h"

namespace pm
{

void sineOfTurns (const float* in, float* out, int n) noexcept
{
#if defined (__SSE2__)
    const int done = wide::sineOfTurns (in, out, n);
    vec::mapFloats<sineOfTurns<__m128>> (in + done, out + done, n - done);
#else
    for (int i = 0; i < n; ++i)
        out[i] = sineOfTurns (in[i]);
#endif
}

} // namespace pm
