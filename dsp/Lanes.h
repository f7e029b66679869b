#pragma once

#include <cstring>

#if defined (__AVX2__)
 #include <immintrin.h>
#elif defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace pm::lanes
{

/** Four floats (or ints) in one register, where the compiler has vectors of them (GCC and
    Clang); arithmetic on them is lane by lane, with the same operations and bits as on one
    float. */
typedef float Lanes __attribute__ ((vector_size (16)));
typedef int IntLanes __attribute__ ((vector_size (16)));

constexpr int width = 4;

/** Four consecutive floats, at any alignment. */
inline Lanes load (const float* p) noexcept { Lanes v; std::memcpy (&v, p, sizeof v); return v; }
inline void store (float* p, Lanes v) noexcept { std::memcpy (p, &v, sizeof v); }
constexpr Lanes splat (float x) noexcept { return Lanes { x, x, x, x }; }

// What the maths written once for any width of lanes needs beyond + − × ÷, for each width the
// build has. min and max give their second operand where either is NaN, as SSE's do.
#if defined (__SSE2__)
inline __m128 least (__m128 a, __m128 b) noexcept { return _mm_min_ps (a, b); }
inline __m128 most (__m128 a, __m128 b) noexcept { return _mm_max_ps (a, b); }
/** Each lane's bits shifted up by `bits`, read as a float. */
inline __m128 shiftedUp (__m128 v, int bits) noexcept { return _mm_castsi128_ps (_mm_slli_epi32 (_mm_castps_si128 (v), bits)); }
#endif

#if defined (__AVX2__)
inline __m256 least (__m256 a, __m256 b) noexcept { return _mm256_min_ps (a, b); }
inline __m256 most (__m256 a, __m256 b) noexcept { return _mm256_max_ps (a, b); }
inline __m256 shiftedUp (__m256 v, int bits) noexcept { return _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_castps_si256 (v), bits)); }
#endif

} // namespace pm::lanes
