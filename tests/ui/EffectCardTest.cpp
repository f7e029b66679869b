/*
 * Presses the effect cards at given points and checks what follows in the bypass parameters, the
 * slot locks, the solo state and the painted pixels. The fixture fills three slots, leaves the
 * fourth empty and ticks the editor once before each test. Presses are checked against the
 * processor at once, while the tests of the soloed and bypassed looks run timerCallback before
 * they read the card again. The last two tests need no editor and check the readout and accent
 * arithmetic.
 */
#include "tests/ui/UiDriver.h"

#include "ui/CardState.h"
#include "ui/Theme.h"

namespace
{
using pmtest::EditorTest;

/** Three filled slots (0, 1, 2) and an empty one (3), all active. */
class EffectCards : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        host.setSlot (0, (int) pm::FxType::roomReverb);  // N
        host.setSlot (1, (int) pm::FxType::distortion);  // SR
        host.setSlot (2, (int) pm::FxType::eightBit);    // SSR
        host.setSlot (3, 0);
        for (int i = 0; i < 4; ++i)
            host.setParam (pm::paramIds::slotBypass (i), 0.0f);
        editor->timerCallback();
    }

    // Relies on the cards being the editor's first children in slot order; a component added in
    // front of them would shift each index.
    EffectCard& card (int index) { return *dynamic_cast<EffectCard*> (editor->getChildren()[index]); }

    // The point is in the card's own coordinates. No mouse release is sent, so the card has to act
    // on the press itself.
    void click (int index, juce::Point<float> p, bool alt = false)
    {
        const juce::ModifierKeys mods (juce::ModifierKeys::leftButtonModifier | (alt ? juce::ModifierKeys::altModifier : 0));
        card (index).mouseDown (pmtest::mouseAt (card (index), p, mods));
    }

    std::array<float, 4> bypasses()
    {
        return { host.param ("byp0"), host.param ("byp1"), host.param ("byp2"), host.param ("byp3") };
    }
};

const juce::Point<float> lockIcon { 180.0f, 18.0f };
const juce::Point<float> header { 60.0f, 17.0f };

TEST_F (EffectCards, LockIconFlipsTheSlotLockOnly)
{
    const auto before = bypasses();
    click (1, lockIcon);
    EXPECT_TRUE (proc().slots[1].locked.load());
    EXPECT_EQ (bypasses(), before);
    click (1, lockIcon);
    EXPECT_FALSE (proc().slots[1].locked.load());
}

TEST_F (EffectCards, LockedIconIsFilledInTheRarityColour)
{
    const auto centreOfBody = [this] { return pmtest::snapshot (card (1)).getPixelAt (180, 20); };
    const auto open = centreOfBody();
    click (1, lockIcon);
    const auto filled = centreOfBody();
    // Pixel (180, 20) lies inside the padlock body, which is hollow while unlocked. The colour is
    // rarity 2 because the fixture puts an SR effect in slot 1.
    EXPECT_LT (pmtest::colourDistance (filled, pm::rarityColour (2)), 12.0f);
    EXPECT_GT (pmtest::colourDistance (open, pm::rarityColour (2)), 60.0f);
}

TEST_F (EffectCards, HeaderClickTogglesBypassAndPressesElsewhereDoNothing)
{
    click (2, header);
    EXPECT_EQ (bypasses(), (std::array<float, 4> { 0, 0, 1, 0 }));
    click (2, { 163.9f, 17.0f });   // still in the header
    EXPECT_EQ (bypasses(), (std::array<float, 4> { 0, 0, 0, 0 }));
    click (2, { 164.0f, 17.0f });   // just right of it
    click (2, { 60.0f, 34.0f });    // just below it
    EXPECT_EQ (bypasses(), (std::array<float, 4> { 0, 0, 0, 0 }));
    // The press at (164, 17) falls between the header and the lock icon and must reach neither.
    EXPECT_FALSE (proc().slots[2].locked.load());
}

TEST_F (EffectCards, AltClickSolosAndUnsolos)
{
    host.setParam ("byp3", 0.0f);
    click (1, header, true);
    EXPECT_EQ (bypasses(), (std::array<float, 4> { 1, 0, 1, 0 }));   // the empty slot keeps its value
    EXPECT_TRUE (pm::readCardState (proc(), 1).soloed);
    EXPECT_FALSE (pm::readCardState (proc(), 0).soloed);

    // The empty slot's bypass now differs from what it was when the solo began. The solo must
    // still be recognised and its release must write the filled slots only, giving 0, 0, 0, 1
    // rather than four zeros.
    host.setParam ("byp3", 1.0f);
    click (1, header, true);
    EXPECT_EQ (bypasses(), (std::array<float, 4> { 0, 0, 0, 1 }));
    EXPECT_FALSE (pm::readCardState (proc(), 1).soloed);
}

TEST_F (EffectCards, AltClickOnABypassedCardSolosIt)
{
    host.setParam ("byp0", 1.0f);
    click (0, header, true);
    // From 1, 0, 0, 0 the click switches slot 0 on and the other two filled slots off; empty slot
    // 3 stays at 0.
    EXPECT_EQ (bypasses(), (std::array<float, 4> { 0, 1, 1, 0 }));

    // Another active card breaks the solo: an Alt-click solos again instead of releasing.
    host.setParam ("byp2", 0.0f);
    click (0, header, true);
    EXPECT_EQ (bypasses(), (std::array<float, 4> { 0, 1, 1, 0 }));
}

TEST_F (EffectCards, AltClickOnTheOnlyCardSendsAGestureButNeverSolos)
{
    host.setSlot (1, 0);
    host.setSlot (2, 0);
    // With slots 1 and 2 emptied there is nothing left to silence, so an active card 0 must not
    // count as soloed. The host still gets one matched begin and end, with the value left at 0.
    pmtest::GestureCounter gestures (*proc().apvts.getParameter ("byp0"));
    click (0, header, true);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (host.param ("byp0"), 0.0f);
    EXPECT_FALSE (pm::readCardState (proc(), 0).soloed);
}

TEST_F (EffectCards, AltClickOnAnEmptySlotDoesNothing)
{
    // Starting from 0, 1, 0, 0 makes either mistake visible: a solo would bypass slots 0 and 2, a
    // release would clear slot 1.
    host.setParam ("byp1", 1.0f);
    const auto before = bypasses();
    click (3, header, true);
    EXPECT_EQ (bypasses(), before);
}

TEST_F (EffectCards, SoloedCardShowsAThickerOutline)
{
    proc().chain.setTier (0);
    // This pixel is on the card's left edge, halfway down its 64-pixel height and away from the
    // corners.
    const auto outlineAt = [this] { return pmtest::snapshot (card (1)).getPixelAt (1, 32); };
    const auto plain = outlineAt();
    click (1, header, true);
    editor->timerCallback();
    const auto soloed = outlineAt();
    // The 2-pixel outline covers x = 1 fully; the 1-pixel one only touches it.
    const auto full = pm::themeFor (0).background.interpolatedWith (pm::rarityColour (2), pm::readCardState (proc(), 1).accentMix());
    EXPECT_LT (pmtest::colourDistance (soloed, full), pmtest::colourDistance (plain, full) - 10.0f);
}

TEST_F (EffectCards, BypassedCardIsHalfTransparentWithAGreyTag)
{
    const auto tag = [this] { return pmtest::snapshot (card (1)).getPixelAt (14, 18); };
    EXPECT_GT (tag().getSaturation(), 0.5f);
    EXPECT_EQ (card (1).getAlpha(), 1.0f);

    click (1, header);
    editor->timerCallback();
    // Only the tick brings the parameter's new value to the card's look, so the alpha is read
    // after it.
    EXPECT_NEAR (card (1).getAlpha(), 0.5f, 0.01f);
    EXPECT_LT (tag().getSaturation(), 0.02f);
}

TEST_F (EffectCards, EmptyCardPaintsNothingAndKeepsItsLook)
{
    // Slot 1 was drawn bypassed, then emptied: its card keeps the bypassed look it had.
    click (1, header);
    editor->timerCallback();
    host.setSlot (1, 0);
    host.setParam ("byp1", 0.0f);
    // byp1 is back at 0, so a refresh that applied the bypass of an empty slot would raise the
    // alpha to 1 here.
    card (1).refresh();
    EXPECT_NEAR (card (1).getAlpha(), 0.5f, 0.01f);

    // The image starts fully transparent and paint() is called directly, so the card's own alpha
    // of 0.5 plays no part and a single drawn pixel would show.
    juce::Image image (juce::Image::ARGB, 200, 64, true);
    {
        juce::Graphics g (image);
        card (1).paint (g);
    }
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
}

TEST (CardReadout, ShowsTheNearestWholePercentage)
{
    // The cases tell rounding from truncation, which would turn 12.6 into 12%, and from rounding
    // up, which would turn 37.4 into 38%.
    struct Case { float raw; const char* text; };
    for (const auto& c : { Case { 49.6f, "50%" }, Case { 37.4f, "37%" }, Case { 0.0f, "0%" }, Case { 100.0f, "100%" },
                           Case { 99.4f, "99%" }, Case { 12.6f, "13%" } })
        EXPECT_EQ (pm::amountReadout (c.raw * 0.01f), c.text) << c.raw;
}

TEST (CardAccent, LeansFromAQuarterToFullWithTheAmount)
{
    // The expected values follow 0.25 + 0.75 × amount with the amount held to 0..1: 0.5 gives
    // 0.625, 2.0 counts as 1 and -0.3 as 0.
    struct Case { float amount; float expected; };
    for (const auto& c : { Case { 0.0f, 0.25f }, Case { 1.0f, 1.0f }, Case { 0.5f, 0.625f }, Case { 2.0f, 1.0f }, Case { -0.3f, 0.25f } })
    {
        pm::CardState s;
        s.amount = c.amount;
        EXPECT_FLOAT_EQ (s.accentMix(), c.expected) << c.amount;
    }
}

} // namespace
