#include "engine/Pull.h"

#include <algorithm>
#include <array>

namespace pm
{

namespace
{
    /** A pull's tier from one uniform draw: SSR below the first cut-off, then SR, R, else N
        (odds SSR 10 %, SR 15 %, R 30 %, N 45 %). */
    constexpr float ssrBelow = 0.1f, srBelow = 0.25f, rBelow = 0.55f;

    /** How many slots a pull of each tier fills. */
    constexpr int filledSlots[numTiers] = { 2, 3, 4, 4 };

    /** The odds of each rarity for the effects placed after the first of the pull's own tier, as
        weights, and their running sums, which are the draw's scale once truncated at the tier. */
    constexpr std::array<float, numTiers> rarityWeights { 50.0f, 30.0f, 15.0f, 5.0f };
    constexpr auto weightSums = [] {
        std::array<float, numTiers> sums {};
        float sum = 0.0f;
        for (size_t k = 0; k < sums.size(); ++k)
            sums[k] = sum += rarityWeights[k];
        return sums;
    }();

    /** A newly filled slot's amount, in percent: lowest plus a uniform share of the span. */
    constexpr float amountLowest = 35.0f, amountSpan = 50.0f;

    Tier drawTier (float u) noexcept
    {
        if (u < ssrBelow) return tierSSR;
        if (u < srBelow)  return tierSR;
        if (u < rBelow)   return tierR;
        return tierN;
    }

    /** Maps a weighted draw x in [0, weightSums[tier]) onto a rarity no rarer than the tier. */
    int weightedRarity (float x, int tier) noexcept
    {
        int r = tier;
        for (int k = 0; k < numTiers; ++k)
        {
            const float below = k == 0 ? 0.0f : weightSums[(size_t) k - 1];
            if (x - below < rarityWeights[(size_t) k])
            {
                r = k;
                break;
            }
        }
        return std::min (r, tier);
    }
}

PullResult drawPull (const ChainState::Snapshot& chain, juce::Random& rng)
{
    PullResult result;
    const int tier = drawTier (rng.nextFloat());
    result.tier = tier;

    std::array<bool, numFxTypes + 1> taken {};
    int lockedFilled = 0;
    for (const auto& slot : chain.slots)
    {
        const int t = slot.content.type;
        if (slot.locked && t != 0)
        {
            taken[(size_t) std::clamp (t, 0, numFxTypes)] = true;
            ++lockedFilled;
        }
    }

    int remaining = std::max (0, filledSlots[tier] - lockedFilled);
    bool gotTier = false;

    for (size_t i = 0; i < chain.slots.size(); ++i)
    {
        if (chain.slots[i].locked)
            continue;

        int v = 0;
        if (remaining > 0)
        {
            int r = gotTier ? weightedRarity (rng.nextFloat() * weightSums[(size_t) tier], tier) : tier;

            for (;; --r)
            {
                int candidates[numFxTypes];
                int numCandidates = 0;
                for (int t = 1; t <= numFxTypes; ++t)
                    if (info (t).rarity == r && ! taken[(size_t) t])
                        candidates[numCandidates++] = t;

                if (numCandidates > 0)
                {
                    v = candidates[rng.nextInt (numCandidates)];
                    break;
                }
                if (r == 0)
                    break;
            }

            if (v != 0)
            {
                taken[(size_t) v] = true;
                gotTier = gotTier || info (v).rarity == tier;
            }
            --remaining;
        }

        SlotContent content { v, {} };
        for (auto& setting : content.settings)
            setting = rng.nextFloat();
        result.content[i] = content;

        if (v != 0)
            result.amounts[i] = rng.nextFloat() * amountSpan + amountLowest;
    }

    return result;
}

} // namespace pm
