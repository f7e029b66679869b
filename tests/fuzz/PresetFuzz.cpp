// A preset file of any content, read from disk as the preset menu and the render tool do.
#include "tests/fuzz/FuzzHost.h"

#include "engine/PresetFile.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& host = pmfuzz::FuzzHost::get();
    static const juce::TemporaryFile file { juce::String (pm::presetExtension) };
    file.getFile().replaceWithData (data, size);
    const auto preset = pm::readPresetFile (file.getFile());
    if (preset.xml != nullptr)
        host.processor().loadStateXml (*preset.xml);
    host.processSomeAudio();
    return 0;
}
