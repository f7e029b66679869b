// Built with AVX2 where the build has wide lanes: nothing else may live here, since a machine
// without AVX2 must never run code from this file.
#include "fx/WideRuns.h"

#if defined (PELMORA_WIDE_LANES) && defined (__AVX2__)
 #include "fx/ExpBelowZero.h"
 #include "fx/RationalTanh.h"
 #include "fx/RatioPower.h"
 #include "fx/SampleBounds.h"
 #include "fx/SineOfTurns.h"

namespace pm::wide::eights
{

namespace
{
    // Stops after the last whole eight and returns the count done, so up to seven values are left
    // to the caller: for n = 20 it writes 16 and returns 16.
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
int sineOfTurns (const float* in, float* out, int n) noexcept   { return mapEights<pm::sineOfTurns<__m256>> (in, out, n); }

int ratioPower (const float* x, float e, float* out, int n) noexcept
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps (out + i, pm::ratioPower (_mm256_loadu_ps (x + i), e));
    return i;
}

int beyondBound (const float* x, int n, int& beyond) noexcept
{
    // Comparing float vectors gives a vector of integers, so the type is taken from the function
    // itself, and each lane reads as 0 or -1 below.
    decltype (pm::beyondBound (__m256 {})) any {};
    int i = 0;
    for (; i + 8 <= n; i += 8)
        any |= pm::beyondBound (_mm256_loadu_ps (x + i));
    // ORs into the caller's value rather than setting it, so the caller must start it at zero;
    // with n below 8 it stays as it was.
    for (int k = 0; k < 8; ++k)
        beyond |= any[k];
    return i;
}

} // namespace pm::wide::eights

#endif
