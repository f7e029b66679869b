#include "PluginAllocations.h"

#include "tools/common/AllocationCounter.h"

#include <cstring>
#include <execinfo.h>
#include <link.h>

namespace pmvalidate
{

namespace
{
    struct Range
    {
        std::uintptr_t begin = 0, end = 0;
        bool contains (std::uintptr_t a) const noexcept { return a >= begin && a < end; }
    };

    // Read by the allocation hook, so a fixed array: the hook must not allocate.
    constexpr int maxRanges = 16;
    struct Ranges
    {
        Range items[maxRanges];
        int size = 0;
        void add (Range r) noexcept { if (size < maxRanges) items[size++] = r; }
        bool contains (std::uintptr_t a) const noexcept
        {
            for (int i = 0; i < size; ++i)
                if (items[i].contains (a))
                    return true;
            return false;
        }
    };
    Ranges objectCode;

    int collect (dl_phdr_info* info, size_t, void* wanted)
    {
        if (info->dlpi_name == nullptr || std::strstr (info->dlpi_name, static_cast<const char*> (wanted)) == nullptr)
            return 0;

        for (int i = 0; i < info->dlpi_phnum; ++i)
        {
            const auto& ph = info->dlpi_phdr[i];
            if (ph.p_type == PT_LOAD && (ph.p_flags & PF_X) != 0)
                objectCode.add ({ info->dlpi_addr + ph.p_vaddr, info->dlpi_addr + ph.p_vaddr + ph.p_memsz });
        }
        return 0;
    }

    bool objectOnStack()
    {
        void* frames[64];
        const int n = backtrace (frames, 64);
        for (int f = 0; f < n; ++f)
            // Return addresses point after the call; one byte back is inside the caller.
            if (objectCode.contains (reinterpret_cast<std::uintptr_t> (frames[f]) - 1))
                return true;
        return false;
    }
}

bool countAllocationsOf (const juce::String& sharedObjectName, juce::String& error)
{
    objectCode.size = 0;
    dl_iterate_phdr (collect, const_cast<char*> (sharedObjectName.toRawUTF8()));

    // The first backtrace() loads the unwinder, which allocates: do it here, not in the hook.
    void* warm[4];
    backtrace (warm, 4);

    if (objectCode.size == 0)
    {
        error = "no loaded object matches " + sharedObjectName;
        pmtools::AllocationCounter::setFilter (nullptr);
        return false;
    }
    pmtools::AllocationCounter::setFilter (objectOnStack);
    return true;
}

} // namespace pmvalidate
