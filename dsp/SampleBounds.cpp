#include "dsp/SampleBounds.h"

namespace pm
{

bool anyBeyondBound (const float* x, int n) noexcept
{
    return lanes::any (x, n, [] (auto v) { return beyondBound (v); });
}

bool anyBeyondBound (const float* const* channels, int numChannels, int numSamples) noexcept
{
    bool beyond = false;
    for (int c = 0; c < numChannels; ++c)
        beyond = anyBeyondBound (channels[c], numSamples) || beyond;
    return beyond;
}

} // namespace pm
