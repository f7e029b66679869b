#include "tests/ui/UiDriver.h"

#include "BinaryData.h"
#include "ui/Theme.h"

#include <set>

namespace
{

TEST (Theme, OutOfRangeTiersFallBackToN)
{
    const auto n = pm::themeFor (0);
    for (int tier : { -1, 4, 1000 })
    {
        const auto t = pm::themeFor (tier);
        EXPECT_EQ (t.background, n.background);
        EXPECT_EQ (t.panel, n.panel);
        EXPECT_FALSE (t.rainbow);
    }
    EXPECT_TRUE (pm::themeFor (3).rainbow);
    EXPECT_EQ (pm::themeFor (3).capsuleLight, juce::Colours::white);

    std::set<juce::uint32> backgrounds;
    for (int tier = 0; tier < 4; ++tier)
        backgrounds.insert (pm::themeFor (tier).background.getARGB());
    EXPECT_EQ (backgrounds.size(), 4u);
}

TEST (Theme, RainbowGradientRunsLeftToRightThroughSixStops)
{
    std::vector<juce::uint32> seen;
    const auto g = pm::rainbowGradient ({ 10.0f, 20.0f, 100.0f, 50.0f }, [&] (juce::Colour c) {
        seen.push_back (c.getARGB());
        return c.withAlpha (0.5f);
    });
    EXPECT_EQ (seen, (std::vector<juce::uint32> { pm::rainbowCols[0], pm::rainbowCols[5], pm::rainbowCols[1],
                                                   pm::rainbowCols[2], pm::rainbowCols[3], pm::rainbowCols[4] }));
    EXPECT_FALSE (g.isRadial);
    EXPECT_EQ (g.point1, juce::Point<float> (10.0f, 20.0f));
    EXPECT_EQ (g.point2, juce::Point<float> (110.0f, 20.0f));
    ASSERT_EQ (g.getNumColours(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR (g.getColourPosition (i), 0.2 * i, 1e-9);
        EXPECT_EQ (g.getColour (i), juce::Colour (pm::rainbowCols[(size_t) i]).withAlpha (0.5f));
    }

    const auto flat = pm::rainbowGradient ({ 5.0f, 5.0f, 0.0f, 10.0f }, [] (juce::Colour c) { return c; });
    EXPECT_EQ (flat.point1, flat.point2);
    EXPECT_EQ (flat.getNumColours(), 6);
}

TEST (Theme, OpacityBecomesARoundedAlphaByte)
{
    struct Case { float w; int alpha; };
    for (const auto& c : { Case { 0.495f, 126 }, Case { 0.4f, 0x66 }, Case { -0.2f, 0 }, Case { 1.3f, 255 }, Case { 0.0f, 0 } })
    {
        const auto colour = pm::withOpacity (juce::Colour (0xff123456), c.w);
        EXPECT_EQ (colour.getAlpha(), c.alpha) << c.w;
        EXPECT_EQ (colour.withAlpha ((juce::uint8) 255), juce::Colour (0xff123456));
    }
}

TEST (Fonts, AreTheEmbeddedInterFaces)
{
    int size = -1;
    EXPECT_NE (BinaryData::getNamedResource ("InterBold_otf", size), nullptr);
    EXPECT_EQ (size, BinaryData::InterBold_otfSize);
    EXPECT_EQ (BinaryData::getNamedResource ("Inter-Bold.otf", size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("InterRegular_otf"), "Inter-Regular.otf");
    EXPECT_STREQ (BinaryData::namedResourceList[0], "InterRegular_otf");
    EXPECT_STREQ (BinaryData::namedResourceList[1], "InterBold_otf");

    const auto regular = pm::uiFont (12.0f, false);
    const auto bold = pm::uiFont (48.0f, true);
    EXPECT_EQ (regular.getTypefaceName(), "Inter");
    EXPECT_EQ (bold.getTypefaceName(), "Inter");
    EXPECT_EQ (regular.getTypefaceStyle(), "Regular");
    EXPECT_EQ (bold.getTypefaceStyle(), "Bold");
    EXPECT_FLOAT_EQ (bold.getHeight(), 48.0f);
    EXPECT_GT (bold.getStringWidthFloat ("SSR"), regular.getStringWidthFloat ("SSR") * 4.0f);

    // Created once: every call hands out the same typeface objects.
    EXPECT_EQ (pm::uiFont (20.0f, true).getTypefacePtr().get(), bold.getTypefacePtr().get());
    EXPECT_EQ (pm::uiFont (10.0f, false).getTypefacePtr().get(), regular.getTypefacePtr().get());
    EXPECT_NE (regular.getTypefacePtr().get(), bold.getTypefacePtr().get());
}

} // namespace
