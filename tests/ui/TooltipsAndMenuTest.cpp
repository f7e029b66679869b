/*
 * Checks the editor's tooltips and preset menu: their wording, colours, font and placement. Tip
 * texts are read by moving a simulated pointer and asking the editor for its tooltip, while the
 * drawing tests show a tip directly and examine the pixels. Both the tooltip window and the menu
 * are children of the editor here, so they can be painted without a desktop window. Each shown tip
 * is hidden, and each menu dismissed, before the next one.
 */
#include "tests/ui/UiDriver.h"

#include "ui/Theme.h"

#include <map>

namespace
{
using pmtest::EditorTest;

class Tooltips : public EditorTest
{
protected:
    /** The tip the tooltip window would show with the pointer resting at p over the window. */
    juce::String tipAt (juce::Point<float> p)
    {
        // getTooltip() takes no position, so the editor has to learn from this move where the
        // pointer is.
        editor->mouseMove (pmtest::mouseAt (*editor, p, {}));
        auto* client = dynamic_cast<juce::TooltipClient*> (editor.get());
        return client != nullptr ? client->getTooltip() : "(no tooltips)";
    }

    // The tooltip window is looked up among the editor's direct children; throwing when it is
    // missing spares the callers a null check.
    juce::TooltipWindow& tooltipWindow()
    {
        for (auto* child : editor->getChildren())
            if (auto* w = dynamic_cast<juce::TooltipWindow*> (child))
                return *w;
        throw std::runtime_error ("no tooltip window");
    }
};

TEST_F (Tooltips, TheMachineSaysWhatEachPartDoes)
{
    struct Case { juce::Point<float> at; float mixPercent; bool locked; const char* tip; };
    // The machine's centre is (380, 222). The points at distances 75, 90 and 104.5 from it fall on
    // the capsule, on the mix ring and outside both. Locking changes "Pull" to "Locked" but leaves
    // "Bypass" as it is.
    const Case cases[] = {
        { { 380.0f, 415.0f }, 50.0f, false, "Pull" },
        { { 400.0f, 440.0f }, 50.0f, true, "Locked" },
        { { 380.0f, 222.0f }, 50.0f, false, "Bypass" },
        { { 455.0f, 222.0f }, 50.0f, true, "Bypass" },      // the capsule's edge
        { { 470.0f, 222.0f }, 37.0f, false, "Mix 37%" },
        { { 380.0f, 130.0f }, 0.0f, false, "Mix 0%" },
        { { 290.0f, 222.0f }, 100.0f, false, "Mix 100%" },
        { { 380.0f, 222.0f - 104.5f }, 50.0f, false, "" },  // just beyond the ring
        { { 600.0f, 400.0f }, 50.0f, false, "" },
        { { 120.0f, 30.0f }, 50.0f, false, "" },            // the header
    };
    for (const auto& c : cases)
    {
        // Both settings are written for every case, since the same editor is used throughout and
        // would keep the previous case's values.
        host.setParam ("mix", c.mixPercent);
        proc().chain.setGlobalLock (c.locked);
        EXPECT_EQ (tipAt (c.at), c.tip) << c.at.toString();
    }
}

TEST_F (Tooltips, TheMixTipFollowsTheMixWhileThePointerRests)
{
    const juce::Point<float> ring { 380.0f + 90.0f, 222.0f };
    host.setParam ("mix", 20.0f);
    EXPECT_EQ (tipAt (ring), "Mix 20%");

    wheel (ring, 0.5f);   // +5 %
    // Asks the editor directly, because tipAt would send another mouse move and hide a tip that
    // had gone stale.
    EXPECT_EQ (dynamic_cast<juce::TooltipClient&> (*editor).getTooltip(), "Mix 25%");

    host.setParam ("mix", 66.6f);   // from the host
    EXPECT_EQ (dynamic_cast<juce::TooltipClient&> (*editor).getTooltip(), "Mix 67%");

    // A drag moves the pointer too: released at 6 o'clock, the tip there is the new mix.
    down (ring);
    // 6 o'clock is half a turn from the top, hence 50%. The drag sets the mix by the pointer's
    // position: a quarter turn added to 67% would end near 92%.
    drag ({ 380.0f, 222.0f + 90.0f });
    up ({ 380.0f, 222.0f + 90.0f });
    EXPECT_EQ (dynamic_cast<juce::TooltipClient&> (*editor).getTooltip(), "Mix 50%");
}

TEST_F (Tooltips, AreDrawnInTheThemeOfTheLastPull)
{
    auto& tips = tooltipWindow();
    for (int tier = 0; tier < 4; ++tier)
    {
        proc().chain.setTier (tier);
        // The new tier reaches the tooltip's colours on the editor's tick, so this comes before
        // the tip is shown.
        editor->timerCallback();
        const auto theme = pm::themeFor (tier);

        // displayTip expects a screen position, so the point on the ring is converted from the
        // editor's coordinates.
        tips.displayTip (editor->localPointToGlobal (juce::Point<int> (470, 222)), "Mix 50%");
        ASSERT_TRUE (tips.isVisible());
        ASSERT_TRUE (editor->getLocalBounds().contains (tips.getBounds()));
        const auto image = pmtest::snapshot (tips);

        // Mostly the panel colour, with text in the theme's text colour on it.
        std::map<juce::uint32, int> counts;
        // Smoothed glyph edges blend into the panel, so the test looks for the closest pixel and
        // not an exact match. The start value is far above the limit of 30, so a tip without text
        // fails.
        float nearestToText = 1000.0f;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                ++counts[c.getARGB()];
                nearestToText = std::min (nearestToText, pmtest::colourDistance (c, theme.text));
            }
        const auto commonest = std::max_element (counts.begin(), counts.end(), [] (auto& a, auto& b) { return a.second < b.second; });
        EXPECT_EQ (juce::Colour (commonest->first), theme.panel) << "tier " << tier;
        EXPECT_LT (nearestToText, 30.0f) << "tier " << tier;
        tips.hideTip();
    }
}

TEST_F (Tooltips, CornersShowTheWindowBehindTheTip)
{
    auto& tips = tooltipWindow();
    for (int tier : { 0, 3 })
    {
        proc().chain.setTier (tier);
        editor->timerCallback();
        // Painted before the tip appears, as the reference for what should show through at its
        // corners.
        const auto behind = paint();
        tips.displayTip (editor->localPointToGlobal (juce::Point<int> (470, 222)), "Mix 50%");
        const auto withTip = paint();
        const auto r = tips.getBounds();
        // A rectangle's right and bottom edges lie one past its last pixel, hence the offsets of
        // 1.
        for (const auto& corner : { r.getTopLeft(), r.getTopRight() - juce::Point<int> (1, 0),
                                    r.getBottomLeft() - juce::Point<int> (0, 1), r.getBottomRight() - juce::Point<int> (1, 1) })
            EXPECT_EQ (withTip.getPixelAt (corner.x, corner.y), behind.getPixelAt (corner.x, corner.y)) << "tier " << tier << " at " << corner.toString();
        // Shows that the tip really is in the picture; without it the corner checks would also
        // pass if no tip had been drawn.
        EXPECT_EQ (withTip.getPixelAt (r.getX() + 4, r.getCentreY()), pm::themeFor (tier).panel) << "tier " << tier;
        tips.hideTip();
    }
}

TEST_F (Tooltips, AreWrittenInTheWindowsInter)
{
    // Inter is narrower than the system's sans serif: "Mix 100%" is 52 pixels wide at the tips'
    // size against about 61.
    auto& tips = tooltipWindow();
    const juce::String text ("Mix 100%");
    tips.displayTip (editor->localPointToGlobal (juce::Point<int> (470, 222)), text);
    const auto image = pmtest::snapshot (tips);
    const auto textColour = pm::themeFor (proc().chain.tier()).text;

    // Finds the leftmost and rightmost text pixels, leaving out a 2-pixel margin so that an
    // outline there isn't taken for ink. Columns 10 to 61, for example, give a width of 52. With
    // no text found the width comes out negative and the check fails.
    int left = image.getWidth(), right = -1;
    for (int y = 2; y < image.getHeight() - 2; ++y)
        for (int x = 2; x < image.getWidth() - 2; ++x)
            if (pmtest::colourDistance (image.getPixelAt (x, y), textColour) < 60.0f)
                left = std::min (left, x), right = std::max (right, x);
    const float inked = (float) (right - left + 1);
    EXPECT_NEAR (inked, pm::uiFont (13.0f, true).getStringWidthFloat (text), 4.0f);
    // The system font's width of about 61 less 4 gives a limit near 57, which Inter's 52 stays
    // under.
    EXPECT_LT (inked, juce::Font (13.0f, juce::Font::bold).getStringWidthFloat (text) - 4.0f);
    tips.hideTip();
}

TEST_F (Tooltips, LeaveTheTierStarsInView)
{
    // The stars under the label: the widest row, that of SSR, shaking.
    const juce::Rectangle<int> stars (346, 242, 68, 14);
    auto& tips = tooltipWindow();
    // Tries 16 rows by 17 columns, 272 pointer positions around the centre. The shorter text is
    // used left of x = 380 and the longer one from there on, so two tip widths are covered.
    for (int y = 150; y <= 300; y += 10)
        for (int x = 300; x <= 460; x += 10)
        {
            tips.displayTip (editor->localPointToGlobal (juce::Point<int> (x, y)), x < 380 ? "Bypass" : "Mix 100%");
            EXPECT_FALSE (tips.getBounds().intersects (stars)) << "pointer at " << x << ", " << y << ": " << tips.getBounds().toString();
            EXPECT_TRUE (editor->getLocalBounds().contains (tips.getBounds()));
            tips.hideTip();
        }
}

class PresetMenuLook : public EditorTest
{
protected:
    // A menu lays itself out on the display it opens on; headless there is none, so the tests
    // lend it one.
    void SetUp() override
    {
        // The base class sets up the editor first; the display is added afterwards and stays
        // listed until TearDown.
        EditorTest::SetUp();
        juce::Displays::Display screen;
        screen.totalArea = screen.userArea = { 0, 0, 1920, 1080 };
        screen.isMain = true;
        displays().displays.add (screen);
    }

    // The desktop object outlives the test, so the lent display must be taken off again or later
    // tests would see it. It was added last, so removing the last one is right.
    void TearDown() override { displays().displays.removeLast(); }

    // JUCE hands out the displays as const; the cast is what lets the tests edit the list.
    static juce::Displays& displays() { return const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()); }

    /** Shows the preset button's menu inside the window (a desktop window needs a display) and
        paints it. */
    juce::Image paintMenu()
    {
        // With a parent component the menu opens as a child of the editor, where the loop below
        // finds it by the name "menu".
        editor->presetMenu().showMenuAsync (juce::PopupMenu::Options().withParentComponent (editor.get()));
        juce::Component* window = nullptr;
        for (auto* child : editor->getChildren())
            if (child->getName() == "menu")
                window = child;
        // An invalid image tells the caller that no menu appeared.
        if (window == nullptr)
            return {};
        // The snapshot has to be taken before the menu is dismissed, since its window goes away
        // after that.
        auto image = pmtest::snapshot (*window);
        juce::PopupMenu::dismissAllActiveMenus();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);   // lets the menu go
        return image;
    }
};

TEST_F (PresetMenuLook, OffersSaveAndLoad)
{
    const auto menu = editor->presetMenu();
    std::vector<std::pair<int, juce::String>> items;
    // next() must be called before the first getItem(), which is why it serves as the loop
    // condition.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.emplace_back (it.getItem().itemID, it.getItem().text);
    // Built from its code point, so the comparison doesn't depend on the encoding of the source
    // file.
    const auto ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);
    EXPECT_EQ (items, (std::vector<std::pair<int, juce::String>> { { 1, "Save Preset" + ellipsis }, { 2, "Load Preset" + ellipsis } }));
}

TEST_F (PresetMenuLook, IsDrawnInTheThemeOfTheLastPull)
{
    for (int tier = 0; tier < 4; ++tier)
    {
        proc().chain.setTier (tier);
        const auto theme = pm::themeFor (tier);
        // No timer tick is needed here, unlike for the tooltips: the menu is requested anew for
        // each tier and must already have its colours.
        const auto image = paintMenu();
        ASSERT_TRUE (image.isValid()) << "tier " << tier;

        int panel = 0, text = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                panel += c == theme.panel ? 1 : 0;
                text += pmtest::colourDistance (c, theme.text) < 12.0f ? 1 : 0;
            }
        const int area = image.getWidth() * image.getHeight();
        // Panel pixels must match exactly and fill more than three quarters of the menu: over 7500
        // in an area of 10000. Text pixels may differ slightly, because of smoothing.
        EXPECT_GT (panel, area * 3 / 4) << "tier " << tier;
        EXPECT_GT (text, 20) << "tier " << tier << ": the item texts";
    }
    // A menu window left behind by one of the four rounds would raise the editor's child count
    // above 7.
    EXPECT_EQ (editor->getNumChildComponents(), 7) << "every menu went away";
}

} // namespace
