#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>

namespace pm
{

/** The colours of one rarity tier. Every painting routine starts by asking for the theme of the
    last pull's tier, so the whole window changes colour with a pull. */
struct Theme
{
    juce::Colour background, panel, border, glow, accent, text, textDim;
    juce::Colour capsuleShadow, capsuleLight, capsuleDark, knobLight, knobDark;
    bool rainbow = false; // SSR: bars, capsule, stars and knob use the rainbow instead
};

/** Tier 3 SSR, 2 SR, 1 R; anything else, 0 included, gives the N theme. */
Theme themeFor (int tier) noexcept;

/** Inter at the given height; the two embedded typefaces are parsed once, on the first call. */
juce::Font uiFont (float height, bool bold);

/** Rose, orange, yellow, green, sky blue, violet. */
inline constexpr std::array<juce::uint32, 6> rainbowCols { 0xffff6b8a, 0xffffb648, 0xffffe85c,
                                                           0xff6ff0a0, 0xff5ec8ff, 0xff9b7bff };

/** A left-to-right linear gradient over the area through the six rainbow colours, each passed
    through map (so a caller can dim them). */
juce::ColourGradient rainbowGradient (juce::Rectangle<float> area, const std::function<juce::Colour (juce::Colour)>& map);

/** The fixed colour of a rarity tier on the cards (clamped to 0..3). */
juce::Colour rarityColour (int tier) noexcept;

/** A colour's RGB with the alpha byte of an opacity w: 0 at w <= 0, 255 at w >= 1, else w × 255
    rounded. */
juce::Colour withOpacity (juce::Colour c, float w) noexcept;

/** The grey of the same brightness, at 70 % of it: how bypassed things are drawn. */
inline juce::Colour greyedOut (juce::Colour c) { return c.withSaturation (0.0f).withMultipliedBrightness (0.7f); }

} // namespace pm
