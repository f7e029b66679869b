// What the window repaints on its ticks, seen as a window's peer sees it: nothing while it shows
// the same picture, only the parts that change otherwise; and a window put together from those
// repaints shows what painting it whole shows.

#include "tests/ui/RepaintingPeer.h"
#include "tests/ui/UiDriver.h"

#include "ui/CardState.h"

namespace
{
using pmtest::EditorTest;
using pmtest::RepaintingPeer;

constexpr double tickMs = 1000.0 / 30.0;

/** The first pixel at which two images differ, as text, or empty when they are the same. */
std::string firstDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return "sizes differ";
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return "(" + std::to_string (x) + ", " + std::to_string (y) + "): " + a.getPixelAt (x, y).toString().toStdString()
                       + " against " + b.getPixelAt (x, y).toString().toStdString();
    return {};
}

/** An editor with four cards, shown through a peer. */
class Repaints : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        const int types[] { 1, 6, 12, 19 };
        for (int i = 0; i < 4; ++i)
            host.setSlot (i, types[i]);
        proc().chain.setTier (0);
        editor->timerCallback();
    }

    // The clock moves before the callback, so the editor works with the new time. Changes a test
    // makes to nowMs beforehand come on top of this step.
    void tick()
    {
        nowMs += tickMs;
        editor->timerCallback();
    }

    void feedNoise (juce::int64 seed)
    {
        // A given seed yields the same samples each time, between -0.3 and 0.3, so a failing frame
        // can be reproduced.
        juce::Random noise (seed);
        auto block = pmtest::makeBuffer (2, 512, [&] (int, int) { return 0.6f * (noise.nextFloat() - 0.5f); });
        for (int i = 0; i < 3; ++i)
            host.process (block);
    }

    // The reference picture: the whole editor painted in one go at the given scale, whatever areas
    // were marked for repainting.
    juce::Image wholePaint (float scale) { return editor->createComponentSnapshot (editor->getLocalBounds(), true, scale); }
};

TEST_F (Repaints, AWindowAtRestPaintsNothingWhileTimePasses)
{
    for (int tier : { 0, 1 })
    {
        proc().chain.setTier (tier);
        editor->timerCallback();
        // A new peer starts with the whole window to paint. Taking that paint first leaves nothing
        // pending, so whatever turns up later was asked for by a tick.
        RepaintingPeer peer (*editor, 1.0f);
        ASSERT_TRUE (peer.paintPending());   // the window opening

        for (int i = 0; i < 90; ++i)
        {
            // Silence playing changes nothing either.
            auto silence = pmtest::makeBuffer (2, 512, [] (int, int) { return 0.0f; });
            host.process (silence);
            tick();
            EXPECT_FALSE (peer.paintPending()) << "tier " << tier << ", tick " << i;
        }
        // The one paint is the opening; the 90 ticks, three seconds of window time, added none.
        EXPECT_EQ (peer.paints, 1) << "tier " << tier;
    }
}

TEST_F (Repaints, ThePlayingAnalyserRepaintsItsRingAlone)
{
    RepaintingPeer peer (*editor, 1.0f);
    peer.paintPending();

    // A square of half-width 147 around the centre (380, 222): x from 233 to 527, y from 75 to
    // 369.
    const juce::Rectangle<int> ringBounds (380 - 147, 222 - 147, 294, 294);
    const juce::Rectangle<int> capsuleMiddle (380 - 50, 222 - 50, 100, 100);
    // Areas outside the ring's square that playing audio must leave alone. The second holds (120,
    // 110), a point over a card, and the last holds (380, 415), where the pull knob is pressed.
    const juce::Rectangle<int> elsewhere[] { { 0, 0, 760, 60 }, { 22, 96, 200, 280 }, { 690, 94, 48, 106 }, { 343, 378, 74, 78 } };

    for (int i = 0; i < 20; ++i)
    {
        feedNoise (i);
        tick();
        ASSERT_TRUE (peer.paintPending()) << "tick " << i;
        const auto& area = peer.lastPainted();
        // The bounding box shows that nothing outside the square was painted. The capsule has to
        // be checked against the region itself, since the box of a ring includes its middle.
        EXPECT_TRUE (ringBounds.contains (area.getBounds())) << area.getBounds().toString();
        EXPECT_FALSE (area.intersects (capsuleMiddle)) << "tick " << i;
        for (const auto& r : elsewhere)
            EXPECT_FALSE (area.intersects (r)) << r.toString();
        // The checks above catch painting too much; this one catches too little, as a missed area
        // would still show the previous frame.
        ASSERT_EQ (firstDifference (peer.shown(), wholePaint (1.0f)), "") << "tick " << i;
    }
}

/** One step of a user's session: something changes, then a tick. */
struct Step
{
    const char* what;
    std::function<void()> change;
    bool paintedAtOnce = false;   // the peer paints what the change asked for before the next tick
};

class RepaintsAtScale : public Repaints, public ::testing::WithParamInterface<float>
{
protected:
    void click (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        c.mouseDown (pmtest::mouseAt (c, p, mods));
        c.mouseUp (pmtest::mouseAt (c, p, mods));
    }

    // Throws when the name is missing, as there is no component to refer to; GoogleTest reports
    // the exception as a failure of the test.
    juce::Component& child (const char* name)
    {
        for (auto* c : editor->getChildren())
            if (c->getName() == name)
                return *c;
        throw std::runtime_error ("no such child");
    }

    juce::TooltipWindow& tips()
    {
        for (auto* c : editor->getChildren())
            if (auto* w = dynamic_cast<juce::TooltipWindow*> (c))
                return *w;
        throw std::runtime_error ("no tooltip window");
    }

    juce::Component& card (int index)
    {
        // k++ runs only for children that are cards, so index counts cards alone and other
        // children between them do not matter.
        int k = 0;
        for (auto* c : editor->getChildren())
            if (dynamic_cast<EffectCard*> (c) != nullptr && k++ == index)
                return *c;
        throw std::runtime_error ("no such card");
    }

    // The order matters, since each step starts from the state the last one left: the second press
    // on the capsule undoes the first, and the pull runs on through the steps after it. Five ticks
    // take it to about 167 ms, "pulled" to 500, "flashing" to 533, "flash fading" to 767 and
    // "animation over" to 1200. Steps with an empty change let one tick of time pass.
    std::vector<Step> session()
    {
        // Captured by value in the steps below, because the returned functions outlive these
        // locals.
        const juce::Point<float> knob { 380.0f, 415.0f }, capsule { 380.0f, 222.0f };
        return {
            { "audio", [this] () { feedNoise (1); } },
            { "more audio", [this] () { feedNoise (2); } },
            { "bars falling", [] () {} },
            { "mix from the host", [this] () { host.setParam ("mix", 42.0f); } },
            { "mix from the ring", [this] () { down ({ 470.0f, 222.0f }); up ({ 470.0f, 222.0f }); } },
            { "bypass on", [this, capsule] () { down (capsule); } },
            { "bypass off", [this, capsule] () { down (capsule); } },
            { "lock button", [this] () { click (child ("lock"), { 24.0f, 24.0f }); } },
            { "lock button again", [this] () { click (child ("lock"), { 24.0f, 24.0f }); } },
            { "pointer over the preset button", [this] () { dynamic_cast<juce::Button&> (child ("save")).setState (juce::Button::buttonOver); } },
            { "pointer gone", [this] () { dynamic_cast<juce::Button&> (child ("save")).setState (juce::Button::buttonNormal); } },
            { "tip over a card and a button", [this] () { tips().displayTip (editor->localPointToGlobal (juce::Point<int> (120, 110)), "Bypass"); } },
            { "tip moved", [this] () { tips().displayTip (editor->localPointToGlobal (juce::Point<int> (640, 160)), "Mix 100%"); } },
            { "tip gone", [this] () { tips().hideTip(); } },
            { "card bypassed", [this] () { click (card (1), { 40.0f, 15.0f }); } },
            { "card locked", [this] () { click (card (2), { 186.0f, 18.0f }); } },
            { "card soloed", [this] () { pm::toggleSolo (proc(), 3); } },
            { "amount from the host", [this] () { host.setParam ("amt0", 12.0f); } },
            { "slot emptied", [this] () { host.setSlot (1, 0); } },
            { "pull pressed", [this, knob] () { down (knob); } },
            { "shaking", [] () {} },
            { "shaking on", [] () {} },
            { "shaking, audio", [this] () { feedNoise (3); } },
            { "more shaking", [] () {} },
            { "pulled", [this] () { nowMs += 300.0; } },
            { "flashing", [] () {} },
            { "flash fading", [this] () { nowMs += 200.0; } },
            { "animation over", [this] () { nowMs += 400.0; } },
            { "tier from the host", [this] () { proc().chain.setTier (3); } },
            { "rays turning", [] () {} },
            { "pointer over the lock button, painted at once",
              [this] () { dynamic_cast<juce::Button&> (child ("lock")).setState (juce::Button::buttonOver); }, true },
            { "pointer gone, painted at once",
              [this] () { dynamic_cast<juce::Button&> (child ("lock")).setState (juce::Button::buttonNormal); }, true },
            { "rays turning, audio", [this] () { feedNoise (4); } },
            { "back to R", [this] () { proc().chain.setTier (1); } },
            { "R at rest", [] () {} },
            { "R with audio", [this] () { feedNoise (5); } },
        };
    }
};

TEST_P (RepaintsAtScale, AWindowBuiltFromItsRepaintsShowsWhatAWholePaintShows)
{
    const float scale = GetParam();
    RepaintingPeer peer (*editor, scale);
    peer.paintPending();

    for (const auto& step : session())
    {
        step.change();
        if (step.paintedAtOnce)
        {
            // Here the clock has not moved and timerCallback has not run, so the picture must
            // already be complete from the repaint the change itself asked for.
            peer.paintPending();
            ASSERT_EQ (firstDifference (peer.shown(), wholePaint (scale)), "") << step.what << ", before the tick";
        }
        tick();
        peer.paintPending();
        // Stops at the first mismatch: the peer's picture is carried from step to step, so a stale
        // area could fail the later ones too and hide where it began.
        ASSERT_EQ (firstDifference (peer.shown(), wholePaint (scale)), "") << step.what;
    }
}

// Test names may not contain a dot, so the scale is multiplied by ten: 1.5 becomes scale15.
INSTANTIATE_TEST_SUITE_P (Repaints, RepaintsAtScale, ::testing::Values (1.0f, 1.5f, 2.0f),
                          [] (const ::testing::TestParamInfo<float>& info) { return "scale" + std::to_string ((int) (info.param * 10.0f)); });

TEST_F (Repaints, PaintingAfterTheKeptPicturesAreRebuiltMatchesPaintingFromNothing)
{
    // Each case paints with an editor that has kept pictures of another tier, another scale or an
    // earlier life, against a new editor's first frame.
    double openedAt = nowMs;
    // Builds the reference with a second editor on the same processor, which has no kept pictures.
    // openedAt is captured by reference, so the later assignment to it also applies here.
    const auto fromNothing = [&] (float scale) {
        double clock = openedAt;   // opened when the editor under test opened, painted now
        // Starting this clock at openedAt gives both editors the same age once it jumps to nowMs;
        // anything that depends on the time since opening would differ otherwise.
        PelmoraEditor fresh (proc(), [&] { return clock; });
        clock = nowMs;
        fresh.timerCallback();
        return fresh.createComponentSnapshot (fresh.getLocalBounds(), true, scale);
    };

    (void) wholePaint (1.0f);
    // The editor starts in tier 0 and each entry differs from the one before, so each paint finds
    // pictures kept for another tier.
    for (int tier : { 1, 3, 2, 0 })
    {
        proc().chain.setTier (tier);
        tick();
        EXPECT_EQ (firstDifference (wholePaint (1.0f), fromNothing (1.0f)), "") << "tier " << tier;
    }

    // The tier loop ended at scale 1.0, so starting with 2.0 makes each of these paints, the last
    // included, a change of scale.
    for (float scale : { 2.0f, 1.5f, 1.0f })
    {
        tick();
        EXPECT_EQ (firstDifference (wholePaint (scale), fromNothing (scale)), "") << "scale " << scale;
    }

    proc().chain.setTier (3);
    tick();
    (void) wholePaint (2.0f);
    // Destroys the old editor before the new one is built; assigning over it would construct the
    // new one while the old still existed.
    editor.reset();
    // The clock stands still between closing and reopening, so this is the new editor's opening
    // time and the reference is given the same one.
    openedAt = nowMs;
    editor = std::make_unique<PelmoraEditor> (proc(), [this] { return nowMs; });
    tick();
    EXPECT_EQ (firstDifference (wholePaint (2.0f), fromNothing (2.0f)), "") << "reopened";
}

} // namespace
