#pragma once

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

} // namespace pm
