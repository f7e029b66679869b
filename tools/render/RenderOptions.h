#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace pmrender
{

/** What the command line asked for. */
struct RenderOptions
{
    juce::File input;                  // none: render the built-in demo signal
    juce::File output;
    std::optional<juce::int64> seed;
    int pulls = 0;
    juce::File preset;
    juce::File savePreset;
    std::optional<int> tier;           // pull until a pull of this tier (0..3) comes up
    juce::File snapshot;               // paint the editor to this PNG instead of writing audio
    int blockSize = 512;
    std::optional<double> bpm;
    double tailSeconds = 0.0;
    bool floatOutput = false;
    bool quiet = false;
    bool help = false;
};

/** Decodes the raw arguments after the program name. JUCE strings must hold valid UTF-8, and a
    Linux file name may be any bytes, so an argument that is not UTF-8 is refused with an error. */
std::optional<juce::StringArray> decodeArguments (int count, const char* const* arguments, juce::String& error);

/** Parses the arguments after the program name; on failure returns nothing and sets error. */
std::optional<RenderOptions> parseOptions (const juce::StringArray& args, juce::String& error);

/** The --help text. */
juce::String usage();

} // namespace pmrender
