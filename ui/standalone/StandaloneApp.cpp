// The Standalone application, in place of JUCE's own: JUCE's plug-in holder still runs the
// processor on the sound card and keeps its state, but the window is ours, because JUCE's always
// offers MIDI inputs to an effect that takes no MIDI and stays silent when there is no sound card.

#include "ui/standalone/StandaloneFrame.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cstdio>

namespace
{

class MainWindow final : public juce::DocumentWindow
{
public:
    explicit MainWindow (juce::PropertySet* settings)
        : juce::DocumentWindow (JucePlugin_Name,
                                juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                minimiseButton | closeButton),
          holder (settings, false)
    {
        setUsingNativeTitleBar (true);
        setContentOwned (new pm::StandaloneFrame (*holder.processor, holder.deviceManager, holder.shouldMuteInput), true);
        setResizable (false, false);
        centreWithSize (getWidth(), getHeight());
    }

    ~MainWindow() override
    {
        holder.stopPlaying();
        clearContentComponent();
    }

    void closeButtonPressed() override
    {
        holder.savePluginState();
        juce::JUCEApplicationBase::quit();
    }

private:
    juce::StandalonePluginHolder holder;
};

class StandaloneApp final : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "~/.config";
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        // Without a display there is nowhere to put the window (and JUCE would crash placing it).
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        {
            std::fputs ("Pelmora needs a display to show its window, and none could be opened"
                        " (is DISPLAY set, with an X server answering there?)\n", stderr);
            setApplicationReturnValue (1);
            quit();
            return;
        }

        window = std::make_unique<MainWindow> (properties.getUserSettings());
        window->setVisible (true);
    }

    void shutdown() override
    {
        window = nullptr;
        properties.saveIfNeeded();
    }

private:
    juce::ApplicationProperties properties;
    std::unique_ptr<MainWindow> window;
};

} // namespace

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandaloneApp();
}
