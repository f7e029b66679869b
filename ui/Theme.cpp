/*
 * Supplies the colours and fonts that painting code asks for: a fixed palette per tier, the
 * embedded typefaces, a rainbow gradient and an opacity conversion. The functions keep no state
 * between calls except the typefaces, which are loaded once and shared.
 */
#include "ui/Theme.h"

#include "fx/Catalogue.h"

#include "BinaryData.h"

namespace pm
{

Theme themeFor (int tier) noexcept
{
    using C = juce::Colour;
    // The values are matched to Theme's fields by position, so adding or moving a field there
    // means changing all four lists here.
    switch (tier)
    {
        case tierR:
            return { C (0xff0a1c3d), C (0xff122a55), C (0x385ea8ff), C (0xff5ea8ff), C (0xff5ea8ff), C (0xffe8f2ff), C (0xff9cc3ee),
                     C (0x995ea8ff), C (0xff8ccbff), C (0xff2f7fe0), C (0xff8ccbff), C (0xff2f7fe0), false };
        case tierSR:
            return { C (0xff2a1a03), C (0xff3d2908), C (0x47ffc940), C (0xffffc940), C (0xffffc940), C (0xfffff6dc), C (0xffe6c77a),
                     C (0xbfffc940), C (0xffffe98f), C (0xffe09a12), C (0xffffe98f), C (0xffe09a12), false };
        case tierSSR:
            return { C (0xff140a2a), C (0xff23153f), C (0x2effffff), C (0xffffffff), C (0xfffff6a8), C (0xfffbf7ff), C (0xffcdbdf0),
                     C (0xccffffff), C (0xffffffff), C (0xffffffff), C (0xffffffff), C (0xffffffff), true };
        default:
            return { C (0xff1d232c), C (0xff28303b), C (0x1affffff), C (0xffc9d1db), C (0xffc9d1db), C (0xffeef1f5), C (0xffa9b3bf),
                     C (0x59c9d1db), C (0xffeef1f5), C (0xff9aa4b1), C (0xffd5dbe3), C (0xff8a94a1), false };
    }
}

juce::Font uiFont (float height, bool bold)
{
    struct Typefaces
    {
        juce::Typeface::Ptr regular = juce::Typeface::createSystemTypefaceFor (BinaryData::InterRegular_otf, BinaryData::InterRegular_otfSize);
        juce::Typeface::Ptr heavy = juce::Typeface::createSystemTypefaceFor (BinaryData::InterBold_otf, BinaryData::InterBold_otfSize);
    };
    // A local static is built on the first call, even if threads race for it; later calls only
    // choose a typeface and set its height.
    static const Typefaces typefaces;

    return juce::Font (bold ? typefaces.heavy : typefaces.regular).withHeight (height);
}

juce::ColourGradient rainbowGradient (juce::Rectangle<float> area, const std::function<juce::Colour (juce::Colour)>& map)
{
    const auto colour = [&] (size_t i) { return map (juce::Colour (rainbowCols[i])); };

    // The ends first, then the inner stops left to right: map sees the colours in that order.
    const auto left = colour (0);
    const auto right = colour (5);
    juce::ColourGradient gradient (left, area.getX(), area.getY(), right, area.getRight(), area.getY(), false);
    // Inner stops at 0.2, 0.4, 0.6 and 0.8 space the six colours evenly between the ends.
    for (size_t i = 1; i < 5; ++i)
        gradient.addColour (0.2 * (double) i, colour (i));
    return gradient;
}

juce::Colour rarityColour (int tier) noexcept
{
    // Tier 7 gets the last colour here, whereas themeFor gives it the N theme.
    static constexpr juce::uint32 colours[] { 0xffc9d1db, 0xff5ea8ff, 0xffffc940, 0xffff6b8a };
    return juce::Colour (colours[clampedTier (tier)]);
}

juce::Colour withOpacity (juce::Colour c, float w) noexcept
{
    // The limits are tested before the conversion so that no value outside 0..255 reaches the
    // cast, where it would wrap. An opacity of 0.4 gives 102.
    const auto alpha = w <= 0.0f ? 0 : (w >= 1.0f ? 255 : juce::roundToInt (w * 255.0f));
    return c.withAlpha ((juce::uint8) alpha);
}

} // namespace pm
