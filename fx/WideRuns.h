#pragma once

namespace pm::wide
{

/** The runs of the rational tanh and the exp below zero eight lanes at a time, in AVX2, which
    nearly every x86 machine of the last ten years has. They live in a file of their own that is
    built for AVX2, and are called only where available() says the machine runs it. Each lane
    does the same IEEE operations as in four lanes or one, with no fused multiply-adds, so the
    bits are the same on every machine: only the speed differs. */
#if defined (PELMORA_WIDE_LANES)
inline bool available() noexcept { return __builtin_cpu_supports ("avx2"); }
#else
constexpr bool available() noexcept { return false; }
#endif

/** Each does a run's whole eights and gives how many values that was. */
int rationalTanh (const float* in, float* out, int n) noexcept;
int expBelowZero (const float* in, float* out, int n) noexcept;

} // namespace pm::wide
