#pragma once

#include "../Check.h"

namespace pmvalidate
{

// Each defined in a source of its own.
extern const Check identityCheck, layoutsCheck, processingCheck, oversizedBlocksCheck, fuzzedParametersCheck,
                   concurrentParametersCheck, allocationsCheck, stateCheck, blockSplittingCheck, editorCheck;

} // namespace pmvalidate
