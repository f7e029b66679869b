#include "PluginAllocations.h"

#include "support/AllocationCounter.h"

#include <execinfo.h>
#include <link.h>

namespace pmvalidate
{

namespace
{
    struct Range { std::uintptr_t begin = 0, end = 0; };
    constexpr int maxRanges = 16;
    Range ranges[maxRanges];
    int numRanges = 0;
    const char* wanted = nullptr;

    int collect (dl_phdr_info* info, size_t, void*)
    {
        if (info->dlpi_name == nullptr || std::strstr (info->dlpi_name, wanted) == nullptr)
            return 0;
        for (int i = 0; i < info->dlpi_phnum && numRanges < maxRanges; ++i)
        {
            const auto& ph = info->dlpi_phdr[i];
            if (ph.p_type == PT_LOAD && (ph.p_flags & PF_X) != 0)
                ranges[numRanges++] = { info->dlpi_addr + ph.p_vaddr, info->dlpi_addr + ph.p_vaddr + ph.p_memsz };
        }
        return 0;
    }

    bool fromPlugin()
    {
        void* frames[64];
        const int n = backtrace (frames, 64);
        for (int f = 0; f < n; ++f)
        {
            const auto address = reinterpret_cast<std::uintptr_t> (frames[f]);
            for (int r = 0; r < numRanges; ++r)
                if (address >= ranges[r].begin && address < ranges[r].end)
                    return true;
        }
        return false;
    }
}

bool countOnlyAllocationsFrom (const juce::String& sharedObjectName)
{
    static juce::String name;
    name = sharedObjectName;
    wanted = name.toRawUTF8();
    numRanges = 0;
    dl_iterate_phdr (collect, nullptr);

    // The first backtrace() loads the unwinder, which allocates: do it here, not in the hook.
    void* warm[4];
    backtrace (warm, 4);

    pmtest::AllocationCounter::setFilter (numRanges > 0 ? fromPlugin : nullptr);
    return numRanges > 0;
}

} // namespace pmvalidate
