#pragma once

#include "engine/PelmoraProcessor.h"

namespace pmrender
{

/** The chain as text: the last pull's tier, then one line per slot with its settings. */
juce::String describeChain (PelmoraProcessor& processor);

/** The chain for JSON, for scripts: tier, mix, bypass, lock, and per slot the effect, its tier,
    settings (raw, and as numbers in their own units with the report's text), amount, bypass and
    lock. */
juce::var chainJson (PelmoraProcessor& processor);

/** The chain on one line: the tier and the effects' names. */
juce::String chainSummary (PelmoraProcessor& processor);

} // namespace pmrender
