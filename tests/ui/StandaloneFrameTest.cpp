/*
 * Runs the Standalone's frame and audio settings against made-up sound cards, so the results don't
 * depend on the machine's hardware. A Machine gives a real JUCE device manager one fake device
 * type; the frame is built on that manager, the shared mute value and the host's processor, and is
 * then judged by its child components and by the pixels of a snapshot. Changes made after a frame
 * is built reach it as messages, so those tests run the dispatch loop before they look. The last
 * tests start the built app without a display and print the displays JUCE knows.
 */
#include "tests/ui/UiDriver.h"

#include "ui/Theme.h"
#include "ui/standalone/StandaloneFrame.h"

#include <map>

namespace
{

/** A sound card that opens, or refuses to, and never calls back. */
class FakeDevice final : public juce::AudioIODevice
{
public:
    FakeDevice (const juce::String& name, bool opens) : juce::AudioIODevice (name, "Fake"), opens (opens) {}

    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return { "L", "R" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }
    // Follows JUCE's contract for open(): an empty string means success, other text is the error.
    // The requested channels, rate and buffer size are ignored, since the getters report fixed
    // values.
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        isOpened = opens;
        return opens ? juce::String() : "busy";
    }
    void close() override { isOpened = false; }
    bool isOpen() override { return isOpened; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    // Reports playing as soon as it is open, because start() does nothing and there is no stream
    // to ask.
    bool isPlaying() override { return isOpened; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    // A bit mask: 3 sets bits 0 and 1, so both the left and right channels are active.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 3; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    bool opens, isOpened = false;
};

// Offers the same fixed list of names for input and output, and makes devices that either open or
// fail according to one flag. Passing no names stands for a machine without a sound card.
class FakeDeviceType final : public juce::AudioIODeviceType
{
public:
    FakeDeviceType (juce::StringArray deviceNames, bool devicesOpen)
        : juce::AudioIODeviceType ("Fake"), names (std::move (deviceNames)), open (devicesOpen) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return names; }
    // The first name is the default, which is why "Card A" is the one playing when two cards are
    // listed; -1 tells the manager there is none.
    int getDefaultDeviceIndex (bool) const override { return names.isEmpty() ? -1 : 0; }
    int getIndexOfDevice (juce::AudioIODevice* d, bool) const override { return d != nullptr ? names.indexOf (d->getName()) : -1; }
    // One device serves both directions, so createDevice looks at the first name alone.
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& name, const juce::String&) override
    {
        // The caller takes ownership of the device. An unknown or empty name gives nullptr.
        return names.contains (name) ? new FakeDevice (name, open) : nullptr;
    }

private:
    juce::StringArray names;
    bool open;
};

/** A machine's sound cards, as the Standalone's device manager finds them. */
struct Machine
{
    juce::AudioDeviceManager devices;
    juce::Value muteInput { juce::var (false) };

    Machine (juce::StringArray names, bool devicesOpen)
    {
        // Must come before initialise(): the device manager creates the platform's real device
        // types only while it has none, so adding the fake first keeps the real cards out.
        devices.addAudioDeviceType (std::make_unique<FakeDeviceType> (std::move (names), devicesOpen));
        // Asks for two inputs and two outputs and falls back to the default device. The returned
        // error is not needed: when the card refuses to open, the manager is left without a
        // current device, which is the state a test wants.
        devices.initialise (2, 2, nullptr, true);
    }
};

// Takes the first label among the direct children as the status line, so a label placed before it
// in the frame would be read instead.
juce::String statusOf (juce::Component& frame)
{
    for (auto* child : frame.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label->getText();
    return "(no status)";
}

/** Every text that a component and its descendants show. */
juce::StringArray textsIn (juce::Component& c)
{
    juce::StringArray texts;
    if (auto* label = dynamic_cast<juce::Label*> (&c))
        texts.add (label->getText());
    if (auto* button = dynamic_cast<juce::Button*> (&c))
        texts.add (button->getButtonText());
    // A combo box's items are not child components, so they are read from the box itself. Its
    // chosen text can appear a second time through the label it holds.
    if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
        for (int i = 0; i < box->getNumItems(); ++i)
            texts.add (box->getItemText (i));
    for (auto* child : c.getChildren())
        texts.addArray (textsIn (*child));
    return texts;
}

class StandaloneFrame : public ::testing::Test
{
protected:
    pmtest::Host host;
    void SetUp() override { host.prepare(); }
};

TEST_F (StandaloneFrame, SaysPlainlyWhatPlaysIt)
{
    // The case with no devices sets open to true, but there is nothing to open. The last case has
    // a playing card as well, so it also shows that the muted status takes precedence over the
    // playing one.
    struct Case { juce::StringArray devices; bool open; bool muted; juce::String status; };
    const Case cases[] = {
        { {}, true, false, "No audio device found" },
        { { "Card A" }, false, false, "No audio device is open" },
        { { "Card A", "Card B" }, true, false, "Playing through Card A" },
        { { "Card A" }, true, true, "Input muted" },
    };
    for (const auto& c : cases)
    {
        Machine machine (c.devices, c.open);
        // Set before the frame is built, so the status is right from construction and no messages
        // need to run. Machine is declared first because the frame refers to it and has to be
        // destroyed before it.
        machine.muteInput = c.muted;
        pm::StandaloneFrame frame (host.processor(), machine.devices, machine.muteInput);
        EXPECT_TRUE (statusOf (frame).startsWith (c.status)) << statusOf (frame);
    }
}

TEST_F (StandaloneFrame, FollowsTheDeviceAndTheMuteSwitch)
{
    Machine machine ({ "Card A" }, true);
    pm::StandaloneFrame frame (host.processor(), machine.devices, machine.muteInput);
    ASSERT_TRUE (statusOf (frame).startsWith ("Playing through Card A"));

    machine.muteInput = true;
    // juce::Value tells its listeners asynchronously, so the label changes only once the message
    // loop has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_TRUE (statusOf (frame).startsWith ("Input muted")) << statusOf (frame);

    auto setup = machine.devices.getAudioDeviceSetup();   // "none" chosen in the settings
    // The input is still muted here, so the expected text shows that a missing device outranks the
    // mute. It says "open", not "found", because Card A is still listed.
    setup.outputDeviceName = setup.inputDeviceName = {};
    machine.devices.setAudioDeviceSetup (setup, true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_TRUE (statusOf (frame).startsWith ("No audio device is open")) << statusOf (frame);
}

TEST_F (StandaloneFrame, ShowsTheEditorWholeAboveItsBar)
{
    Machine machine ({}, true);
    pm::StandaloneFrame frame (host.processor(), machine.devices, machine.muteInput);

    // The editor has to be the frame's first child, which is also the rearmost in JUCE's painting
    // order.
    auto* editor = dynamic_cast<PelmoraEditor*> (frame.getChildren()[0]);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (host.processor().getActiveEditor(), editor);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 760, 500));
    for (auto* child : frame.getChildren())
        if (child != editor)
        {
            // The editor ends at y = 500, so the frame's other children must start there or lower
            // and still fit inside the frame.
            EXPECT_GE (child->getY(), editor->getBottom()) << child->getName();
            EXPECT_TRUE (frame.getLocalBounds().contains (child->getBounds()));
        }
}

/** The colour met most often in an image. */
juce::Colour commonestColour (const juce::Image& image)
{
    std::map<juce::uint32, int> counts;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];
    // Needs an image with at least one pixel, as the result of max_element is dereferenced. On a
    // tie the lowest ARGB value wins, because the map is sorted by it.
    return juce::Colour (std::max_element (counts.begin(), counts.end(), [] (auto& a, auto& b) { return a.second < b.second; })->first);
}

// Matches the text on a button, not the component's name, and searches direct children only.
// Throws when there is no match, so the reference is always valid.
juce::Component& childNamed (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return *child;
    throw std::runtime_error ("no such child");
}

TEST_F (StandaloneFrame, TheBarAndTheAudioSettingsWearTheTiersColours)
{
    for (int tier = 0; tier < 4; ++tier)
    {
        host.processor().chain.setTier (tier);
        const auto theme = pm::themeFor (tier);
        Machine machine ({ "Card A" }, true);
        // Built after setTier, so the frame has to pick up the tier's colours on construction; no
        // timer tick runs in this test.
        pm::StandaloneFrame frame (host.processor(), machine.devices, machine.muteInput);

        const auto image = pmtest::snapshot (frame);
        // The editor fills rows 0 to 499 and the dividing line is row 500, so the bar's own area
        // starts at 501.
        const auto bar = juce::Rectangle<int> (0, 501, frame.getWidth(), frame.getHeight() - 501);
        EXPECT_EQ (commonestColour (image.getClippedImage (bar)), theme.background) << "tier " << tier;
        // The border is blended over the background first, so a translucent border colour compares
        // correctly; the tolerance leaves room for rounding.
        EXPECT_LT (pmtest::colourDistance (image.getPixelAt (10, 500), theme.background.overlaidWith (theme.border)), 1.5f) << "tier " << tier << ": the line over the bar";

        const auto button = childNamed (frame, "Audio Settings...").getBounds();
        EXPECT_LT (pmtest::colourDistance (image.getPixelAt (button.getX() + 4, button.getCentreY()), theme.panel), 12.0f) << "tier " << tier;

        const auto settings = frame.createAudioSettings();
        // The panel is in no window that would size it, so it needs bounds before the snapshot.
        settings->setSize (500, 420);
        const auto dialog = pmtest::snapshot (*settings);
        EXPECT_EQ (commonestColour (dialog), theme.background) << "tier " << tier;
        std::vector<juce::ComboBox*> boxes;
        // A std::function, because the lambda calls itself. Hidden components are skipped with
        // their children, as they leave no pixels in the snapshot to compare.
        std::function<void (juce::Component&)> findBoxes = [&] (juce::Component& c) {
            if (auto* combo = dynamic_cast<juce::ComboBox*> (&c); combo != nullptr && combo->isVisible())
                boxes.push_back (combo);
            for (auto* child : c.getChildren())
                if (child->isVisible())
                    findBoxes (*child);
        };
        findBoxes (*settings);
        // Without this the loop below would pass when no box was found.
        EXPECT_FALSE (boxes.empty());
        for (auto* combo : boxes)
        {
            // Converts a point 3 pixels inside the box's left edge, at mid-height, to the panel's
            // coordinates, which are those of the snapshot.
            const auto at = settings->getLocalPoint (combo, juce::Point<int> (3, combo->getHeight() / 2));
            EXPECT_LT (pmtest::colourDistance (dialog.getPixelAt (at.x, at.y), theme.panel), 12.0f) << "tier " << tier;
        }
    }
}

TEST_F (StandaloneFrame, TheBarTakesTheColoursOfANewTier)
{
    host.processor().chain.setTier (0);
    Machine machine ({ "Card A" }, true);
    pm::StandaloneFrame frame (host.processor(), machine.devices, machine.muteInput);
    auto* editor = dynamic_cast<PelmoraEditor*> (frame.getChildren()[0]);
    ASSERT_NE (editor, nullptr);

    host.processor().chain.setTier (2);
    // The tick lets the editor notice the new tier; the dispatch loop then gives the frame time to
    // follow.
    editor->timerCallback();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (pmtest::snapshot (frame).getPixelAt (4, frame.getHeight() - 4), pm::themeFor (2).background);
}

TEST (AudioSettingsPanel, OffersNoMidiAndSwitchesTheInputMute)
{
    Machine machine ({ "Card A" }, true);
    machine.muteInput = true;
    pm::AudioSettingsPanel panel (machine.devices, machine.muteInput, 2, 2);

    const auto texts = textsIn (panel);
    EXPECT_TRUE (texts.contains ("Card A")) << texts.joinIntoString (" | ");
    for (const auto& text : texts)
        EXPECT_FALSE (text.containsIgnoreCase ("MIDI")) << text;

    // JUCE's own selector, as the default Standalone shows it, does list them.
    juce::AudioDeviceSelectorComponent withMidi (machine.devices, 0, 2, 0, 2, true, false, true, false);
    // The control for the check above: it shows that textsIn does find MIDI entries when a
    // selector offers them.
    EXPECT_TRUE (textsIn (withMidi).joinIntoString (" ").contains ("MIDI"));

    juce::Button* mute = nullptr;
    for (auto* child : panel.getChildren())
        if (auto* b = dynamic_cast<juce::ToggleButton*> (child))
            mute = b;
    ASSERT_NE (mute, nullptr);
    EXPECT_TRUE (mute->getToggleState());
    // triggerClick() posts the click as a message, so the value changes only after the loop has
    // run. Muted at the start, it must end up false in the shared value.
    mute->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_FALSE ((bool) machine.muteInput.getValue());
}

#ifdef PELMORA_STANDALONE_PATH
TEST (StandaloneApp, WithoutADisplaySaysSoAndFails)
{
    // The second argument starts with a space because it is appended directly to the path.
    for (const char* arguments : { "", " --help" })
    {
        juce::ChildProcess app;
        // env removes both display variables for the child process only; the test's own
        // environment stays as it was.
        ASSERT_TRUE (app.start (juce::String ("env -u DISPLAY -u WAYLAND_DISPLAY ") + PELMORA_STANDALONE_PATH + arguments,
                                juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        // Reads until the output ends before waiting, so the app cannot stall on a full pipe. The
        // exit code is asked for only after the process has finished.
        const auto output = app.readAllProcessOutput();
        ASSERT_TRUE (app.waitForProcessToFinish (20000)) << arguments;
        EXPECT_NE (app.getExitCode(), 0u) << arguments;
        EXPECT_TRUE (output.contains ("needs a display")) << arguments << ": " << output;
    }
}
#endif

} // namespace
namespace {
TEST (ScratchDisplays, Print)
{
    // Prints one line per display and checks nothing; with no displays it prints nothing.
    for (auto& d : juce::Desktop::getInstance().getDisplays().displays)
        std::cout << "display " << d.totalArea.toString() << " scale " << d.scale << " dpi " << d.dpi << " standalone " << juce::JUCEApplicationBase::isStandaloneApp() << "\n";
}
}
