/*
 * Stores state documents as files and reads them back, leaving all parsing to readStateDocument.
 */
#include "engine/PresetFile.h"

namespace pm
{

juce::File presetFolder()
{
    // Only forms the path; the folder itself may not exist yet.
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Pelmora Presets");
}

bool writePresetFile (const juce::XmlElement& state, const juce::File& file)
{
    return state.writeTo (file, juce::XmlElement::TextFormat());
}

DocumentRead readPresetFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return {};
    return readStateDocument (bytes.getData(), bytes.getSize());
}

} // namespace pm
