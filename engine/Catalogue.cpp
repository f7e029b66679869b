/*
 * Turns a tier number into its label; out-of-range numbers clamp, so 9 gives "SSR".
 */
#include "engine/Fx.h"

#include <algorithm>

namespace pm
{

const char* tierLabel (int tier) noexcept
{
    static constexpr const char* labels[numTiers] = { "N", "R", "SR", "SSR" };
    return labels[std::clamp (tier, 0, numTiers - 1)];
}

} // namespace pm
