#include "ui/PelmoraEditor.h"

#include "ui/CardState.h"
#include "ui/MachineGeometry.h"
#include "ui/WindowBuffer.h"

namespace
{
    // How far one unit of wheel movement over the machine moves the normalised mix.
    constexpr float mixPerWheelStep = 0.1f;
}

PelmoraEditor::PelmoraEditor (PelmoraProcessor& p, Clock clock)
    : juce::AudioProcessorEditor (p), processorRef (p), now (std::move (clock))
{
    lookAndFeel.follow (processorRef.chain.tier());
    setLookAndFeel (&lookAndFeel);

    for (int i = 0; i < PelmoraProcessor::numSlots; ++i)
    {
        cards[(size_t) i] = std::make_unique<EffectCard> (processorRef, i);
        addChildComponent (*cards[(size_t) i]);
    }

    lockButton.isActive = [this] { return processorRef.chain.globalLock(); };
    lockButton.setTooltip ("Lock");
    lockButton.onClick = [this] {
        processorRef.chain.toggleGlobalLock();
        repaint();
    };
    addAndMakeVisible (lockButton);

    // The tip's rounded corners show the window behind it, and tips leave the tier's stars seen.
    tooltipWindow.setOpaque (false);
    lookAndFeel.keepTipsClearOf (pm::machine::starsArea());

    presetButton.setTooltip ("Save");
    presetButton.onClick = [this] { showPresetMenu(); };
    addAndMakeVisible (presetButton);

    openedMs = now();
    mixValue = mixParameter().getValue();

    setSize (pm::window::width, pm::window::height);
    layoutCards();

    // What the first frame copies, made before it at the scale of the main display, where a
    // window opens unless the host says otherwise.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        displayScale = (float) display->scale;
    // The window keeps its last frame and repaints only the parts of it that change. It paints
    // every one of its pixels opaquely, so the frame needs no alpha. (It does not call itself
    // opaque: JUCE would then take its snapshots, the render tool's pictures among them, as RGB.)
    setCachedComponentImage (new pm::WindowBuffer (*this, true));
    shown = machineState();
    prepareFrame (shown);

    startTimerHz (30);
}

PelmoraEditor::~PelmoraEditor()
{
    // No tick may run on a half-destroyed editor.
    stopTimer();
    setLookAndFeel (nullptr);
}

void PelmoraEditor::resized()
{
    using namespace pm::window;
    lockButton.setBounds (buttonX, lockButtonY, buttonSide, buttonSide);
    presetButton.setBounds (buttonX, presetButtonY, buttonSide, buttonSide);
    layoutCards();
}

void PelmoraEditor::layoutCards()
{
    using namespace pm::window;
    int y = firstCardY;
    for (size_t i = 0; i < cards.size(); ++i)
    {
        const bool filled = processorRef.chain.slotType ((int) i) != 0;
        if (filled)
        {
            cards[i]->setBounds (cardX, y, cardWidth, cardHeight);
            y += cardPitch;
        }
        cards[i]->setVisible (filled);
    }
}


void PelmoraEditor::mouseMove (const juce::MouseEvent& e)
{
    pointer = e.position;
    const bool overMachine = pm::machine::hitTest (e.position) != pm::machine::Area::none;
    setMouseCursor (overMachine ? juce::MouseCursor (juce::MouseCursor::PointingHandCursor) : juce::MouseCursor());
}

void PelmoraEditor::mouseDown (const juce::MouseEvent& e)
{
    using pm::machine::Area;
    switch (pm::machine::hitTest (e.position))
    {
        case Area::knob:
            if (! processorRef.chain.globalLock())
                animation.start (now());
            break;
        case Area::capsule:
            pm::toggleInGesture (processorRef.parameters.bypass);
            break;
        case Area::ring:
            draggingMix = true;
            mixValue = mixParameter().getValue();
            mixParameter().beginChangeGesture();
            setMixFromPointer (e.position);
            break;
        case Area::none:
            break;
    }
}

void PelmoraEditor::setMixFromPointer (juce::Point<float> p)
{
    mixValue = pm::machine::mixForAngle (p, mixValue);
    mixParameter().setValueNotifyingHost (mixValue);
}

void PelmoraEditor::mouseDrag (const juce::MouseEvent& e)
{
    pointer = e.position;
    if (draggingMix)
        setMixFromPointer (e.position);
}

void PelmoraEditor::mouseUp (const juce::MouseEvent&)
{
    if (! draggingMix)
        return;
    mixParameter().endChangeGesture();
    draggingMix = false;
}

void PelmoraEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.position.getDistanceFrom (pm::machine::centre()) > pm::machine::ringReach)
        return;

    auto& mix = mixParameter();
    pm::setInGesture (mix, juce::jlimit (0.0f, 1.0f, mix.getValue() + wheel.deltaY * mixPerWheelStep));
}

juce::String PelmoraEditor::getTooltip()
{
    using pm::machine::Area;
    switch (pm::machine::hitTest (pointer))
    {
        case Area::knob:
            return processorRef.chain.globalLock() ? "Locked" : "Pull";
        case Area::capsule:
            return "Bypass";
        case Area::ring:
            return "Mix " + pm::amountReadout (pm::asFactor (processorRef.parameters.mix));
        case Area::none:
            break;
    }
    return {};
}

void PelmoraEditor::timerCallback()
{
    // A tip on screen while the tier changes is redrawn in the new colours.
    if (lookAndFeel.follow (processorRef.chain.tier()))
        tooltipWindow.repaint();

    analyser.update (processorRef.scopeFifo, processorRef.scopeBuffer.data(), processorRef.getSampleRate());

    if (animation.tick (now()))
        processorRef.roll();

    layoutCards();
    for (auto& card : cards)
        card->refresh();

    repaintChanges();
}

void PelmoraEditor::prepareFrame (const pm::MachineState& state)
{
    cache.prepare (state.tier, displayScale);
    if (! state.bypassed)
        cache.prepareCapsuleShadow (pm::themeFor (state.tier).capsuleShadow, state.capsuleShake, getLocalBounds(), displayScale);
}

void PelmoraEditor::repaintChanges()
{
    const auto state = machineState();
    prepareFrame (state);

    // A frame that painted a newer state than the last tick asked for may have painted only a
    // part of the window with it: the whole window is brought up to date.
    const auto area = paintedAhead ? juce::RectangleList<int> (getLocalBounds()) : pm::changedArea (shown, state);
    if (state.locked != shown.locked)
        lockButton.repaint();
    shown = state;
    paintedAhead = false;

    for (const auto& r : area)
        repaint (r);
}
