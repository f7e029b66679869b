#include "engine/PelmoraProcessor.h"

#include <algorithm>
#include <array>

namespace
{
    using pm::numTiers, pm::tierN, pm::tierR, pm::tierSR, pm::tierSSR;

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

    pm::Tier drawTier (float u) noexcept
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

void PelmoraProcessor::roll()
{
    if (glock.load())
        return;

    const int tier = drawTier (rng.nextFloat());

    std::array<bool, pm::numFxTypes + 1> taken {};
    int lockedFilled = 0;
    for (auto& slot : slots)
    {
        const int t = slot.type.load();
        if (slot.locked.load() && t != 0)
        {
            taken[(size_t) std::clamp (t, 0, pm::numFxTypes)] = true;
            ++lockedFilled;
        }
    }

    int remaining = std::max (0, filledSlots[tier] - lockedFilled);
    bool gotTier = false;

    for (int i = 0; i < numSlots; ++i)
    {
        auto& slot = slots[(size_t) i];
        if (slot.locked.load())
            continue;

        int v = 0;
        if (remaining > 0)
        {
            int r = gotTier ? weightedRarity (rng.nextFloat() * weightSums[(size_t) tier], tier) : tier;

            for (;; --r)
            {
                int candidates[pm::numFxTypes];
                int numCandidates = 0;
                for (int t = 1; t <= pm::numFxTypes; ++t)
                    if (pm::info (t).rarity == r && ! taken[(size_t) t])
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
                gotTier = gotTier || pm::info (v).rarity == tier;
            }
            --remaining;
        }

        const float p0 = rng.nextFloat();
        const float p1 = rng.nextFloat();
        const float p2 = rng.nextFloat();
        slot.publish (v, p0, p1, p2);

        if (v != 0)
        {
            auto& param = parameters.slots[(size_t) i];
            pm::setInGesture (param.amount, param.amount.convertTo0to1 (rng.nextFloat() * amountSpan + amountLowest));
            pm::setInGesture (param.bypass, 0.0f);
        }
    }

    pull.store (tier);
}
