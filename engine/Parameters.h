#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace pm
{

/** Positions in the chain. */
inline constexpr int numSlots = 4;

/** The host parameters' IDs. Hosts store them in projects and automation, so they never change. */
namespace paramIds
{
    inline constexpr const char* mix = "mix";
    inline constexpr const char* bypass = "bypass";

    /** A slot's amount and bypass: "amt" or "byp" followed by the slot index. */
    juce::String amount (int slot);
    juce::String slotBypass (int slot);
}

/**
    The ten parameters, created once in the order hosts list them (mix, bypass, then amount and
    bypass of each slot), with typed references kept for the audio thread, the editor and the
    tools, so that nothing has to look a parameter up by its ID.
*/
struct ParameterReferences
{
    /** Adds the parameters to `layout`, which then hands them to the parameter tree. */
    explicit ParameterReferences (juce::AudioProcessorValueTreeState::ParameterLayout& layout);

    struct SlotParameters
    {
        juce::AudioParameterFloat& amount;
        juce::AudioParameterBool& bypass;
    };

    juce::AudioParameterFloat& mix;
    juce::AudioParameterBool& bypass;
    std::array<SlotParameters, numSlots> slots;

    /** The switch with this ID ("bypass" or a slot's), or nothing. */
    juce::AudioParameterBool* switchNamed (const juce::String& id) const;
};

/** A switch is on from half way up; a host may hand it any value in between. */
inline bool isOn (const juce::AudioParameterBool& param) noexcept { return param.get(); }

/** A percentage parameter as the factor 0..1 the audio path works with. */
inline float asFactor (const juce::AudioParameterFloat& param) noexcept { return param.get() * 0.01f; }

/** Sets a parameter's normalised value as one edit of the host's: inside a change gesture. */
void setInGesture (juce::RangedAudioParameter& param, float normalisedValue);

/** Flips a switch inside a change gesture. */
void toggleInGesture (juce::AudioParameterBool& param);

} // namespace pm
