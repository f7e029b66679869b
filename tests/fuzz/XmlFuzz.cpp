// A state document of any content, as text: parsed the way state blocks and presets are, then
// applied.
#include "tests/fuzz/FuzzHost.h"

#include "engine/StateDocument.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& host = pmfuzz::FuzzHost::get();
    const auto document = pm::readStateDocument (data, std::min<size_t> (size, 1 << 20));
    if (document.xml != nullptr)
        host.processor().loadStateXml (*document.xml);
    host.processSomeAudio();
    return 0;
}
