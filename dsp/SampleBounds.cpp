/*
 * Folds the channels' largest magnitudes, kept as bits, into one verdict.
 */
#include "dsp/SampleBounds.h"

#include <algorithm>

namespace pm
{

BlockBounds boundsOf (const float* const* channels, int numChannels, int numSamples) noexcept
{
    std::int32_t largest = 0;
    for (int c = 0; c < numChannels; ++c)
        largest = std::max (largest, lanes::largestMagnitudeBits (channels[c], numSamples));
    // Compared as integers, NaN's magnitude bits exceed the bound's too; exactly 2^32 passes.
    return { largest > lanes::bitsOf (sampleBound), largest };
}

} // namespace pm
