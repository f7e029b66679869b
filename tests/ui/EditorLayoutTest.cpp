#include "tests/ui/UiDriver.h"

#include "ui/Theme.h"

namespace
{
using pmtest::EditorTest;

class EditorLayout : public EditorTest {};

TEST_F (EditorLayout, HasTheFixedWindowSizeAndButtons)
{
    EXPECT_EQ (editor->getWidth(), 760);
    EXPECT_EQ (editor->getHeight(), 500);
    EXPECT_FALSE (editor->isResizable());

    std::map<juce::String, juce::Rectangle<int>> buttons;
    for (auto* child : editor->getChildren())
        if (auto* b = dynamic_cast<IconButton*> (child))
            buttons[b->getName()] = b->getBounds();
    EXPECT_EQ (buttons["lock"], juce::Rectangle<int> (690, 94, 48, 48));
    EXPECT_EQ (buttons["save"], juce::Rectangle<int> (690, 152, 48, 48));
}

TEST_F (EditorLayout, BackgroundFollowsTheLastPullsTier)
{
    // The bottom-left corner lies in a gap between the rays of every tier and beyond every glow.
    for (int tier = -1; tier <= 4; ++tier)
    {
        proc().pull = tier;
        const auto expected = pm::themeFor (tier).background;
        EXPECT_EQ (paint().getPixelAt (0, 499), expected) << "tier " << tier;
    }
    EXPECT_NE (pm::themeFor (1).background, pm::themeFor (0).background);
    EXPECT_EQ (pm::themeFor (4).background, pm::themeFor (0).background);
}

TEST_F (EditorLayout, RaysOnlyAboveTierZero)
{
    // Two points 150 px from the centre, equally lit by the radial glow: one inside the first ray
    // (3.5 degrees), one in the gap after it (the gaps differ by tier).
    const auto at = [] (float degrees) {
        const float a = juce::degreesToRadians (degrees);
        return juce::Point<int> (380 + juce::roundToInt (150.0f * std::sin (a)), 222 - juce::roundToInt (150.0f * std::cos (a)));
    };
    struct Case { int tier; float gapDegrees; bool rays; };
    for (const auto& c : { Case { 0, 14.0f, false }, Case { 1, 14.0f, true }, Case { 2, 11.5f, true }, Case { 3, 19.5f, true } })
    {
        proc().pull = c.tier;
        const auto image = paint();
        const auto ray = at (3.5f), gap = at (c.gapDegrees);
        const float difference = pmtest::colourDistance (image.getPixelAt (ray.x, ray.y), image.getPixelAt (gap.x, gap.y));
        if (c.rays)
            EXPECT_GT (difference, 5.0f) << "tier " << c.tier;
        else
            EXPECT_LT (difference, 1.5f) << "tier " << c.tier;
    }
}

struct CardCase
{
    std::array<int, 4> types;
    std::array<int, 4> expectedY;   // -1: hidden
};

class CardColumn : public EditorTest, public ::testing::WithParamInterface<CardCase> {};

TEST_P (CardColumn, StacksCardsOfFilledSlotsOnly)
{
    const auto& c = GetParam();
    for (int i = 0; i < 4; ++i)
        host.setSlot (i, c.types[(size_t) i]);
    editor->timerCallback();

    std::vector<EffectCard*> cards;
    for (auto* child : editor->getChildren())
        if (auto* card = dynamic_cast<EffectCard*> (child))
            cards.push_back (card);
    ASSERT_EQ (cards.size(), 4u);

    const auto image = paint();
    const auto panel = pm::themeFor (proc().pull).panel;
    for (size_t i = 0; i < 4; ++i)
    {
        const int y = c.expectedY[i];
        EXPECT_EQ (cards[i]->isVisible(), y >= 0) << "card " << i;
        if (y < 0)
            continue;
        EXPECT_EQ (cards[i]->getBounds(), juce::Rectangle<int> (22, y, 200, 64)) << "card " << i;
        // Inside the card body, left of the slider: the panel colour, nudged towards the rarity colour.
        EXPECT_LT (pmtest::colourDistance (image.getPixelAt (24, y + 50), panel), 40.0f) << "card " << i;
    }

    // Below the last visible card the column shows the window's background.
    int bottom = 96;
    for (auto y : c.expectedY)
        bottom = std::max (bottom, y + 72);
    if (bottom < 400)
    {
        EXPECT_GT (pmtest::colourDistance (image.getPixelAt (24, bottom + 50), panel), 4.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (EditorLayout, CardColumn, ::testing::Values (
    CardCase { { 0, 0, 0, 0 }, { -1, -1, -1, -1 } },
    CardCase { { 5, 0, 12, 0 }, { 96, -1, 168, -1 } },
    CardCase { { 0, 0, 0, 19 }, { -1, -1, -1, 96 } },
    CardCase { { 1, 2, 3, 4 }, { 96, 168, 240, 312 } }),
    [] (const ::testing::TestParamInfo<CardCase>& info) { return "case" + std::to_string (info.index); });

TEST_F (EditorLayout, CardColumnFollowsAPullAtTheNextTick)
{
    for (int i = 0; i < 4; ++i)
        host.setSlot (i, 0);
    editor->timerCallback();
    ASSERT_FALSE (editor->getChildren()[0]->isVisible());

    proc().roll();
    editor->timerCallback();
    int visible = 0;
    for (auto* child : editor->getChildren())
        if (dynamic_cast<EffectCard*> (child) != nullptr && child->isVisible())
            ++visible;
    const std::array<int, 4> expected { 2, 3, 4, 4 };
    EXPECT_EQ (visible, expected[(size_t) proc().pull.load()]);
}

TEST_F (EditorLayout, MixArcGrowsClockwiseFromTheTop)
{
    proc().pull = 0;
    const auto accent = pm::themeFor (0).accent;
    // On the ring at 45 degrees and at 270 degrees.
    const juce::Point<int> right (380 + juce::roundToInt (84.5f * 0.7071f), 222 - juce::roundToInt (84.5f * 0.7071f));
    const juce::Point<int> left (380 - 85, 222);

    host.setParam ("mix", 50.0f);
    auto image = paint();
    EXPECT_LT (pmtest::colourDistance (image.getPixelAt (right.x, right.y), accent), 8.0f);
    EXPECT_GT (pmtest::colourDistance (image.getPixelAt (left.x, left.y), accent), 60.0f);

    host.setParam ("mix", 0.0f);
    image = paint();
    EXPECT_GT (pmtest::colourDistance (image.getPixelAt (right.x, right.y), accent), 60.0f);
}

TEST_F (EditorLayout, StarsUnderTheCapsuleCountTheTier)
{
    for (int tier = 0; tier <= 3; ++tier)
    {
        proc().pull = tier;
        const auto image = paint();
        const auto lower = image.getPixelAt (380, 280);   // the capsule's plain lower half
        int stars = 0;
        bool inStar = false;
        for (int x = 320; x < 440; ++x)
        {
            const bool differs = pmtest::colourDistance (image.getPixelAt (x, 249), lower) > 40.0f;
            if (differs && ! inStar)
                ++stars;
            inStar = differs;
        }
        EXPECT_EQ (stars, tier + 1) << "tier " << tier;
    }
}

} // namespace
