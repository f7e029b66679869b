/*
 * Plays mouse presses, drags, wheel turns and clock ticks into the editor and checks the pull
 * animation, the mix ring, the capsule and the lock. The animation tests note nowMs before a press
 * and then tick at chosen seconds after it, so they do not depend on real time. Results are read
 * from the processor's state and parameters, and where the look matters, from pixels of a painted
 * image. The positions are fixed window coordinates and must move with the editor's layout.
 */
#include "tests/ui/UiDriver.h"

#include "ui/Theme.h"

namespace
{
using pmtest::EditorTest;

const juce::Point<float> knob { 380.0f, 415.0f };
const juce::Point<float> capsuleCentre { 380.0f, 222.0f };

// Turns a clock angle into a window point: 0 is the top and angles grow clockwise, so 90 degrees
// gives (470, 222). The cosine is subtracted because y grows downwards. The default radius of 90
// lies between the capsule's edge at 75 and the ring's outer reach at 104.
juce::Point<float> onRing (float clockDegrees, float radius = 90.0f)
{
    const float a = juce::degreesToRadians (clockDegrees);
    return { 380.0f + radius * std::sin (a), 222.0f - radius * std::cos (a) };
}

class PullAnimationFlow : public EditorTest {};

// Walks through one whole animation: shaking up to 0.45 s, the pull and the flash at 0.45 s, rest
// at 1.0 s. Ticks just before and exactly on each boundary pin down which side it belongs to.
TEST_F (PullAnimationFlow, PressShakesThenPullsOnceThenFlashesThenRests)
{
    const int before = pullsSoFar();
    const double start = nowMs;
    down (knob);
    const auto& anim = editor->pullAnimation();
    ASSERT_TRUE (anim.isRunning());
    EXPECT_FALSE (anim.hasRolled());

    tickAt (start, 0.2);
    EXPECT_NE (anim.capsuleShake(), 0.0f);
    tickAt (start, 0.449);
    EXPECT_EQ (pullsSoFar(), before);
    EXPECT_FALSE (anim.hasRolled());

    tickAt (start, 0.45);
    EXPECT_EQ (pullsSoFar(), before + 1);
    EXPECT_TRUE (anim.hasRolled());
    EXPECT_NEAR (anim.flash(), 0.85f, 1e-4f);
    EXPECT_EQ (anim.capsuleShake(), 0.0f);

    // Further ticks after the pull must not pull again, right up to the end.
    tickAt (start, 0.8);
    tickAt (start, 0.999);
    EXPECT_EQ (pullsSoFar(), before + 1);
    EXPECT_TRUE (anim.isRunning());

    tickAt (start, 1.0);
    EXPECT_FALSE (anim.isRunning());
    EXPECT_EQ (pullsSoFar(), before + 1);
    // The lever comes to rest at -30 degrees.
    EXPECT_FLOAT_EQ (anim.leverAngle(), -juce::MathConstants<float>::pi / 6.0f);
}

// One tick arrives after both the pull time and the end, as when the message thread stalls. The
// pull must still happen, or the press would be lost.
TEST_F (PullAnimationFlow, ALateTickStillPullsBeforeEnding)
{
    const int before = pullsSoFar();
    const double start = nowMs;
    down (knob);
    tickAt (start, 1.3);
    EXPECT_EQ (pullsSoFar(), before + 1);
    EXPECT_FALSE (editor->pullAnimation().isRunning());
}

TEST_F (PullAnimationFlow, SecondPressBeforeThePullRestartsAndPullsOnce)
{
    const int before = pullsSoFar();
    const double first = nowMs;
    down (knob);
    tickAt (first, 0.3);
    const double second = nowMs;
    down (knob);
    // Had the second press been ignored, the pull would have come 0.45 s after the first press,
    // which is already past.
    tickAt (second, 0.3);   // 0.6 s after the first press
    EXPECT_EQ (pullsSoFar(), before);
    tickAt (second, 0.45);
    EXPECT_EQ (pullsSoFar(), before + 1);
    tickAt (second, 1.0);
    EXPECT_EQ (pullsSoFar(), before + 1);
}

// At 0.6 s the first pull is done but its animation still runs until 1.0 s. A press in that
// stretch must start afresh and clear hasRolled, or the second pull would be skipped.
TEST_F (PullAnimationFlow, SecondPressAfterThePullLeadsToASecondPull)
{
    const int before = pullsSoFar();
    const double first = nowMs;
    down (knob);
    tickAt (first, 0.6);
    EXPECT_EQ (pullsSoFar(), before + 1);
    const double second = nowMs;
    down (knob);
    EXPECT_FALSE (editor->pullAnimation().hasRolled());
    tickAt (second, 0.45);
    EXPECT_EQ (pullsSoFar(), before + 2);
}

// The ticks at 0.5 s and 1.2 s pass the moments of the pull and of the end, so a pull that was
// merely delayed would show as well.
TEST_F (PullAnimationFlow, NothingWhileTheGlobalLockIsOn)
{
    proc().chain.setGlobalLock (true);
    const int before = pullsSoFar();
    const int tier = proc().chain.tier();
    const double start = nowMs;
    down (knob);
    EXPECT_FALSE (editor->pullAnimation().isRunning());
    tickAt (start, 0.5);
    tickAt (start, 1.2);
    EXPECT_EQ (pullsSoFar(), before);
    EXPECT_EQ (proc().chain.tier(), tier);
}

TEST_F (PullAnimationFlow, CapsuleShakesAndFlashesOnScreen)
{
    proc().chain.setTier (0);
    const auto rest = paint();
    const double start = nowMs;
    down (knob);

    // sin (60 t) peaks here: the capsule sits about 4.7 px to the right, so its left rim moves off x = 305.
    tickAt (start, juce::MathConstants<double>::pi / 120.0);
    const auto shaken = paint();
    // x = 305 is the capsule's left edge, 380 - 75. The bright rim leaves that pixel, so it must
    // darken.
    EXPECT_GT (rest.getPixelAt (305, 222).getBrightness() - shaken.getPixelAt (305, 222).getBrightness(), 0.2f);

    tickAt (start, 0.45);
    proc().chain.setTier (0);   // keep the theme, so only the flash differs
    const auto flashing = paint();
    // (420, 190) is about 51 px from the centre, well inside the capsule; the other tests sample
    // its colour here too.
    EXPECT_GT (flashing.getPixelAt (420, 190).getBrightness() - rest.getPixelAt (420, 190).getBrightness(), 0.1f);
    EXPECT_LT (pmtest::colourDistance (flashing.getPixelAt (420, 190), juce::Colours::white), 20.0f);
}

class MixRing : public EditorTest {};

// Mix is the clock angle over a full turn: 45 / 360 gives 0.125. The parameter is set in percent
// but read back normalised.
TEST_F (MixRing, ClickSetsMixFromTheAngle)
{
    struct Case { float clockDegrees; float expected; };
    for (const auto& c : { Case { 90.0f, 0.25f }, Case { 180.0f, 0.5f }, Case { 270.0f, 0.75f }, Case { 45.0f, 0.125f } })
    {
        host.setParam ("mix", 50.0f);
        down (onRing (c.clockDegrees));
        up (onRing (c.clockDegrees));
        EXPECT_NEAR (normalisedMix(), c.expected, 1e-3f) << c.clockDegrees;
    }
}

// The pointer's angle alone would jump from 330 degrees (11/12) to 30 degrees (1/12) on crossing
// the top. The drag has to remember which side it came from and hold the end value until the
// pointer crosses back.
TEST_F (MixRing, DragOverTheTopStopsAtTheEnds)
{
    host.setParam ("mix", 50.0f);
    down (onRing (-30.0f));                     // 11 o'clock
    EXPECT_NEAR (normalisedMix(), 11.0f / 12.0f, 1e-3f);
    drag (onRing (30.0f));                      // 1 o'clock: held at full mix
    EXPECT_EQ (normalisedMix(), 1.0f);
    drag (onRing (-30.0f));                     // back over the top: follows again
    EXPECT_NEAR (normalisedMix(), 11.0f / 12.0f, 1e-3f);
    up (onRing (-30.0f));

    host.setParam ("mix", 50.0f);
    down (onRing (30.0f));
    drag (onRing (-30.0f));                     // from the right over the top: held at zero
    EXPECT_EQ (normalisedMix(), 0.0f);
    up (onRing (-30.0f));
}

TEST_F (MixRing, OneGesturePerDragAndDragsFollowThePointerAnywhere)
{
    pmtest::GestureCounter gestures (*proc().apvts.getParameter ("mix"));
    down (onRing (90.0f));
    // At radius 300 the point is (380, 522), below the window. Once a drag has begun, the angle
    // counts and the distance does not.
    drag (onRing (180.0f, 300.0f));             // far outside the ring
    EXPECT_NEAR (normalisedMix(), 0.5f, 1e-3f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 0);
    // The release ends the gesture without setting the mix from its own position: the value is
    // still 0.5 below.
    up ({ 0.0f, 0.0f });
    EXPECT_EQ (gestures.ends, 1);

    drag (onRing (270.0f));                     // no drag in progress any more
    up (onRing (270.0f));
    EXPECT_NEAR (normalisedMix(), 0.5f, 1e-3f);
    EXPECT_EQ (gestures.ends, 1);
}

// The capsule owns distances up to and including 75. At 75.05 the press belongs to the ring, and
// straight right of the centre it sets 0.25 and leaves the bypass alone.
TEST_F (MixRing, CapsuleEdgeTogglesBypassAndJustBeyondStartsADrag)
{
    host.setParam ("mix", 100.0f);
    down ({ 455.0f, 222.0f });                  // exactly 75 from the centre
    EXPECT_EQ (host.param ("bypass"), 1.0f);
    EXPECT_EQ (normalisedMix(), 1.0f);

    down ({ 455.05f, 222.0f });
    up ({ 455.05f, 222.0f });
    EXPECT_EQ (host.param ("bypass"), 1.0f);
    EXPECT_NEAR (normalisedMix(), 0.25f, 1e-3f);

    // Straight down would mean a mix of 0.5 if the ring still answered at 104.5, so an unchanged
    // 0.25 proves the press was ignored.
    down ({ 380.0f, 222.0f + 104.5f });         // beyond the ring's reach, above the knob
    EXPECT_NEAR (normalisedMix(), 0.25f, 1e-3f);
}

TEST_F (MixRing, CapsuleClickTogglesBypassAndGreysTheCapsule)
{
    proc().chain.setTier (1);                            // blue
    const auto active = paint().getPixelAt (420, 190);
    EXPECT_GT (active.getSaturation(), 0.3f);

    down (capsuleCentre);
    EXPECT_EQ (host.param ("bypass"), 1.0f);
    const auto bypassed = paint().getPixelAt (420, 190);
    EXPECT_LT (bypassed.getSaturation(), 0.02f);

    down (capsuleCentre);
    EXPECT_EQ (host.param ("bypass"), 0.0f);
}

// A wheel delta counts for a tenth of the mix range: 0.5 adds 0.05 and -1 takes off 0.1. From 98
// percent the sum would be 1.03, so it stops at 1. The last three points lie off the capsule and
// ring and must change nothing.
TEST_F (MixRing, WheelChangesMixOverCapsuleAndRingOnly)
{
    struct Case { juce::Point<float> at; float startPercent; float delta; float expected; };
    const Case cases[] = {
        { capsuleCentre, 50.0f, 0.5f, 0.55f },
        { onRing (200.0f), 50.0f, -1.0f, 0.4f },
        { capsuleCentre, 98.0f, 0.5f, 1.0f },   // clamped
        { capsuleCentre, 1.0f, -0.5f, 0.0f },
        { knob, 50.0f, 0.5f, 0.5f },
        { { 120.0f, 130.0f }, 50.0f, 0.5f, 0.5f },  // the card column
        { { 380.0f, 222.0f - 104.5f }, 50.0f, 0.5f, 0.5f },
    };
    for (const auto& c : cases)
    {
        host.setParam ("mix", c.startPercent);
        wheel (c.at, c.delta);
        EXPECT_NEAR (normalisedMix(), c.expected, 1e-3f) << c.at.toString();
    }
}

TEST_F (MixRing, CursorShowsAPointingHandOverTheMachine)
{
    const auto hand = juce::MouseCursor (juce::MouseCursor::PointingHandCursor);
    struct Case { juce::Point<float> at; bool pointing; };
    // 103.9 and 104.2 lie on either side of the ring's outer reach of 104.
    for (const auto& c : { Case { knob, true }, Case { capsuleCentre, true }, Case { onRing (10.0f, 103.9f), true },
                           Case { onRing (10.0f, 104.2f), false }, Case { { 600.0f, 400.0f }, false } })
    {
        editor->mouseMove (pmtest::mouseAt (*editor, c.at, {}));
        EXPECT_EQ (editor->getMouseCursor() == hand, c.pointing) << c.at.toString();
    }
}

class LockButton : public EditorTest
{
protected:
    // Finds the button by its component name, so renaming it in the editor breaks these tests. The
    // exception fails the test with a clear message.
    juce::Button& button()
    {
        for (auto* child : editor->getChildren())
            if (child->getName() == "lock")
                return *dynamic_cast<juce::Button*> (child);
        throw std::runtime_error ("no lock button");
    }

    void click()
    {
        // juce::Button makes its mouse handlers protected; through a Component reference they can
        // be called. The position is in the button's own coordinates.
        juce::Component& b = button();
        b.mouseDown (pmtest::mouseAt (b, { 24.0f, 24.0f }));
        b.mouseUp (pmtest::mouseAt (b, { 24.0f, 24.0f }));
    }
};

TEST_F (LockButton, TogglesTheGlobalLockAndDimsTheHandle)
{
    proc().chain.setTier (0);
    EXPECT_EQ (button().getTooltip(), "Lock");
    const auto unlocked = paint();

    click();
    EXPECT_TRUE (proc().chain.globalLock());
    const auto locked = paint();

    // On the knob, below the lever; the glow does not reach here, so the background is plain.
    const auto background = pm::themeFor (0).background;
    const auto knobPixel = unlocked.getPixelAt (380, 445);
    const auto dimmed = locked.getPixelAt (380, 445);
    // The locked handle is drawn at 40 percent over the background: 200 over 50 gives 0.4 * 200 +
    // 0.6 * 50 = 110. The tolerance of 2 allows for rounding.
    const auto blend = [] (juce::uint8 over, juce::uint8 under) { return 0.4f * over + 0.6f * under; };
    EXPECT_NEAR (dimmed.getRed(), blend (knobPixel.getRed(), background.getRed()), 2.0f);
    EXPECT_NEAR (dimmed.getGreen(), blend (knobPixel.getGreen(), background.getGreen()), 2.0f);
    EXPECT_NEAR (dimmed.getBlue(), blend (knobPixel.getBlue(), background.getBlue()), 2.0f);

    // The capsule is untouched by the lock.
    EXPECT_EQ (unlocked.getPixelAt (420, 190), locked.getPixelAt (420, 190));

    click();
    EXPECT_FALSE (proc().chain.globalLock());
    // Unlocking must bring back the exact colour, not just a brighter one.
    EXPECT_EQ (paint().getPixelAt (380, 445), knobPixel);
}

} // namespace
