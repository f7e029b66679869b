#include "PluginAllocations.h"

#include "tools/common/AllocationCounter.h"

#include <elf.h>
#include <execinfo.h>
#include <link.h>

#include <map>
#include <vector>

namespace pmvalidate
{

namespace
{
    struct Range
    {
        std::uintptr_t begin = 0, end = 0;
        bool contains (std::uintptr_t a) const noexcept { return a >= begin && a < end; }
    };

    // Read by the allocation hook, so fixed arrays: the hook must not allocate.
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
    Ranges objectCode, processBlockCode;

    // Every function whose mangled name starts so is PelmoraProcessor::processBlock (any overload
    // and the compiler's split-off .cold parts).
    constexpr const char* processBlockPrefix = "_ZN16PelmoraProcessor12processBlock";

    /** Offsets of processBlock's code within an ELF file, from its symbol table (hidden symbols
        are not in the dynamic table, so dladdr cannot see them). */
    std::vector<Range> processBlockOffsets (const juce::File& file)
    {
        juce::MemoryBlock data;
        if (! file.loadFileAsData (data) || data.getSize() < sizeof (Elf64_Ehdr))
            return {};
        const auto* bytes = static_cast<const char*> (data.getData());
        const auto* header = reinterpret_cast<const Elf64_Ehdr*> (bytes);
        if (std::memcmp (header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64
            || header->e_shoff + (std::size_t) header->e_shnum * sizeof (Elf64_Shdr) > data.getSize())
            return {};

        const auto* sections = reinterpret_cast<const Elf64_Shdr*> (bytes + header->e_shoff);
        std::vector<Range> found;
        for (int s = 0; s < header->e_shnum; ++s)
        {
            const auto& symtab = sections[s];
            if (symtab.sh_type != SHT_SYMTAB || symtab.sh_link >= header->e_shnum)
                continue;
            const auto& strtab = sections[symtab.sh_link];
            if (symtab.sh_offset + symtab.sh_size > data.getSize() || strtab.sh_offset + strtab.sh_size > data.getSize())
                continue;

            const auto* symbols = reinterpret_cast<const Elf64_Sym*> (bytes + symtab.sh_offset);
            const auto count = symtab.sh_size / sizeof (Elf64_Sym);
            const std::size_t prefixLength = std::strlen (processBlockPrefix);
            for (std::size_t i = 0; i < count; ++i)
            {
                const auto& sym = symbols[i];
                if (ELF64_ST_TYPE (sym.st_info) != STT_FUNC || sym.st_size == 0 || sym.st_name + prefixLength >= strtab.sh_size)
                    continue;
                if (std::strncmp (bytes + strtab.sh_offset + sym.st_name, processBlockPrefix, prefixLength) == 0)
                    found.push_back ({ sym.st_value, sym.st_value + sym.st_size });
            }
        }
        return found;
    }

    struct Search
    {
        const char* wanted;
        std::map<juce::String, std::vector<Range>>& offsetsByFile;
    };

    int collect (dl_phdr_info* info, size_t, void* context)
    {
        auto& search = *static_cast<Search*> (context);
        if (info->dlpi_name == nullptr || std::strstr (info->dlpi_name, search.wanted) == nullptr)
            return 0;

        for (int i = 0; i < info->dlpi_phnum; ++i)
        {
            const auto& ph = info->dlpi_phdr[i];
            if (ph.p_type == PT_LOAD && (ph.p_flags & PF_X) != 0)
                objectCode.add ({ info->dlpi_addr + ph.p_vaddr, info->dlpi_addr + ph.p_vaddr + ph.p_memsz });
        }

        const juce::String path (info->dlpi_name);
        auto cached = search.offsetsByFile.find (path);
        if (cached == search.offsetsByFile.end())
            cached = search.offsetsByFile.emplace (path, processBlockOffsets (juce::File (path))).first;
        for (const auto& r : cached->second)
            processBlockCode.add ({ info->dlpi_addr + r.begin, info->dlpi_addr + r.end });
        return 0;
    }

    template <const Ranges& code>
    bool onStack()
    {
        void* frames[64];
        const int n = backtrace (frames, 64);
        for (int f = 0; f < n; ++f)
            // Return addresses point after the call; one byte back is inside the caller.
            if (code.contains (reinterpret_cast<std::uintptr_t> (frames[f]) - 1))
                return true;
        return false;
    }
}

void setAllocationScope (AllocationScope scope)
{
    pmtools::AllocationCounter::setFilter (scope == AllocationScope::processBlock ? onStack<processBlockCode> : onStack<objectCode>);
}

bool countAllocationsOf (const juce::String& sharedObjectName, AllocationScope scope, juce::String& error)
{
    // The symbol tables are read once per file; a re-instantiated plug-in may sit elsewhere.
    static std::map<juce::String, std::vector<Range>> offsetsByFile;
    Search search { sharedObjectName.toRawUTF8(), offsetsByFile };
    objectCode.size = 0;
    processBlockCode.size = 0;
    dl_iterate_phdr (collect, &search);

    // The first backtrace() loads the unwinder, which allocates: do it here, not in the hook.
    void* warm[4];
    backtrace (warm, 4);

    if (objectCode.size == 0)
        error = "no loaded object matches " + sharedObjectName;
    else if (processBlockCode.size == 0)
        error = "PelmoraProcessor::processBlock is not in the symbol table of " + sharedObjectName + " (stripped?)";
    else
    {
        setAllocationScope (scope);
        return true;
    }
    pmtools::AllocationCounter::setFilter (nullptr);
    return false;
}

} // namespace pmvalidate
