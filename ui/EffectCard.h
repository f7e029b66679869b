#pragma once

#include "ui/CardState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class PelmoraProcessor;

/**
    The editor's view of one slot: rarity tag, effect name, amount slider and readout, lock icon.
    Clicking the lock icon flips the slot's lock, clicking the header flips its bypass, and
    Alt-clicking the header solos or un-solos it. Draws nothing while the slot is empty.
*/
class EffectCard : public juce::Component
{
public:
    EffectCard (PelmoraProcessor& processor, int index);
    ~EffectCard() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Recolours the slider and sets the card's opacity from the slot's current state, and
        repaints the card when what it shows has changed since the last refresh. */
    void refresh();

private:
    PelmoraProcessor& processor;
    const int index;
    juce::Slider amountSlider;
    std::unique_ptr<juce::SliderParameterAttachment> amountAttachment;
    juce::Rectangle<float> headerArea, lockArea;
    pm::CardState shownState;
    int shownPull = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectCard)
};
