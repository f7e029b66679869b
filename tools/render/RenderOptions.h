#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

namespace pmrender
{

constexpr int numChainSlots = 4;

/** What the command line asked for. */
struct RenderOptions
{
    juce::StringArray inputs;          // files and folders as given, "-" for standard input; none: the demo
    juce::File output;                 // none: named after the input
    bool outputToStdout = false;       // -o -
    juce::File outputFolder;           // -O
    int workers = 0;                   // 0: one per CPU the process may run on
    int variations = 0;
    double streamTimeout = 10.0;       // seconds a pipe or FIFO may stay silent
    bool skipExisting = false;
    struct Shard { int index, count; };
    std::optional<Shard> shard;        // render only the files k with k mod count == index
    std::optional<juce::int64> seed;
    int pulls = 0;
    juce::String preset;               // a file, or a name looked up beside it and in the preset folder
    juce::File savePreset;
    std::optional<int> tier;           // pull until a pull of this tier (0..3) comes up
    std::optional<std::array<int, numChainSlots>> chain;   // effect types by slot, 0 for empty
    std::optional<double> mix;
    std::array<std::optional<double>, numChainSlots> amounts;
    std::array<bool, numChainSlots> bypassed {};
    bool dry = false;
    juce::File snapshot;               // paint the editor to this PNG instead of writing audio
    int blockSize = 512;
    std::optional<double> bpm;
    std::optional<double> tailSeconds; // none: until the output has died away
    int bits = 24;                     // 16, 24, or 32 for floats
    std::optional<double> outputRate;  // none: the input's
    bool matchInputLoudness = false;
    std::optional<double> loudnessTarget;   // LUFS
    int verbosity = 1;                 // 0 with -q, 2 and more with -v
    bool json = false;
    bool showChain = false;
    bool help = false;
    bool version = false;
    bool listEffects = false;
    bool listPresets = false;
    bool bashCompletion = false;

    bool quiet() const noexcept { return verbosity == 0; }
};

/** Decodes the raw arguments after the program name. JUCE strings must hold valid UTF-8, and a
    Linux file name may be any bytes, so an argument that is not UTF-8 is refused with an error. */
std::optional<juce::StringArray> decodeArguments (int count, const char* const* arguments, juce::String& error);

/** Parses the arguments after the program name as GNU tools do (--name=value, -j4, bundled
    flags, "--"); on failure returns nothing and sets error. */
std::optional<RenderOptions> parseOptions (const juce::StringArray& args, juce::String& error);

/** The effect type of a catalogue name in any letter case, 0 for an empty slot ("", "-" or
    "empty"), or nothing for a name the catalogue does not know. */
std::optional<int> effectTypeNamed (const juce::String& name);

/** The --help text, made from the table of options. */
juce::String usage();

/** A bash completion script for the tool, made from the same table. */
juce::String bashCompletion();

/** The --version line. */
juce::String versionText();

} // namespace pmrender
