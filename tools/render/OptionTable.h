#pragma once

#include "RenderOptions.h"

#include <functional>
#include <vector>

namespace pmrender
{

/** What a shell should offer for an option's value. */
enum class Completes { nothing, words, outputFile, folder, preset, presetFile, picture, effects };

/** One option, the single place its names, value, help and completion are spelled. */
struct OptionSpec
{
    char shortName;              // 0 for none
    const char* longName;        // without the dashes
    const char* value;           // the value's name in the help, or nullptr for a flag
    const char* section;
    const char* help;            // one paragraph; the help text wraps it
    Completes completes = Completes::nothing;
    const char* words = "";      // for Completes::words
    bool repeatable = false;     // every value counts, not only the last

    /** Sets the option from its value (empty for a flag); returns why the value is refused, or
        an empty string. */
    std::function<juce::String (RenderOptions&, const juce::String& value)> apply;

    juce::String spelled() const { return juce::String ("--") + longName; }
};

/** Every option, in the order of the help text. */
const std::vector<OptionSpec>& optionTable();

/** The sections of the help text, in order. */
const juce::StringArray& optionSections();

/** The catalogue's effect names, for messages and completion. */
juce::StringArray effectNames();

} // namespace pmrender
