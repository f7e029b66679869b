#include "dsp/RationalTanh.h"

#include "dsp/VectorMaths.h"
#include "dsp/WideRuns.h"

namespace pm
{

void rationalTanh (const float* in, float* out, int n) noexcept
{
#if defined (__SSE2__)
    const int done = wide::rationalTanh (in, out, n);
    vec::mapFloats<rationalTanhOf<__m128>> (in + done, out + done, n - done);
#else
    for (int i = 0; i < n; ++i)
        out[i] = rationalTanhOf (in[i]);
#endif
}

} // namespace pm
