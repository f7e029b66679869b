#pragma once

#include <juce_core/juce_core.h>

class PelmoraProcessor;

namespace pm
{

/** What a card shows of its slot, read afresh from the processor each time (each value one
    atomic load; nothing is cached). */
struct CardState
{
    int type = 0;           // 0: the slot is empty
    int tier = 0;
    float amount = 0.0f;    // the slot's amount as a fraction, not clamped
    bool bypassed = false;
    bool locked = false;
    bool soloed = false;    // active while every other non-empty slot (at least one) is bypassed

    bool isEmpty() const noexcept { return type == 0; }

    bool operator== (const CardState& o) const noexcept
    {
        return type == o.type && tier == o.tier && amount == o.amount && bypassed == o.bypassed && locked == o.locked && soloed == o.soloed;
    }
    bool operator!= (const CardState& o) const noexcept { return ! operator== (o); }

    /** How far the outline and slider track lean towards the rarity colour: 0.25..1. */
    float accentMix() const noexcept;
};

CardState readCardState (PelmoraProcessor& processor, int index);

/** The amount as the nearest whole percentage, e.g. "50%". */
juce::String amountReadout (float amount);

/** Alt-click on a slot's header: un-solo (every non-empty slot active) when the slot is soloed,
    else solo it (it active, every other non-empty slot bypassed). Empty slots are left alone;
    each bypass is set in its own gesture, even when it already has that value. */
void toggleSolo (PelmoraProcessor& processor, int index);

} // namespace pm
