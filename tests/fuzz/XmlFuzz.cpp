// A state document of any content, as text: parsed the way state blocks and presets are, then
// applied.
#include "tests/fuzz/FuzzHost.h"

#include "engine/StateText.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& host = pmfuzz::FuzzHost::get();
    if (auto xml = pm::parseXmlBytes (data, std::min<size_t> (size, 1 << 20)))
        host.processor().loadStateXml (*xml);
    host.processSomeAudio();
    return 0;
}
