#pragma once

#include "Check.h"

#include <optional>

namespace pmvalidate
{

/** Every check, in the order they run: by phase, then by name. */
juce::Array<const Check*> allChecks();

/** Runs every check on the plug-in that `create` instantiates: in the list's order, or shuffled
    by `orderSeed`, as pluginval's random order does, since no check may depend on what ran
    before it (beyond the allocation tally, which sums whatever did). */
void runAllChecks (const Factory& create, Report& report, bool isLv2, std::optional<int> orderSeed);

} // namespace pmvalidate
