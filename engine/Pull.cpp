#include "engine/PelmoraProcessor.h"

#include <algorithm>

namespace
{
    constexpr int tierCount = 4;

    int drawTier (float u) noexcept
    {
        if (u < 0.1f)  return 3;
        if (u < 0.25f) return 2;
        if (u < 0.55f) return 1;
        return 0;
    }

    /** Maps a weighted draw x in [0, scale) onto a rarity, N 50, R 30, SR 15, SSR 5. */
    int weightedRarity (float x, int tier) noexcept
    {
        int r = tier;
        if (x < 50.0f)             r = 0;
        else if (x - 50.0f < 30.0f) r = 1;
        else if (x - 80.0f < 15.0f) r = 2;
        else if (x - 95.0f < 5.0f)  r = 3;
        return std::min (r, tier);
    }

    void setPlainValue (juce::AudioProcessorValueTreeState& apvts, const juce::String& id, float value)
    {
        if (auto* param = apvts.getParameter (id))
        {
            param->beginChangeGesture();
            param->setValueNotifyingHost (param->convertTo0to1 (value));
            param->endChangeGesture();
        }
    }
}

void PelmoraProcessor::roll()
{
    if (glock.load())
        return;

    static constexpr int counts[tierCount] = { 2, 3, 4, 4 };
    static constexpr float scales[tierCount] = { 50.0f, 80.0f, 95.0f, 100.0f };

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

    int remaining = std::max (0, counts[tier] - lockedFilled);
    bool gotTier = false;

    for (int i = 0; i < numSlots; ++i)
    {
        auto& slot = slots[(size_t) i];
        if (slot.locked.load())
            continue;

        int v = 0;
        if (remaining > 0)
        {
            int r = gotTier ? weightedRarity (rng.nextFloat() * scales[tier], tier) : tier;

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
            setPlainValue (apvts, "amt" + juce::String (i), rng.nextFloat() * 50.0f + 35.0f);
            setPlainValue (apvts, "byp" + juce::String (i), 0.0f);
        }
    }

    pull.store (tier);
}
