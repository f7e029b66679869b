#include "dsp/ExpBelowZero.h"

#include "dsp/VectorMaths.h"
#include "dsp/WideRuns.h"

namespace pm
{

void expBelowZero (const float* in, float* out, int n) noexcept
{
#if defined (__SSE2__)
    const int done = wide::expBelowZero (in, out, n);
    vec::mapFloats<expBelowZero<__m128>> (in + done, out + done, n - done);
#else
    for (int i = 0; i < n; ++i)
        out[i] = expBelowZero (in[i]);
#endif
}

} // namespace pm
