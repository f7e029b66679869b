#pragma once

#include "Check.h"

namespace pmvalidate
{

/** Every check, in the order they run: the allocation check sums the processing runs of the
    checks before it. */
juce::Array<const Check*> allChecks();

/** Runs every check on the plug-in that `create` instantiates. */
void runAllChecks (const Factory& create, Report& report, bool isLv2);

} // namespace pmvalidate
