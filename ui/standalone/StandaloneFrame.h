#pragma once

#include "ui/ThemedLookAndFeel.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

namespace pm
{

/** The Standalone's sound-card settings: devices, rate, block size and channels, and the switch
    that mutes the input against feedback from speakers into a microphone. No MIDI: the effect
    takes none. */
class AudioSettingsPanel final : public juce::Component
{
public:
    AudioSettingsPanel (juce::AudioDeviceManager& devices, juce::Value& muteInput, int maxInputs, int maxOutputs);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::AudioDeviceSelectorComponent selector;
    juce::ToggleButton muteButton { "Mute audio input" };
};

/** The Standalone's window content: the processor's editor, with a bar under it that says plainly
    what plays it (the sound card, or that none was found or none is open, and whether the input
    is muted) beside a button for the audio settings. The bar and the settings take the editor's
    look, the colours of the last pull's tier, when the editor has one. */
class StandaloneFrame final : public juce::Component, private juce::ChangeListener, private juce::Value::Listener
{
public:
    StandaloneFrame (juce::AudioProcessor& processor, juce::AudioDeviceManager& devices, juce::Value& muteInput);
    ~StandaloneFrame() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Opens the audio settings in a dialog of their own. */
    void showAudioSettings();

    /** What that dialog shows, in the look of the frame. */
    std::unique_ptr<AudioSettingsPanel> createAudioSettings();

private:
    juce::AudioProcessor& processor;
    juce::AudioDeviceManager& devices;
    juce::Value muteInput;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Label status;
    juce::TextButton settingsButton { "Audio Settings..." };
    ThemedLookAndFeel* look = nullptr;   // the editor's, which outlives neither
    juce::Component::SafePointer<juce::DialogWindow> settingsWindow;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void valueChanged (juce::Value&) override { updateStatus(); }
    void updateStatus();
};

} // namespace pm
