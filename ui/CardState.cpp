#include "ui/CardState.h"

#include "engine/PelmoraProcessor.h"
#include "engine/SafeNumbers.h"

#include <algorithm>
#include <cmath>

namespace pm
{

namespace
{
    bool isBypassed (PelmoraProcessor& processor, int index)
    {
        const auto* raw = processor.apvts.getRawParameterValue (bypassParamId (index));
        return raw != nullptr && raw->load() > 0.5f;
    }

    bool isFilled (PelmoraProcessor& processor, int index)
    {
        return processor.slots[(size_t) index].type.load() != 0;
    }

    void setBypass (PelmoraProcessor& processor, int index, float value)
    {
        if (auto* param = processor.apvts.getParameter (bypassParamId (index)))
        {
            param->beginChangeGesture();
            param->setValueNotifyingHost (param->convertTo0to1 (value));
            param->endChangeGesture();
        }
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

juce::String amountParamId (int index) { return "amt" + juce::String (index); }
juce::String bypassParamId (int index) { return "byp" + juce::String (index); }

float CardState::accentMix() const noexcept
{
    return amount >= 0.0f ? 0.25f + 0.75f * std::min (amount, 1.0f) : 0.25f;
}

CardState readCardState (PelmoraProcessor& processor, int index)
{
    const auto& slot = processor.slots[(size_t) index];
    CardState s;
    s.type = slot.type.load();
    s.tier = info (s.type).rarity;
    if (const auto* amount = processor.apvts.getRawParameterValue (amountParamId (index)))
        s.amount = amount->load() * 0.01f;
    s.bypassed = isBypassed (processor, index);
    s.locked = slot.locked.load();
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

    const bool unsolo = isSoloed (processor, index);
    for (int k = 0; k < PelmoraProcessor::numSlots; ++k)
        if (isFilled (processor, k))
            setBypass (processor, k, (unsolo || k == index) ? 0.0f : 1.0f);
}

} // namespace pm
