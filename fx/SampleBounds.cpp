/*
 * Checks runs of samples for damage: whole eights go through the wide run first, then a plain loop
 * finishes from the index it returns.
 */
#include "fx/SampleBounds.h"

#include "fx/WideRuns.h"

#include <cmath>

namespace pm
{

bool anyBeyondBound (const float* x, int n) noexcept
{
    int beyond = 0;
    for (int i = wide::beyondBound (x, n, beyond); i < n; ++i)
        beyond |= ! (std::abs (x[i]) <= sampleBound);
    return beyond != 0;
}

bool anyBeyondBound (const float* const* channels, int numChannels, int numSamples) noexcept
{
    bool beyond = false;
    for (int c = 0; c < numChannels; ++c)
        beyond = anyBeyondBound (channels[c], numSamples) || beyond;
    return beyond;
}

} // namespace pm
