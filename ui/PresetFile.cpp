/*
 * Writes a state's XML tree to a file and parses it back, reporting failure as false or null.
 */
#include "ui/PresetFile.h"

namespace pm
{

bool writePresetFile (const juce::XmlElement& state, const juce::File& file)
{
    return state.writeTo (file, juce::XmlElement::TextFormat());
}

std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};
    return juce::parseXML (file);
}

} // namespace pm
