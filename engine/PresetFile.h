#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace pm
{

/** The extension of preset files. */
inline constexpr const char* presetExtension = ".brixel";

/** The folder presets live in by default: "Pelmora Presets" in the user's documents. */
juce::File presetFolder();

/** Writes a state document as a preset: UTF-8 XML with JUCE's default text format, through a
    temporary file, so an existing preset is replaced whole or not at all. */
bool writePresetFile (const juce::XmlElement& state, const juce::File& file);

/** Parses a preset file; nothing when the file is missing, unreadable, not UTF-8 or not
    well-formed XML. */
std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file);

} // namespace pm
