/*
 * Takes a snapshot of one slot from the processor's parameters and chain, and writes solo back as
 * a pattern of bypasses. Solo has no flag of its own: isSoloed derives it from which slots are
 * filled and bypassed, and toggleSolo uses the same test to decide which way to flip.
 */
#include "ui/CardState.h"

#include "dsp/SafeNumbers.h"
#include "engine/PelmoraProcessor.h"

#include <algorithm>
#include <cmath>

namespace pm
{

namespace
{
    bool isBypassed (PelmoraProcessor& processor, int index)
    {
        return isOn (processor.parameters.slots[(size_t) index].bypass);
    }

    bool isFilled (PelmoraProcessor& processor, int index)
    {
        return processor.chain.slotType (index) != 0;
    }

    void setBypass (PelmoraProcessor& processor, int index, bool bypassed)
    {
        setInGesture (processor.parameters.slots[(size_t) index].bypass, bypassed ? 1.0f : 0.0f);
    }

    bool isSoloed (PelmoraProcessor& processor, int index)
    {
        if (! isFilled (processor, index) || isBypassed (processor, index))
            return false;

        bool anyOther = false;
        for (int k = 0; k < PelmoraProcessor::numSlots; ++k)
        {
            if (k == index || ! isFilled (processor, k))
                continue;
            if (! isBypassed (processor, k))
                return false;
            anyOther = true;
        }
        return anyOther;
    }
}

// Amount 0.5 gives 0.25 + 0.75 × 0.5 = 0.625. Amounts above 1 stop at 1, and a negative or NaN
// amount fails the comparison and gives 0.25.
float CardState::accentMix() const noexcept
{
    return amount >= 0.0f ? 0.25f + 0.75f * std::min (amount, 1.0f) : 0.25f;
}

CardState readCardState (PelmoraProcessor& processor, int index)
{
    CardState s;
    s.type = processor.chain.slotType (index);
    s.tier = info (s.type).rarity;
    s.amount = asFactor (processor.parameters.slots[(size_t) index].amount);
    s.bypassed = isBypassed (processor, index);
    s.locked = processor.chain.slotLocked (index);
    s.soloed = isSoloed (processor, index);
    return s;
}

juce::String amountReadout (float amount)
{
    const double percent = std::round ((double) (finiteOr (amount, 0.0f) * 100.0f));
    return juce::String (clampToInt (percent, -1000000, 1000000)) + "%";
}

void toggleSolo (PelmoraProcessor& processor, int index)
{
    if (! isFilled (processor, index))
        return;

    // Read once before the loop, because the loop's own writes change what isSoloed returns. With
    // slots 0, 1 and 2 filled, toggling 1 bypasses 0 and 2, and toggling it again clears all
    // three.
    const bool unsolo = isSoloed (processor, index);
    for (int k = 0; k < PelmoraProcessor::numSlots; ++k)
        if (isFilled (processor, k))
            setBypass (processor, k, ! unsolo && k != index);
}

} // namespace pm
