#pragma once

#include <cstddef>

namespace pmtools
{

/** Counts heap allocations and releases, and mutex locks, made by the current thread while it
    lives. Linking this library replaces operator new/delete, the malloc family and
    pthread_mutex_lock of the whole program to feed it. */
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    std::size_t allocations() const noexcept;

    /** Mutex locks taken by this thread meanwhile (not counted in sanitizer builds, whose
        runtimes own pthread_mutex_lock). */
    std::size_t locks() const noexcept;

    /** Counts only the allocations for which `filter` returns true (nullptr: all of them). The
        filter runs inside the allocator, so it must not allocate itself. */
    static void setFilter (bool (*filter)()) noexcept;
    std::size_t deallocations() const noexcept;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    std::size_t startAllocations, startDeallocations, startLocks;
};

} // namespace pmtools
