// Built with AVX2 where the build has wide lanes: nothing else may live here, since a machine
// without AVX2 must never run code from this file.
#include "dsp/WideRuns.h"

#if defined (PELMORA_WIDE_LANES) && defined (__AVX2__)
 #include "dsp/ExpBelowZero.h"
 #include "dsp/RationalTanh.h"

namespace pm::wide::eights
{

namespace
{
    template <__m256 (*f) (__m256)>
    int mapEights (const float* in, float* out, int n) noexcept
    {
        int i = 0;
        for (; i + 8 <= n; i += 8)
            _mm256_storeu_ps (out + i, f (_mm256_loadu_ps (in + i)));
        return i;
    }
}

int rationalTanh (const float* in, float* out, int n) noexcept  { return mapEights<pm::rationalTanhOf<__m256>> (in, out, n); }
int expBelowZero (const float* in, float* out, int n) noexcept  { return mapEights<pm::expBelowZero<__m256>> (in, out, n); }

} // namespace pm::wide::eights

#endif
