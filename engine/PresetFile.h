#pragma once

#include "engine/StateDocument.h"

namespace pm
{

/** The extension of preset files. */
inline constexpr const char* presetExtension = ".brixel";

/** The folder presets live in by default: "Pelmora Presets" in the user's documents. */
juce::File presetFolder();

/** Writes a state document as a preset: UTF-8 XML with JUCE's default text format, through a
    temporary file, so an existing preset is replaced whole or not at all. */
bool writePresetFile (const juce::XmlElement& state, const juce::File& file);

/** Reads a preset file as a state document; a missing or unreadable file is not XML. */
DocumentRead readPresetFile (const juce::File& file);

} // namespace pm
