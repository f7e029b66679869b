#pragma once

#include "ui/SpectrumAnalyser.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace pm
{

/**
    Everything that the editor's own painting shows and that can change while it is open: two
    equal states paint the same pixels. The cards and the buttons keep track of their own looks.
*/
struct MachineState
{
    int tier = 0;
    float backgroundTime = 0.0f;   // seconds since the window opened, in the tiers whose background moves; else 0
    float mix = 0.0f;              // 0..1
    bool bypassed = false;
    bool locked = false;           // pulls are locked out: the handle is faded
    float capsuleShake = 0.0f, flash = 0.0f, leverAngle = 0.0f;
    std::array<float, SpectrumAnalyser::numBands> barLengths {};

    bool operator== (const MachineState& other) const noexcept;
    bool operator!= (const MachineState& other) const noexcept { return ! operator== (other); }
};

/** Where the window looks different between two states, in window pixels: nothing when they are
    equal, the whole window when the tier or a moving background differs, else the parts that
    show what differs. */
juce::RectangleList<int> changedArea (const MachineState& before, const MachineState& after);

} // namespace pm
