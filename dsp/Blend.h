#pragma once

#include <algorithm>

namespace pm
{

/** from + (to − from) · share: the linear blend of a slot's amount and of the global mix. At
    either end it is that end itself: there the formula would still round, and turn an infinite
    sample into inf − inf = NaN, where the blend it stands for is just one side. It also makes a
    held share of 0 or 1 free to skip the blend without changing a bit. */
inline float blend (float from, float to, float share) noexcept
{
    if (share == 0.0f)
        return from;
    if (share == 1.0f)
        return to;
    return from + (to - from) * share;
}

/** out[j] = blend (from[j], to[j], share) over a run with one share; out may be from or to. At
    either end the run is that end, copied unless out is that end already. */
inline void blendRun (const float* from, const float* to, float* out, int n, float share) noexcept
{
    if (share == 0.0f || share == 1.0f)
    {
        const float* end = share == 0.0f ? from : to;
        if (end != out)
            std::copy (end, end + n, out);
        return;
    }
    for (int j = 0; j < n; ++j)
        out[j] = from[j] + (to[j] - from[j]) * share;
}

/** blend (from[c][j], to[c][j], share) into out[c][j] for numChannels (1 or 2) channels of a run,
    with a share for each sample drawn from nextShare() and shared by the channels: the draws are
    a chain of their own, which the blends fill the time of. out[c] may be from[c] or to[c]. */
template <typename NextShare>
void blendRamp (const float* const* from, const float* const* to, float* const* out, int numChannels, int n,
                NextShare&& nextShare) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        const float share = nextShare();
        out[0][j] = blend (from[0][j], to[0][j], share);
        if (numChannels > 1)
            out[1][j] = blend (from[1][j], to[1][j], share);
    }
}

} // namespace pm
