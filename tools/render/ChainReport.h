#pragma once

#include "engine/PelmoraProcessor.h"

namespace pmrender
{

/** The chain as text: the last pull's tier, then one line per slot. */
juce::String describeChain (PelmoraProcessor& processor);

} // namespace pmrender
