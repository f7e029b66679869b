#pragma once

#include <cstddef>

namespace pmtest
{

/** Counts heap allocations and releases made by the current thread while it lives. The test
    binary replaces operator new/delete and the malloc family to feed it. */
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    std::size_t allocations() const noexcept;

    /** Counts only the allocations for which `filter` returns true (nullptr: all of them). The
        filter runs inside the allocator, so it must not allocate itself. */
    static void setFilter (bool (*filter)()) noexcept;
    std::size_t deallocations() const noexcept;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    std::size_t startAllocations, startDeallocations;
};

} // namespace pmtest
