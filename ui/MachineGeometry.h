#pragma once

#include <juce_graphics/juce_graphics.h>

namespace pm::machine
{

/** The capsule machine's fixed geometry, in editor pixels. The capsule's shaking moves only its
    drawing, never these centres or the hit areas. */
inline constexpr float centreX = 380.0f, centreY = 222.0f;
inline constexpr float knobX = 380.0f, knobY = 415.0f;
inline constexpr float knobRadius = 37.0f;
inline constexpr float capsuleRadius = 75.0f;
inline constexpr float ringRadius = 84.5f, ringWidth = 7.0f;
inline constexpr float ringReach = 104.0f;   // outer edge of the mix ring's hit area
inline constexpr float barsRadius = 90.0f;

inline juce::Point<float> centre() noexcept { return { centreX, centreY }; }
inline juce::Point<float> knobCentre() noexcept { return { knobX, knobY }; }

enum class Area { knob, capsule, ring, none };

/** Which part of the machine a point hits. The knob is tested first; it and the ring's disc do
    not overlap. */
Area hitTest (juce::Point<float> p) noexcept;

/** The normalised mix that the pointer's angle around the centre gives (0 straight up, growing
    clockwise), guarded against jumping across the top: coming from above 0.75 into the first
    quarter gives 1, coming from below 0.25 into the last quarter gives 0. */
float mixForAngle (juce::Point<float> p, float current) noexcept;

} // namespace pm::machine
