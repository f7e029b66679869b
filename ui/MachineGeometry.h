#pragma once

#include <juce_graphics/juce_graphics.h>

namespace pm::window
{

/** The editor's fixed size and the places of what sits around the machine, in editor pixels. */
inline constexpr int width = 760, height = 500;

inline constexpr float margin = 22.0f;          // left edge of the title, the label and the cards
inline constexpr float headerHeight = 56.0f;    // the separator line runs below it
inline const juce::Rectangle<float> titleBox { margin, 0.0f, 400.0f, headerHeight };
inline const juce::Rectangle<float> separator { 0.0f, headerHeight, (float) width, 1.0f };
inline const juce::Rectangle<float> sectionLabelBox { margin, 72.0f, 200.0f, 16.0f };

/** The card column: one card per filled slot, stacked from the top without gaps in the order. */
inline constexpr int cardX = (int) margin, firstCardY = 96, cardWidth = 200, cardHeight = 64, cardPitch = 72;

/** The lock and preset buttons, one above the other at the right edge. */
inline constexpr int buttonX = 690, buttonSide = 48;
inline constexpr int lockButtonY = 94, presetButtonY = 152;

} // namespace pm::window

namespace pm::machine
{

/** The capsule machine's fixed geometry, in editor pixels. The capsule's shaking moves only its
    drawing, never these centres or the hit areas. */
inline constexpr float centreX = 380.0f, centreY = 222.0f;
inline constexpr float knobX = 380.0f, knobY = 415.0f;
inline constexpr float knobRadius = 37.0f;
inline constexpr float capsuleRadius = 75.0f;
inline constexpr float capsuleShakeAmplitude = 5.0f;   // how far the capsule shakes sideways before a pull
inline constexpr float ringRadius = 84.5f, ringWidth = 7.0f;
inline constexpr float ringReach = 104.0f;   // outer edge of the mix ring's hit area
inline constexpr float barsRadius = 90.0f;

/** The white rims of the capsule and the knob: drawn this far inside their circles, this wide. */
inline constexpr float rimInset = 1.5f, rimWidth = 3.0f;

/** The knob's shadow falls straight down by this much. */
inline constexpr float knobShadowDrop = 4.0f;

/** The lever: a pill this long and this thick, turning about the knob's centre. */
inline constexpr float leverLength = 50.0f, leverThickness = 14.0f;

/** The rarity label is centred this far above the machine's centre; its shadow falls this far down. */
inline constexpr float labelRise = 4.0f, labelShadowDrop = 2.0f;

/** One star per tier step, in a row centred below the label. */
inline constexpr float starsDrop = 27.0f, starPitch = 15.0f, starInnerRadius = 2.6f, starOuterRadius = 6.2f;

/** Analyser bars point outwards from barsRadius: this wide, this long when silent, this much
    longer at full level. */
inline constexpr float barWidth = 4.0f, barMinLength = 6.0f, barRange = 48.0f;

/** A bar's length at a band's level 0..1. */
inline float barLength (float level) noexcept { return barMinLength + barRange * level; }

/** The capsule's drop shadow: its colour's blur radius, in pixels. */
inline constexpr int capsuleShadowRadius = 36;

inline juce::Point<float> centre() noexcept { return { centreX, centreY }; }
inline juce::Point<float> knobCentre() noexcept { return { knobX, knobY }; }

/** The knob's circle as a bounding square. */
inline const juce::Rectangle<float> knobBounds { knobX - knobRadius, knobY - knobRadius, 2.0f * knobRadius, 2.0f * knobRadius };

/** The capsule's circle, moved sideways by its shake. */
juce::Path capsulePath (float shake);

/** Where each part of the machine paints, in whole window pixels with a margin for the edges'
    smoothing, as areas to repaint when the part changes. */
juce::RectangleList<int> analyserArea();                 // the ring of bars, around the capsule's middle
juce::Rectangle<int> machineArea();                      // bars, mix ring, capsule and its shadow
juce::Rectangle<int> capsuleArea (float shake);          // the capsule and its shadow
juce::Rectangle<int> handleArea();                       // knob, lever and the knob's shadow
juce::Rectangle<int> starsArea();                        // the longest row of tier stars, shaking included

enum class Area { knob, capsule, ring, none };

/** Which part of the machine a point hits. The knob is tested first; it and the ring's disc do
    not overlap. */
Area hitTest (juce::Point<float> p) noexcept;

/** The normalised mix that the pointer's angle around the centre gives (0 straight up, growing
    clockwise), guarded against jumping across the top: coming from above 0.75 into the first
    quarter gives 1, coming from below 0.25 into the last quarter gives 0. */
float mixForAngle (juce::Point<float> p, float current) noexcept;

} // namespace pm::machine
