#pragma once

#include "engine/PelmoraProcessor.h"
#include "ui/EffectCard.h"
#include "ui/IconButton.h"
#include "ui/MachineState.h"
#include "ui/PullAnimation.h"
#include "ui/SpectrumAnalyser.h"
#include "ui/Theme.h"
#include "ui/ThemedLookAndFeel.h"
#include "ui/WindowCache.h"

#include <array>
#include <functional>
#include <memory>

/**
    The plug-in's window: the capsule machine (capsule as bypass button, mix ring, analyser ring,
    handle that starts a pull), one card per filled slot, the lock and preset buttons, all in the
    theme of the last pull's tier. A 30 Hz timer feeds the analyser, runs the pull animation,
    keeps the cards up to date and repaints what changed: nothing while the window at rest shows
    the same picture, only the parts that move otherwise, the whole window where the background
    itself moves. Frames copy what they can from pictures kept between them. The machine
    explains itself in tooltips, and the tooltips and the preset menu take the theme too.
*/
class PelmoraEditor : public juce::AudioProcessorEditor, public juce::Timer, public juce::TooltipClient
{
public:
    /** Milliseconds on a steady clock; tests and the snapshot tool supply their own. */
    using Clock = std::function<double()>;

    explicit PelmoraEditor (PelmoraProcessor& processor, Clock clock = &juce::Time::getMillisecondCounterHiRes);
    ~PelmoraEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void timerCallback() override;

    /** What the part of the machine under the pointer does: "Pull" on the knob ("Locked" while
        pulls are locked out), "Bypass" on the capsule, "Mix" with the percentage on the ring;
        nothing elsewhere. */
    juce::String getTooltip() override;

    /** Places the cards of filled slots in a column and hides the others. */
    void layoutCards();

    /** The theme of the last pull's tier, which every part of the window paints with. */
    pm::Theme theme() const { return pm::themeFor (processorRef.chain.tier()); }

    /** The preset menu's three steps, each also what its asynchronous callback runs: a menu
        choice (1 save, 2 load, 0 dismissed) opens the matching dialog; a finished save dialog
        writes the state to the chosen file with the ".brixel" extension; a finished load dialog
        applies the chosen file. An empty file means the dialog was cancelled. */
    void presetMenuChosen (int itemId);
    void savePreset (const juce::File& chosen);
    void loadPreset (const juce::File& chosen);

    /** The menu the preset button opens, in the window's theme. */
    juce::PopupMenu presetMenu();

    /** The normalised mix the editor remembers from its last mix edit or preset load. */
    float rememberedMix() const noexcept { return mixValue; }

    /** What the window's own painting shows now. */
    pm::MachineState machineState() const;

    const pm::PullAnimation& pullAnimation() const noexcept { return animation; }
    const pm::SpectrumAnalyser& spectrum() const noexcept { return analyser; }

private:
    static constexpr int tooltipDelayMs = 600;

    PelmoraProcessor& processorRef;
    Clock now;
    pm::ThemedLookAndFeel lookAndFeel;   // outlives every child that draws with it
    std::array<std::unique_ptr<EffectCard>, PelmoraProcessor::numSlots> cards;
    IconButton lockButton { IconButton::Kind::lock, processorRef };
    IconButton presetButton { IconButton::Kind::save, processorRef };
    juce::TooltipWindow tooltipWindow { this, tooltipDelayMs };
    pm::SpectrumAnalyser analyser;
    bool draggingMix = false;
    juce::Point<float> pointer;   // where the mouse last moved over the window
    float mixValue = 0.0f;
    pm::PullAnimation animation;
    double openedMs = 0.0;
    std::unique_ptr<juce::FileChooser> fileChooser;

    pm::WindowCache cache;
    pm::MachineState shown;          // as of the last tick's repaint
    pm::MachineState painting;       // what the frame being painted shows
    bool paintedAhead = false;       // a frame painted a state the ticks have not asked to repaint
    float displayScale = 1.0f;       // that of the last frame

    void paintBackground (juce::Graphics& g, const pm::Theme& theme);
    void paintCapsule (juce::Graphics& g, const pm::Theme& theme, float mix, bool bypassed);
    void paintHandle (juce::Graphics& g, const pm::Theme& theme);

    /** The capsule over its shadow: its halves, seam, highlight, flash, rim, label and stars. */
    void paintCapsuleBody (juce::Graphics& g, const pm::Theme& theme, float mix, bool bypassed);

    /** Repaints where the window now looks different from the last tick, and builds what the
        coming frame copies. */
    void repaintChanges();

    /** Builds ahead what a frame of this state copies, at the scale of the last frame. */
    void prepareFrame (const pm::MachineState& state);

    /** Opens the preset menu anchored to the preset button. */
    void showPresetMenu();

    /** The mix parameter as the ring edits it: normalised. */
    juce::RangedAudioParameter& mixParameter() const noexcept { return processorRef.parameters.mix; }
    void setMixFromPointer (juce::Point<float> p);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PelmoraEditor)
};
