#pragma once

#include "engine/ChainState.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

namespace pm
{

/** What a pull comes to: its tier, new content for every slot that was unlocked (an effect, or
    none), and the amount, in percent, of each slot that receives an effect. */
struct PullResult
{
    int tier = tierN;
    ChainContent content;
    std::array<std::optional<float>, numSlots> amounts;
};

/** Draws a pull on the chain as it stands, with `rng` the pull's only source of randomness. The
    chain's global lock is the caller's to heed: this draws whatever it says. */
PullResult drawPull (const ChainState::Snapshot& chain, juce::Random& rng);

} // namespace pm
