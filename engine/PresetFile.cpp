#include "engine/PresetFile.h"

#include "engine/StateText.h"

namespace pm
{

juce::File presetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Pelmora Presets");
}

bool writePresetFile (const juce::XmlElement& state, const juce::File& file)
{
    return state.writeTo (file, juce::XmlElement::TextFormat());
}

std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return {};
    return parseXmlBytes (bytes.getData(), bytes.getSize());
}

} // namespace pm
