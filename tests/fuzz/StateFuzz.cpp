// The host's state call: any bytes may arrive as a saved project.
#include "tests/fuzz/FuzzHost.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& host = pmfuzz::FuzzHost::get();
    host.processor().setStateInformation (data, (int) std::min<size_t> (size, 1 << 20));
    host.processSomeAudio();
    return 0;
}
