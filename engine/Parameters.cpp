/*
 * Builds the host parameters and collects typed references to them while the layout is being
 * filled. Each object is created, referenced and then handed to the layout, which owns it from
 * there. The references are therefore good only as long as the layout, or the tree that takes it
 * over, keeps the objects.
 */
#include "engine/Parameters.h"

#include <utility>

namespace pm
{

namespace
{
    /** Hosts keep automation by ID and version: this set of parameters is the first. */
    constexpr int parameterVersion = 1;

    // Steps of 0.1 and a skew of 1, which is linear: a normalised 0.25 is 25 percent.
    const juce::NormalisableRange<float> percentRange { 0.0f, 100.0f, 0.1f, 1.0f };
    constexpr float defaultMix = 100.0f, defaultAmount = 50.0f;

    template <typename Param, typename... Args>
    Param& addTo (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id, Args&&... args)
    {
        auto param = std::make_unique<Param> (juce::ParameterID { id, parameterVersion }, std::forward<Args> (args)...);
        // Taken before the move, which leaves `param` null; the object itself stays at the same
        // address.
        auto& ref = *param;
        layout.add (std::move (param));
        return ref;
    }

    ParameterReferences::SlotParameters addSlot (juce::AudioProcessorValueTreeState::ParameterLayout& layout, int slot)
    {
        // Names count from 1 but IDs from 0: slot 0 shows as "FX 1 Amount" under the ID "amt0".
        const auto name = "FX " + juce::String (slot + 1);
        auto& amount = addTo<juce::AudioParameterFloat> (layout, paramIds::amount (slot), name + " Amount", percentRange, defaultAmount);
        auto& bypass = addTo<juce::AudioParameterBool> (layout, paramIds::slotBypass (slot), name + " Bypass", false);
        return { amount, bypass };
    }

    template <size_t... slot>
    std::array<ParameterReferences::SlotParameters, numSlots> addSlots (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                                                       std::index_sequence<slot...>)
    {
        // A braced list evaluates in order, so the slots are added 0, 1, 2, 3.
        return { addSlot (layout, (int) slot)... };
    }
}

juce::String paramIds::amount (int slot) { return "amt" + juce::String (slot); }
juce::String paramIds::slotBypass (int slot) { return "byp" + juce::String (slot); }

// Members initialise in the order the struct declares them, whatever order is written here, so
// moving a declaration would change the order in which hosts list the parameters.
ParameterReferences::ParameterReferences (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
    : mix (addTo<juce::AudioParameterFloat> (layout, paramIds::mix, "Mix", percentRange, defaultMix)),
      bypass (addTo<juce::AudioParameterBool> (layout, paramIds::bypass, "Bypass", false)),
      slots (addSlots (layout, std::make_index_sequence<numSlots>()))
{
}

// Compares against each switch's ID in turn: "byp2" finds slot 2's bypass, while "mix" or "amt2"
// gives nullptr.
juce::AudioParameterBool* ParameterReferences::switchNamed (const juce::String& id) const
{
    if (id == paramIds::bypass)
        return &bypass;
    for (int i = 0; i < numSlots; ++i)
        if (id == paramIds::slotBypass (i))
            return &slots[(size_t) i].bypass;
    return nullptr;
}

void setInGesture (juce::RangedAudioParameter& param, float normalisedValue)
{
    param.beginChangeGesture();
    param.setValueNotifyingHost (normalisedValue);
    param.endChangeGesture();
}

void toggleInGesture (juce::AudioParameterBool& param)
{
    setInGesture (param, isOn (param) ? 0.0f : 1.0f);
}

} // namespace pm
