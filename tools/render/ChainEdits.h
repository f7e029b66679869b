#pragma once

#include "RenderOptions.h"

#include "engine/PelmoraProcessor.h"

namespace pmrender
{

/** Applies --chain, --mix, --amount, --bypass and --dry to the processor's chain, as a user
    would in the window: each slot's settings stay the pull's, only the named things change. */
void applyChainEdits (PelmoraProcessor& processor, const RenderOptions& options);

/** A noise seed that is a function of the chain's content alone (each slot's type and settings),
    so the same chain gives the same noise whether it came from --seed or from a preset. */
juce::int64 chainNoiseSeed (PelmoraProcessor& processor);

} // namespace pmrender
