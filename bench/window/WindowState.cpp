// Writes the Standalone's settings for bench/window-cpu.sh: a chain pulled to the tier asked for,
// all four slots filled so that four cards show, and the input muted or heard.

#include "engine/PelmoraProcessor.h"

#include <cstdio>

namespace
{
// Turns a label into its tier, 0 to 3, by exact match; -1 means no such tier.
int tierNamed (const juce::String& name)
{
    for (int tier = 0; tier < 4; ++tier)
        if (name == pm::tierLabel (tier))
            return tier;
    return -1;
}
}

int main (int argc, char** argv)
{
    // Declared before the processor, so JUCE's message system outlives it.
    const juce::ScopedJuceInitialiser_GUI gui;
    // A missing argument becomes -1 too, so a single test below catches both.
    const int tier = argc >= 3 ? tierNamed (argv[2]) : -1;
    const bool listen = argc == 4 && juce::String (argv[3]) == "--listen";
    if (tier < 0 || (argc == 4 && ! listen) || argc > 4)
    {
        std::fputs ("Usage: pelmora-bench-window-state SETTINGS_FILE N|R|SR|SSR [--listen]\n"
                    "  writes the Standalone's settings with a chain of that tier; --listen unmutes its input\n", stderr);
        return 1;
    }

    PelmoraProcessor processor (3);
    // Rolls until the tier comes up, at most 1000 times.
    for (int i = 0; i < 1000 && processor.chain.tier() != tier; ++i)
        processor.roll();
    // Type 0 is an empty slot. Counting down from the last type by slot number gives each filled
    // slot a different type: slot 0 would get numFxTypes, slot 3 numFxTypes - 3.
    for (size_t i = 0; i < processor.slots.size(); ++i)
        if (processor.chain.slotType ((int) i) == 0)
            processor.slots[i].publish (pm::numFxTypes - (int) i, 0.5f, 0.5f, 0.5f);

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    file.getParentDirectory().createDirectory();
    juce::PropertiesFile settings (file, {});
    // JUCE's Standalone wrapper reads its state and mute setting under these keys; the binary
    // state is stored as text.
    settings.setValue ("filterState", state.toBase64Encoding());
    settings.setValue ("shouldMuteInput", ! listen);
    if (! settings.saveIfNeeded())
    {
        std::fprintf (stderr, "pelmora-bench-window-state: cannot write %s\n", argv[1]);
        return 2;
    }
    return 0;
}
