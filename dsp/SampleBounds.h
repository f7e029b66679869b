#pragma once

#include "dsp/Lanes.h"

#include <cstdint>

namespace pm
{

/** 2^32, about 190 dB above full scale: far beyond any audio, yet so far inside the float range
    that no effect's gains, at any setting, carry a sample of this size out of it. A sample
    beyond it, or NaN, is damage rather than sound. */
constexpr float sampleBound = 4294967296.0f;

/** What a chain knows of a block on its way down: whether damage (a sample that is NaN or beyond
    sampleBound) may have reached it, and the bits of its largest magnitude over its channels
    (lanes::largestMagnitudeBits) where they were read after it last changed, else `unread`. */
struct BlockBounds
{
    static constexpr std::int32_t unread = -1;

    bool damaged = false;
    std::int32_t largestBits = unread;
};

/** A block's bounds, read over numChannels channels of numSamples samples. */
BlockBounds boundsOf (const float* const* channels, int numChannels, int numSamples) noexcept;

} // namespace pm
