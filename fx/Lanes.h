#pragma once

#include <cstring>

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

} // namespace pm::lanes
