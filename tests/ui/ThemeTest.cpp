/*
 * Checks the colours and fonts the window is painted with. The theme tests compare the values
 * returned for each tier, the rainbow gradient and the opacity helper; the font tests compare
 * typefaces and widths. The last test ties the two together by painting the title separately and
 * matching it pixel for pixel with the header of the real editor.
 */
#include "tests/ui/UiDriver.h"

#include "ui/Theme.h"

#include <set>

namespace
{

TEST (Theme, OutOfRangeTiersFallBackToN)
{
    const auto n = pm::themeFor (0);
    // Valid tiers are 0 to 3, so -1 and 4 are the nearest values outside on either side.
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
    // A set drops duplicates, so a size of 4 means that no two tiers share a background.
    EXPECT_EQ (backgrounds.size(), 4u);
}

TEST (Theme, RainbowGradientRunsLeftToRightThroughSixStops)
{
    const auto g = pm::rainbowGradient ({ 10.0f, 20.0f, 100.0f, 50.0f }, [] (juce::Colour c) { return c.withAlpha (0.5f); });
    EXPECT_FALSE (g.isRadial);
    EXPECT_EQ (g.point1, juce::Point<float> (10.0f, 20.0f));
    // x is 10 + 100 and y stays at the top edge, so the gradient is purely horizontal.
    EXPECT_EQ (g.point2, juce::Point<float> (110.0f, 20.0f));
    ASSERT_EQ (g.getNumColours(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR (g.getColourPosition (i), 0.2 * i, 1e-9);
        EXPECT_EQ (g.getColour (i), juce::Colour (pm::rainbowCols[(size_t) i]).withAlpha (0.5f));
    }

    // A rectangle of zero width puts both end points at (5, 5); the six stops must still be there.
    const auto flat = pm::rainbowGradient ({ 5.0f, 5.0f, 0.0f, 10.0f }, [] (juce::Colour c) { return c; });
    EXPECT_EQ (flat.point1, flat.point2);
    EXPECT_EQ (flat.getNumColours(), 6);
}

TEST (Theme, OpacityBecomesARoundedAlphaByte)
{
    struct Case { float w; int alpha; };
    // 0.495 * 255 is 126.2, giving 126, and 0.4 * 255 is 102, or 0x66. Values outside 0 to 1 are
    // clamped.
    for (const auto& c : { Case { 0.495f, 126 }, Case { 0.4f, 0x66 }, Case { -0.2f, 0 }, Case { 1.3f, 255 }, Case { 0.0f, 0 } })
    {
        const auto colour = pm::withOpacity (juce::Colour (0xff123456), c.w);
        EXPECT_EQ (colour.getAlpha(), c.alpha) << c.w;
        // With full alpha restored the original colour must return, so red, green and blue were
        // left alone.
        EXPECT_EQ (colour.withAlpha ((juce::uint8) 255), juce::Colour (0xff123456));
    }
}

TEST (Fonts, AreTheEmbeddedInterFaces)
{
    const auto regular = pm::uiFont (12.0f, false);
    const auto bold = pm::uiFont (48.0f, true);
    EXPECT_EQ (regular.getTypefaceName(), "Inter");
    EXPECT_EQ (bold.getTypefaceName(), "Inter");
    EXPECT_EQ (regular.getTypefaceStyle(), "Regular");
    EXPECT_EQ (bold.getTypefaceStyle(), "Bold");
    EXPECT_FLOAT_EQ (bold.getHeight(), 48.0f);
    // The size alone accounts for a factor of 4 (48 / 12); anything beyond that comes from the
    // wider bold letters.
    EXPECT_GT (bold.getStringWidthFloat ("SSR"), regular.getStringWidthFloat ("SSR") * 4.0f);

    // Created once: every call hands out the same typeface objects.
    EXPECT_EQ (pm::uiFont (20.0f, true).getTypefacePtr().get(), bold.getTypefacePtr().get());
    // The sizes differ from those above on purpose: the height belongs to the font, while the
    // typeface object is shared.
    EXPECT_EQ (pm::uiFont (10.0f, false).getTypefacePtr().get(), regular.getTypefacePtr().get());
    EXPECT_NE (regular.getTypefacePtr().get(), bold.getTypefacePtr().get());
}

/** The window's title as the header paints it, over a plain background, in the given font. */
juce::Image titleIn (const juce::Font& font, juce::Colour background, juce::Colour text, int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.setColour (text);
    g.setFont (font);
    g.drawText ("Pelmora", juce::Rectangle<float> (22.0f, 0.0f, 400.0f, 56.0f), juce::Justification::centredLeft, true);
    return image;
}

// Counts exact mismatches, with no tolerance. The area is read at the same coordinates in both
// images, so they must share an origin.
int pixelsThatDiffer (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}

class FontsInUse : public pmtest::EditorTest {};

TEST_F (FontsInUse, TheTitleIsPaintedInTheEmbeddedBoldFace)
{
    // Left of x = 200 the N theme's header is plain background apart from the title.
    proc().chain.setTier (0);
    const auto theme = pm::themeFor (0);
    const juce::Rectangle<int> header (0, 0, 200, 56);
    const auto window = paint();

    const auto inter = titleIn (pm::uiFont (20.0f, true), theme.background, theme.text, header.getWidth(), header.getHeight());
    const auto plain = titleIn (juce::Font (20.0f, juce::Font::bold), theme.background, theme.text, header.getWidth(), header.getHeight());
    // Transparent text leaves only the background, a baseline for counting the pixels the glyphs
    // cover.
    const auto empty = titleIn (pm::uiFont (20.0f, true), theme.background, juce::Colours::transparentBlack, header.getWidth(), header.getHeight());

    EXPECT_GT (pixelsThatDiffer (inter, empty, header), 200) << "the embedded face draws glyphs";
    EXPECT_GT (pixelsThatDiffer (inter, plain, header), 50) << "and they are not the system's sans-serif";
    // An exact match means something only because the two checks before it show that a missing
    // title or another font would differ.
    EXPECT_EQ (pixelsThatDiffer (window, inter, header), 0);
}

} // namespace
