/*
 * Lays the plug-in's editor out above a bar with a status text and a settings button, and opens
 * the audio settings in a separate dialog. Changes of device or of the mute value lead to
 * updateStatus, which works the text out afresh, while a change in the editor's look recolours the
 * bar and an open dialog. Editor, look and dialog can each be absent, so each is checked before
 * use.
 */
#include "ui/standalone/StandaloneFrame.h"

namespace pm
{

namespace
{
    constexpr int barHeight = 36;
    constexpr int barPadding = 6;
    constexpr int settingsButtonWidth = 130;
    constexpr int muteButtonHeight = 28;
    constexpr int settingsWidth = 500, settingsHeight = 420;

    bool anyDeviceFound (juce::AudioDeviceManager& devices)
    {
        // A type that offers only inputs or only outputs counts too.
        for (auto* type : devices.getAvailableDeviceTypes())
            if (! type->getDeviceNames (false).isEmpty() || ! type->getDeviceNames (true).isEmpty())
                return true;
        return false;
    }
}

AudioSettingsPanel::AudioSettingsPanel (juce::AudioDeviceManager& devices, juce::Value& muteInput, int maxInputs, int maxOutputs)
    : selector (devices, 0, maxInputs, 0, maxOutputs, false, false, true, false)
{
    muteButton.setClickingTogglesState (true);
    // Shares the value instead of copying it, so a click reaches the frame's own muteInput and,
    // through its listener, the status text.
    muteButton.getToggleStateValue().referTo (muteInput);
    addAndMakeVisible (selector);
    addAndMakeVisible (muteButton);
    setSize (settingsWidth, settingsHeight);
}

void AudioSettingsPanel::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void AudioSettingsPanel::resized()
{
    auto area = getLocalBounds().reduced (barPadding);
    muteButton.setBounds (area.removeFromBottom (muteButtonHeight));
    selector.setBounds (area);
}

StandaloneFrame::StandaloneFrame (juce::AudioProcessor& p, juce::AudioDeviceManager& d, juce::Value& mute)
    : processor (p), devices (d), muteInput (mute), editor (p.createEditorIfNeeded())
{
    if (editor != nullptr)
    {
        addAndMakeVisible (*editor);
        look = dynamic_cast<ThemedLookAndFeel*> (&editor->getLookAndFeel());
    }
    if (look != nullptr)
    {
        setLookAndFeel (look);
        look->addChangeListener (this);
    }

    status.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (status);

    settingsButton.onClick = [this] { showAudioSettings(); };
    addAndMakeVisible (settingsButton);

    devices.addChangeListener (this);
    muteInput.addListener (this);
    updateStatus();

    // The size is set last, as it triggers resized, which places the children. An editor 400 wide
    // still gets a frame 500 wide, with 50 left on either side.
    const auto editorSize = editor != nullptr ? editor->getBounds() : juce::Rectangle<int>();
    setSize (std::max (editorSize.getWidth(), settingsWidth), editorSize.getHeight() + barHeight);
}

StandaloneFrame::~StandaloneFrame()
{
    // The dialog goes first, because its panel uses the look and the devices. The look is the
    // editor's, so the frame lets go of it while the editor still exists; the editor is destroyed
    // after this body, once the processor has been told.
    delete settingsWindow.getComponent();
    if (look != nullptr)
        look->removeChangeListener (this);
    setLookAndFeel (nullptr);
    muteInput.removeListener (this);
    devices.removeChangeListener (this);
    if (editor != nullptr)
        processor.editorBeingDeleted (editor.get());
}

void StandaloneFrame::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    if (look != nullptr && editor != nullptr)
    {
        // The line that parts the window from the bar, as the header's line parts the title.
        g.setColour (look->theme().border);
        g.fillRect (0, editor->getBottom(), getWidth(), 1);
    }
}

void StandaloneFrame::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Without a themed look the device manager is the only broadcaster listened to.
    if (look == nullptr || source != look)
        return updateStatus();

    // A new tier: the bar and the settings take its colours.
    repaint();
    // The dialog is a window of its own, so repainting the frame does not reach it. The look
    // object stays the same and only its colours differ, hence the explicit notice to the content.
    if (settingsWindow != nullptr)
    {
        settingsWindow->setBackgroundColour (look->findColour (juce::ResizableWindow::backgroundColourId));
        if (auto* content = settingsWindow->getContentComponent())
            content->sendLookAndFeelChange();
    }
}

void StandaloneFrame::resized()
{
    auto area = getLocalBounds();
    // 36 less 6 above and below leaves 24 for the button and the text.
    auto bar = area.removeFromBottom (barHeight).reduced (barPadding);
    if (editor != nullptr)
        editor->setBounds (area.withSizeKeepingCentre (editor->getWidth(), editor->getHeight()));
    settingsButton.setBounds (bar.removeFromRight (settingsButtonWidth));
    status.setBounds (bar);
}

void StandaloneFrame::updateStatus()
{
    juce::String text;
    if (auto* device = devices.getCurrentAudioDevice())
        text = (bool) muteInput.getValue() ? "Input muted against feedback; playing through " + device->getName()
                                           : "Playing through " + device->getName();
    else if (anyDeviceFound (devices))
        text = "No audio device is open: choose one in the audio settings";
    else
        text = "No audio device found: Pelmora cannot play until one is connected";
    status.setText (text, juce::dontSendNotification);
}

std::unique_ptr<AudioSettingsPanel> StandaloneFrame::createAudioSettings()
{
    auto panel = std::make_unique<AudioSettingsPanel> (devices, muteInput, processor.getMainBusNumInputChannels(),
                                                       processor.getMainBusNumOutputChannels());
    // The panel will sit in another window and inherits no look from the frame. A null look means
    // the default one.
    panel->setLookAndFeel (look);
    return panel;
}

void StandaloneFrame::showAudioSettings()
{
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (createAudioSettings().release());
    options.dialogTitle = "Audio Settings";
    options.dialogBackgroundColour = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    // An earlier dialog is deleted, so at most one is open. If it was closed already, the pointer
    // is null and the delete does nothing.
    delete settingsWindow.getComponent();
    settingsWindow = options.launchAsync();
}

} // namespace pm
