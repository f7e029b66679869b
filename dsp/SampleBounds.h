#pragma once

#include "dsp/Lanes.h"

namespace pm
{

/** 2^32, about 190 dB above full scale: far beyond any audio, yet so far inside the float range
    that no effect's gains, at any setting, carry a sample of this size out of it. A sample
    beyond it, or NaN, is damage rather than sound. */
constexpr float sampleBound = 4294967296.0f;

/** Whether x (one float, or each lane: all bits set) is NaN or beyond sampleBound in magnitude. */
template <typename V>
inline auto beyondBound (V x) noexcept
{
    // The negation second: where x is NaN, most gives it, and NaN is not at most the bound.
    const V magnitude = lanes::most (x, V {} - x);
    if constexpr (std::is_same_v<V, float>)
        return ! (magnitude <= sampleBound);
    else
        return ~(magnitude <= lanes::splat<V> (sampleBound));
}

/** Whether any of n samples is NaN or beyond sampleBound in magnitude. */
bool anyBeyondBound (const float* x, int n) noexcept;

/** The same over numChannels channels of numSamples samples. */
bool anyBeyondBound (const float* const* channels, int numChannels, int numSamples) noexcept;

} // namespace pm
