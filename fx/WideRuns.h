#pragma once

#include "fx/LaneChoice.h"

namespace pm::wide
{

/** The runs of the rational tanh, the exp below zero, the sine of turns and the ratio power
    eight lanes at a time, in AVX2, which nearly every x86 machine of the last ten years has. The eight-lane loops
    live in a file of their own that is built for AVX2, and are entered only after the machine
    has said it runs it (available()). Each lane does the same IEEE operations as in four lanes or
    one, with no fused multiply-adds, so the bits are the same on every machine: only the speed
    differs.

    Each function does a run's whole eights where it can and gives how many values that was;
    none on a machine or a build without AVX2. beyondBound() sets `beyond` to non-zero where one
    of them is NaN or beyond sampleBound (fx/SampleBounds.h). */
#if defined (PELMORA_WIDE_LANES)
namespace eights
{
    int rationalTanh (const float* in, float* out, int n) noexcept;
    int expBelowZero (const float* in, float* out, int n) noexcept;
    int sineOfTurns (const float* in, float* out, int n) noexcept;
    int ratioPower (const float* x, float e, float* out, int n) noexcept;
    int beyondBound (const float* x, int n, int& beyond) noexcept;
}

inline int rationalTanh (const float* in, float* out, int n) noexcept  { return available() ? eights::rationalTanh (in, out, n) : 0; }
inline int expBelowZero (const float* in, float* out, int n) noexcept  { return available() ? eights::expBelowZero (in, out, n) : 0; }
inline int sineOfTurns (const float* in, float* out, int n) noexcept   { return available() ? eights::sineOfTurns (in, out, n) : 0; }
inline int ratioPower (const float* x, float e, float* out, int n) noexcept { return available() ? eights::ratioPower (x, e, out, n) : 0; }
inline int beyondBound (const float* x, int n, int& beyond) noexcept    { return available() ? eights::beyondBound (x, n, beyond) : 0; }
#else
inline int rationalTanh (const float*, float*, int) noexcept  { return 0; }
inline int expBelowZero (const float*, float*, int) noexcept  { return 0; }
inline int sineOfTurns (const float*, float*, int) noexcept   { return 0; }
inline int ratioPower (const float*, float, float*, int) noexcept { return 0; }
inline int beyondBound (const float*, int, int&) noexcept      { return 0; }
#endif

} // namespace pm::wide
