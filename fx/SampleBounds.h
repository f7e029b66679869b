#pragma once

#include "fx/Lanes.h"

namespace pm
{

/** 2^32, about 190 dB above full scale: far beyond any audio, yet so far inside the float range
    that no effect's gains, at any setting, carry a sample of this size out of it. A sample
    beyond it, or NaN, is damage rather than sound. */
constexpr float sampleBound = 4294967296.0f;

#if defined (__SSE2__)
/** For a vector of lanes of any width the build has: all bits set in the lanes that are NaN or
    beyond sampleBound in magnitude. */
template <typename V>
inline auto beyondBound (V x) noexcept
{
    // The negation second: where x is NaN, most gives it, and NaN is not at most the bound.
    const V magnitude = lanes::most (x, V {} - x);
    return ~(magnitude <= V {} + sampleBound);
}
#endif

/** Whether any of n samples is NaN or beyond sampleBound in magnitude: eight lanes at a time
    where the machine has AVX2, the rest in one pass without a branch. */
bool anyBeyondBound (const float* x, int n) noexcept;

/** The same over numChannels channels of numSamples samples. */
bool anyBeyondBound (const float* const* channels, int numChannels, int numSamples) noexcept;

} // namespace pm
