/*
 * Checks where the editor puts things and what it paints: window size, effect cards, buttons,
 * rays, mix arc and stars. A test sets the tier, slots or mix, calls timerCallback where the cards
 * must catch up with the slots, then looks at component bounds or at pixels of a painted image.
 * Expected colours come from pm::themeFor, so a new palette needs no change to them, while the
 * coordinates and colour tolerances are fixed here.
 */
#include "tests/ui/UiDriver.h"

#include "ui/Theme.h"

namespace
{
using pmtest::EditorTest;

class EditorLayout : public EditorTest {};

TEST_F (EditorLayout, HasAFixedWindowSize)
{
    EXPECT_EQ (editor->getWidth(), 760);
    EXPECT_EQ (editor->getHeight(), 500);
    EXPECT_FALSE (editor->isResizable());
}

/** Every slot filled, so that all four cards and both buttons show. */
class FullWindow : public EditorTest
{
protected:
    // The base SetUp must come first, as the editor and host are used right after it. Slot type 0
    // means empty, so the types 1, 6, 11 and 16 fill all four, and the tick makes the cards show
    // them.
    void SetUp() override
    {
        EditorTest::SetUp();
        for (int i = 0; i < 4; ++i)
            host.setSlot (i, 1 + 5 * i);
        editor->timerCallback();
        editor->setVisible (true);   // as a host shows it: only shown components are hit
    }

    std::vector<juce::Component*> shownChildren()
    {
        std::vector<juce::Component*> shown;
        for (auto* child : editor->getChildren())
            if (child->isVisible())
                shown.push_back (child);
        return shown;
    }

    /** The window as it paints itself, without any of its children. */
    juce::Image paintWithoutChildren()
    {
        // The list is taken before anything is hidden, because it is built from visibility.
        // Children that were already hidden are not in it and so stay hidden afterwards.
        const auto shown = shownChildren();
        for (auto* child : shown)
            child->setVisible (false);
        auto image = paint();
        for (auto* child : shown)
            child->setVisible (true);
        return image;
    }
};

TEST_F (FullWindow, ChildrenStayInsideTheWindowApartAndClearOfTheMachine)
{
    const auto shown = shownChildren();
    ASSERT_EQ (shown.size(), 6u);   // four cards, two buttons

    for (size_t i = 0; i < shown.size(); ++i)
    {
        EXPECT_TRUE (editor->getLocalBounds().contains (shown[i]->getBounds())) << shown[i]->getName();
        for (size_t k = i + 1; k < shown.size(); ++k)
            EXPECT_FALSE (shown[i]->getBounds().intersects (shown[k]->getBounds())) << i << " and " << k;
    }

    // Every point of the machine's hit areas reaches the window's own mouse handling.
    for (float degrees = 0.0f; degrees < 360.0f; degrees += 5.0f)
    {
        const float a = juce::degreesToRadians (degrees);
        for (auto [centre, radius] : { std::pair { juce::Point<float> (380.0f, 222.0f), 104.0f },
                                       std::pair { juce::Point<float> (380.0f, 415.0f), 37.0f } })
            for (float r = 0.0f; r <= radius; r += radius / 4.0f)
            {
                const auto p = (centre + juce::Point<float> (r * std::sin (a), -r * std::cos (a))).toInt();
                EXPECT_EQ (editor->getComponentAt (p), editor.get()) << p.toString();
            }
    }
}

// Paints the window with and without its children; a pixel that differs was painted by a child.
// Each such pixel is then hit-tested, and the counts per child show whether painting and hit areas
// agree. The tier is fixed first so that both images share a theme.
TEST_F (FullWindow, ChildrenAreHitWhereTheyPaint)
{
    proc().chain.setTier (2);
    const auto bare = paintWithoutChildren();
    const auto full = paint();

    std::map<juce::Component*, int> paintedPixels;
    int missed = 0;
    for (int y = 0; y < full.getHeight(); ++y)
        for (int x = 0; x < full.getWidth(); ++x)
        {
            if (full.getPixelAt (x, y) == bare.getPixelAt (x, y))
                continue;
            auto* hit = editor->getComponentAt (x, y);
            // Climbs from a nested part, such as a control inside a card, to the editor's direct
            // child. If the editor itself was hit, the climb runs past it and ends at null, which
            // counts as missed.
            while (hit != nullptr && hit->getParentComponent() != editor.get())
                hit = hit->getParentComponent();
            if (hit == nullptr)
                ++missed;
            else
                ++paintedPixels[hit];
        }

    EXPECT_EQ (missed, 0) << "pixels painted by a child but hit by the window itself";
    for (auto* child : shownChildren())
    {
        // Each shows itself over most of its area, and is the one hit at its centre.
        const auto area = child->getWidth() * child->getHeight();
        EXPECT_GT (paintedPixels[child], area / 2) << child->getName();
        EXPECT_EQ (editor->getComponentAt (child->getBounds().getCentre()) == child
                       || child->isParentOf (editor->getComponentAt (child->getBounds().getCentre())), true) << child->getName();
    }
}

TEST_F (EditorLayout, BackgroundFollowsTheLastPullsTier)
{
    // The bottom-left corner lies in a gap between the rays of every tier and beyond every glow.
    for (int tier = -1; tier <= 4; ++tier)
    {
        proc().chain.setTier (tier);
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
        // Clock angle to pixel: 3.5 degrees gives (389, 72).
        const float a = juce::degreesToRadians (degrees);
        return juce::Point<int> (380 + juce::roundToInt (150.0f * std::sin (a)), 222 - juce::roundToInt (150.0f * std::cos (a)));
    };
    struct Case { int tier; float gapDegrees; bool rays; };
    for (const auto& c : { Case { 0, 14.0f, false }, Case { 1, 14.0f, true }, Case { 2, 11.5f, true }, Case { 3, 19.5f, true } })
    {
        proc().chain.setTier (c.tier);
        const auto image = paint();
        const auto ray = at (3.5f), gap = at (c.gapDegrees);
        // Both points are equally far from the centre, so the glow cancels out and what remains is
        // the ray, or rounding where there is none.
        const float difference = pmtest::colourDistance (image.getPixelAt (ray.x, ray.y), image.getPixelAt (gap.x, gap.y));
        if (c.rays)
            EXPECT_GT (difference, 5.0f) << "tier " << c.tier;
        else
            EXPECT_LT (difference, 1.5f) << "tier " << c.tier;
    }
}

// One arrangement of slots: the effect type in each, 0 for empty, and the top edge expected for
// its card.
struct CardCase
{
    std::array<int, 4> types;
    std::array<int, 4> expectedY;   // -1: hidden
};

class CardColumn : public EditorTest, public ::testing::WithParamInterface<CardCase> {};

// Visible cards close ranks from y = 96 in steps of 72, a 64 px card and an 8 px gap. With slots 0
// and 2 filled, the second card sits at 168 and leaves no hole for slot 1.
TEST_P (CardColumn, StacksCardsOfFilledSlotsOnly)
{
    const auto& c = GetParam();
    for (int i = 0; i < 4; ++i)
        host.setSlot (i, c.types[(size_t) i]);
    editor->timerCallback();

    // Relies on the editor holding its cards in slot order, so that cards[i] belongs to slot i.
    // Hidden cards stay children, hence four in every case.
    std::vector<EffectCard*> cards;
    for (auto* child : editor->getChildren())
        if (auto* card = dynamic_cast<EffectCard*> (child))
            cards.push_back (card);
    ASSERT_EQ (cards.size(), 4u);

    const auto image = paint();
    const auto panel = pm::themeFor (proc().chain.tier()).panel;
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
    // A hidden card gives -1 + 72 = 71, below the starting 96, so it does not count. Cards at 96
    // and 168 give 240, and the sample is taken at y = 290.
    for (auto y : c.expectedY)
        bottom = std::max (bottom, y + 72);
    if (bottom < 400)
    {
        EXPECT_GT (pmtest::colourDistance (image.getPixelAt (24, bottom + 50), panel), 4.0f);
    }
}

// The last argument names the cases case0, case1 and so on, as test names may hold only letters,
// digits and underscores.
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
    // The cards take up the pull's result at the tick, not in roll itself.
    editor->timerCallback();
    int visible = 0;
    for (auto* child : editor->getChildren())
        if (dynamic_cast<EffectCard*> (child) != nullptr && child->isVisible())
            ++visible;
    // The number of filled slots for tiers 0 to 3. The tier is read after the pull, since the test
    // does not choose it.
    const std::array<int, 4> expected { 2, 3, 4, 4 };
    EXPECT_EQ (visible, expected[(size_t) proc().chain.tier()]);
}

TEST_F (EditorLayout, MixArcGrowsClockwiseFromTheTop)
{
    proc().chain.setTier (0);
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
        proc().chain.setTier (tier);
        const auto image = paint();
        const auto lower = image.getPixelAt (380, 280);   // the capsule's plain lower half
        int stars = 0;
        bool inStar = false;
        // Scans one row across the stars and counts the runs of pixels that differ from the plain
        // capsule. inStar makes neighbouring pixels count as one star, so tier 2 must give three
        // runs.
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
