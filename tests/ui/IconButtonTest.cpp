/*
 * Paints the icon buttons and the padlock into small images and reads single pixels to tell their
 * states apart. Lone buttons are painted through paintButton with the hover and press flags passed
 * in, while the window's own buttons go through setState and a snapshot. The colours come from the
 * tier set on the processor's chain, so the button tests set it before painting. Flat areas are
 * mostly compared exactly, strokes and edges by colour distance or alpha limits.
 */
#include "tests/ui/UiDriver.h"

#include "ui/Theme.h"

namespace
{
using pmtest::EditorTest;

/** Paints a lone 48 × 48 button of the given kind in the current theme. */
class IconButtons : public EditorTest
{
protected:
    juce::Image paintButton (IconButton& b, bool over = false, bool down = false)
    {
        juce::Image image (juce::Image::ARGB, 48, 48, true);
        juce::Graphics g (image);
        b.paintButton (g, over, down);
        return image;
    }
};

TEST_F (IconButtons, LockShowsOutlineWhenOffAndFilledAccentWhenOn)
{
    proc().chain.setTier (1);
    const auto theme = pm::themeFor (1);
    IconButton button (IconButton::Kind::lock, proc());
    button.setBounds (0, 0, 48, 48);
    EXPECT_EQ (button.getName(), "lock");

    // Tile, outline ring and padlock body centre (the body spans 16.74..31.26 × 23.12..32.36).
    auto off = paintButton (button);
    // With no isActive callback set the button counts as off. (8, 24) is bare tile, (24, 28) the
    // hollow body, and pixel column 16 crosses the body's left edge at 16.74, so it shows the
    // stroke.
    EXPECT_EQ (off.getPixelAt (8, 24), theme.panel);
    EXPECT_EQ (off.getPixelAt (24, 28), theme.panel);
    EXPECT_LT (pmtest::colourDistance (off.getPixelAt (16, 28), theme.text), 12.0f);

    bool on = true;
    // The callback is asked at paint time: changing the captured flag is enough to change the next
    // picture, with no call to the button.
    button.isActive = [&] { return on; };
    auto active = paintButton (button);
    EXPECT_EQ (active.getPixelAt (24, 28), theme.accent);
    // The tile's edge pixel may be covered only in part, so it gets a loose limit and must also be
    // nearer the accent than when off.
    EXPECT_LT (pmtest::colourDistance (active.getPixelAt (0, 24), theme.accent), 90.0f);
    EXPECT_GT (pmtest::colourDistance (off.getPixelAt (0, 24), theme.accent), pmtest::colourDistance (active.getPixelAt (0, 24), theme.accent));

    on = false;
    EXPECT_EQ (paintButton (button).getPixelAt (24, 28), theme.panel);
}

TEST_F (IconButtons, HoverAndPressBrightenTheTile)
{
    proc().chain.setTier (0);
    IconButton button (IconButton::Kind::save, proc());
    button.setBounds (0, 0, 48, 48);
    EXPECT_EQ (button.getName(), "save");

    // The N panel 0xff28303b brightened by 0.15, then by 0.3 more.
    EXPECT_EQ (paintButton (button).getPixelAt (8, 24), juce::Colour (0xff28303b));
    // Colour::brighter divides the distance to 255 by 1 + amount. Red 0x28 is 40: 255 - 215 / 1.15
    // gives 68 (0x44), and 255 - 187 / 1.3 then gives 111 (0x6f).
    EXPECT_EQ (paintButton (button, true).getPixelAt (8, 24), juce::Colour (0xff444b54));
    EXPECT_EQ (paintButton (button, true, true).getPixelAt (8, 24), juce::Colour (0xff6f747b));
}

TEST_F (IconButtons, TheButtonUnderThePointerPaintsLighterInEveryTheme)
{
    // Through the button's own states, as the pointer sets them, in the window's two buttons.
    for (auto* child : editor->getChildren())
    {
        auto* button = dynamic_cast<IconButton*> (child);
        if (button == nullptr)
            continue;
        for (int tier = 0; tier < 4; ++tier)
        {
            proc().chain.setTier (tier);
            const auto tileIn = [&] (juce::Button::ButtonState state) {
                button->setState (state);
                return pmtest::snapshot (*button).getPixelAt (8, 24);
            };
            const auto resting = tileIn (juce::Button::buttonNormal);
            const auto hovered = tileIn (juce::Button::buttonOver);
            const auto pressed = tileIn (juce::Button::buttonDown);
            button->setState (juce::Button::buttonNormal);

            const auto context = button->getName() + " tier " + juce::String (tier);
            EXPECT_GT (hovered.getPerceivedBrightness(), resting.getPerceivedBrightness() + 0.03f) << context;
            EXPECT_GT (pressed.getPerceivedBrightness(), hovered.getPerceivedBrightness() + 0.03f) << context;
            for (auto c : { hovered, pressed })
            {
                // Hue runs from 0 to 1, so 0.03 is about 11 degrees. Together with the channel
                // checks this demands a lighter shade of the same colour, not another colour that
                // happens to be brighter.
                EXPECT_NEAR (c.getHue(), resting.getHue(), 0.03f) << context << " keeps its hue";
                EXPECT_GE (c.getRed(), resting.getRed()) << context;
                EXPECT_GE (c.getGreen(), resting.getGreen()) << context;
                EXPECT_GE (c.getBlue(), resting.getBlue()) << context;
            }
        }
    }
}

TEST_F (IconButtons, PadlockScalesWithItsArea)
{
    // In a 14 × 14 area the body is 9.24 × 5.88 at (2.38, 6.44): filled when locked, hollow when not.
    const auto draw = [] (bool locked) {
        // The body takes 0.66 of the area's width and 0.42 of its height. By the same factors the
        // 14.52 × 9.24 body in the 48-pixel button belongs to a 22-pixel area.
        juce::Image image (juce::Image::ARGB, 14, 14, true);
        juce::Graphics g (image);
        pm::drawLockIcon (g, { 0.0f, 0.0f, 14.0f, 14.0f }, juce::Colours::white, locked);
        return image;
    };
    EXPECT_EQ (draw (true).getPixelAt (7, 9).getAlpha(), 255);
    EXPECT_EQ (draw (false).getPixelAt (7, 9).getAlpha(), 0);
    // Row 0 covers 0..1 and the stroke starts at 0.91, so about 0.09 of it is covered: an alpha
    // near 23. Row 1 lies wholly within the stroke.
    EXPECT_LT (draw (true).getPixelAt (7, 0).getAlpha(), 40);   // above the shackle (its stroke spans 0.91..2.17)
    EXPECT_GT (draw (true).getPixelAt (7, 1).getAlpha(), 200);
    EXPECT_EQ (draw (true).getPixelAt (7, 13).getAlpha(), 0);   // below the body (bottom at 12.32)

    juce::Image empty (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (empty);
    // An empty area gives the icon no size, and nothing may be drawn for it.
    pm::drawLockIcon (g, {}, juce::Colours::white, true);
    EXPECT_EQ (empty.getPixelAt (0, 0).getAlpha(), 0);
}

} // namespace
