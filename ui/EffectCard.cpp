/*
 * Shows one slot as a card and turns clicks on it into lock, bypass and solo changes. resized lays
 * out the header and lock areas, which the mouse handlers test and paint draws around. paint reads
 * the slot afresh, while refresh compares it with the state it last saw and asks for a repaint, so
 * changes made outside the card appear only once refresh is called. The slider is a child
 * component that its attachment ties to the amount parameter.
 */
#include "ui/EffectCard.h"

#include "engine/PelmoraProcessor.h"
#include "ui/CardState.h"
#include "ui/IconButton.h"
#include "ui/Theme.h"

namespace
{
    // Indexed by the clamped tier; the name's position and width in paint follow from the entry
    // chosen.
    constexpr float tagWidths[] { 20.0f, 20.0f, 28.0f, 36.0f };
    constexpr float soloWidth = 34.0f;

    // Shared by the card's outline and the slider's track, so the two keep the same colour while
    // the slot is active.
    juce::Colour outlineColour (const pm::Theme& theme, const pm::CardState& s, juce::Colour rarity)
    {
        return s.bypassed ? theme.border : theme.background.interpolatedWith (rarity, s.accentMix());
    }
}

EffectCard::EffectCard (PelmoraProcessor& p, int slotIndex)
    : processor (p), index (slotIndex)
{
    // The attachment refers to the slider, so it is declared after it in the class and destroyed
    // before it.
    amountAttachment = std::make_unique<juce::SliderParameterAttachment> (processor.parameters.slots[(size_t) index].amount,
                                                                          amountSlider, processor.apvts.undoManager);

    amountSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    amountSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    addAndMakeVisible (amountSlider);
}

EffectCard::~EffectCard() = default;

void EffectCard::resized()
{
    const int w = getWidth();
    amountSlider.setBounds (4, 34, w - 50, 24);
    // At width 200 the header spans 0 to 164 and the lock 166 to 194, so no click hits both. The
    // slider ends at 154, two pixels before the readout that paint puts at 156.
    headerArea = { 0.0f, 0.0f, (float) (w - 36), 34.0f };
    lockArea = { (float) (w - 34), 4.0f, 28.0f, 28.0f };
}

void EffectCard::mouseMove (const juce::MouseEvent& e)
{
    const bool overTarget = lockArea.contains (e.position) || headerArea.contains (e.position);
    setMouseCursor (overTarget ? juce::MouseCursor (juce::MouseCursor::PointingHandCursor) : juce::MouseCursor());
}

void EffectCard::mouseDown (const juce::MouseEvent& e)
{
    if (lockArea.contains (e.position))
    {
        processor.chain.toggleSlotLock (index);
    }
    else if (headerArea.contains (e.position))
    {
        if (e.mods.isAltDown())
            pm::toggleSolo (processor, index);
        else
            pm::toggleInGesture (processor.parameters.slots[(size_t) index].bypass);
    }

    // Shows the click's result without waiting for the next refresh.
    repaint();
}

void EffectCard::paint (juce::Graphics& g)
{
    const auto s = pm::readCardState (processor, index);
    if (s.isEmpty())
        return;

    const auto theme = pm::themeFor (processor.chain.tier());
    const auto rarity = pm::rarityColour (s.tier);
    const float w = (float) getWidth(), h = (float) getHeight();
    const float tagW = tagWidths[pm::clampedTier (s.tier)];

    // The half-pixel inset puts a one-pixel outline, which is centred on its path, exactly on the
    // card's outermost pixels. The max keeps the size from going negative on a card under one
    // pixel wide or high.
    const juce::Rectangle<float> body (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f));
    // The tint grows with the amount: 0.5 mixes in 9% of the rarity colour.
    g.setColour (s.bypassed ? theme.panel : theme.panel.interpolatedWith (rarity, 0.18f * s.amount));
    g.fillRoundedRectangle (body, 10.0f);

    g.setColour (outlineColour (theme, s, rarity));
    // The two-pixel line needs a full pixel of inset to stay inside the card.
    if (s.soloed)
        g.drawRoundedRectangle ({ 1.0f, 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f) }, 10.0f, 2.0f);
    else
        g.drawRoundedRectangle (body, 10.0f, 1.0f);

    const juce::Rectangle<float> tag (10.0f, 10.0f, tagW, 16.0f);
    if (s.tier == pm::tierSSR && ! s.bypassed)
        g.setGradientFill (pm::rainbowGradient (tag, [] (juce::Colour c) { return c; }));
    else
        g.setColour (s.bypassed ? pm::greyedOut (rarity) : rarity);
    g.fillRoundedRectangle (tag, 8.0f);

    g.setColour (juce::Colour (0xff1a1a1a));
    g.setFont (pm::uiFont (10.0f, true));
    g.drawText (pm::tierLabel (s.tier), tag, juce::Justification::centred, true);

    const float solo = s.soloed ? soloWidth : 0.0f;
    g.setColour (theme.text);
    g.setFont (pm::uiFont (13.0f, true));
    // The name starts six pixels after the tag and ends at the lock area. With a 20-pixel tag on a
    // 200-pixel card it gets 166 - 20 - 16 = 130 pixels, or 96 when the SOLO label takes its 34.
    g.drawFittedText (pm::info (s.type).name,
                      { juce::roundToInt (tagW + 16.0f), 6, juce::roundToInt (lockArea.getX() - tagW - 16.0f - solo), 24 },
                      juce::Justification::centredLeft, 1, 0.7f);

    if (s.soloed)
    {
        g.setColour (rarity);
        g.setFont (pm::uiFont (10.0f, true));
        g.drawText ("SOLO", juce::Rectangle<float> (lockArea.getX() - soloWidth, 6.0f, soloWidth, 24.0f),
                    juce::Justification::centredRight, true);
    }

    pm::drawLockIcon (g, lockArea.reduced (7.0f), s.locked ? rarity : theme.textDim, s.locked);

    g.setColour (theme.textDim);
    g.setFont (pm::uiFont (12.0f, false));
    g.drawText (pm::amountReadout (s.amount), juce::Rectangle<float> (w - 44.0f, 34.0f, 36.0f, 24.0f),
                juce::Justification::centredRight, true);
}

void EffectCard::refresh()
{
    const auto s = pm::readCardState (processor, index);
    const int pull = processor.chain.tier();
    // The chain's tier is compared separately because it picks the theme but is not part of
    // CardState.
    if (s != shownState || pull != shownPull)
    {
        shownState = s;
        shownPull = pull;
        repaint();
    }
    // Comes after the comparison, so a slot that has just been emptied still gets the repaint that
    // clears its old picture.
    if (s.isEmpty())
        return;

    // Runs on every refresh, changed or not; JUCE ignores a colour or opacity that is already set.
    const auto theme = pm::themeFor (pull);
    const auto rarity = pm::rarityColour (s.tier);

    if (s.bypassed)
    {
        amountSlider.setColour (juce::Slider::trackColourId, juce::Colour (0xff777777));
        amountSlider.setColour (juce::Slider::thumbColourId, juce::Colour (0xff999999));
        // The opacity applies to the whole card, child slider included, so paint does no fading
        // itself.
        setAlpha (0.5f);
    }
    else
    {
        amountSlider.setColour (juce::Slider::trackColourId, outlineColour (theme, s, rarity));
        amountSlider.setColour (juce::Slider::thumbColourId, rarity);
        setAlpha (1.0f);
    }
    amountSlider.setColour (juce::Slider::backgroundColourId, juce::Colour (0x1fffffff));
}
