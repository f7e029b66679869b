// A state document of any content, as XML text.
#include "FuzzHost.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& host = pmfuzz::FuzzHost::get();
    if (auto xml = juce::parseXML (juce::String::fromUTF8 ((const char*) data, (int) std::min<size_t> (size, 1 << 20))))
        host.processor().loadStateXml (*xml);
    host.processSomeAudio();
    return 0;
}
