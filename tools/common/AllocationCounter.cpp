/*
 * Counts heap calls, and mutex locks outside sanitizer builds, by standing in for the functions
 * that perform them and forwarding each call to the real implementation. The counts are kept per
 * thread and only grow while at least one AllocationCounter is alive on that thread. A counter
 * remembers the totals at its construction and reports the difference, so nested counters can
 * share them. The optional filter is the one piece of state shared by all threads.
 */
#include "tools/common/AllocationCounter.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <pthread.h>

#if PELMORA_SANITIZED
// A sanitizer owns the malloc family; only operator new and delete are counted, and they
// allocate through the sanitizer's malloc so that it still checks every block.
namespace
{
    void* rawMalloc (std::size_t size) { return std::malloc (size); }
    // aligned_alloc expects a size that is a multiple of the alignment, so it is rounded up: 20
    // bytes at alignment 16 become 32.
    void* rawMemalign (std::size_t alignment, std::size_t size) { return std::aligned_alloc (alignment, (size + alignment - 1) / alignment * alignment); }
    void rawFree (void* p) { std::free (p); }
}
#else
// glibc's own entry points, so that the replacements below can forward to them.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);
extern "C" void __libc_free (void*);

namespace
{
    // Goes straight to glibc, because calling malloc here would enter the replacement below and
    // count each operator new twice.
    void* rawMalloc (std::size_t size) { return __libc_malloc (size); }
    void* rawMemalign (std::size_t alignment, std::size_t size) { return __libc_memalign (alignment, size); }
    void rawFree (void* p) { __libc_free (p); }
}
#endif

namespace
{
    // A depth, not a flag: when an inner counter is destroyed, the outer one keeps counting.
    thread_local int armed = 0;
    thread_local std::size_t allocationCount = 0;
    thread_local std::size_t deallocationCount = 0;
    thread_local std::size_t lockCount = 0;

    // PELMORA_ALLOC_TRAP=1 stops a debugger at the first counted allocation, to see who made it.
    const bool trapOnAllocation = std::getenv ("PELMORA_ALLOC_TRAP") != nullptr;

    // Atomic because any thread may be allocating while setFilter stores a new function.
    std::atomic<bool (*)()> filter { nullptr };
    thread_local bool inFilter = false;

    // Asks the filter whether the current call counts. An allocation made by the filter itself
    // comes back here with inFilter set and is left out, which also stops endless recursion.
    bool counts() noexcept
    {
        // Loaded once, so the null test and the call see the same pointer even if the filter is
        // replaced in between.
        auto* f = filter.load();
        if (f == nullptr)
            return true;
        if (inFilter)
            return false;
        inFilter = true;
        const bool result = f();
        inFilter = false;
        return result;
    }

    inline void noteAllocation() noexcept
    {
        // armed is tested first, so the filter is not called on threads without a live counter.
        if (armed > 0 && counts())
        {
            ++allocationCount;
            if (trapOnAllocation)
                std::raise (SIGTRAP);
        }
    }
    // Releasing null is not counted. The filter judges the moment of release, not of allocation,
    // so the two counts need not match under a filter.
    inline void noteRelease (void* p) noexcept { if (armed > 0 && p != nullptr && counts()) ++deallocationCount; }

    void* allocate (std::size_t size)
    {
        noteAllocation();
        // operator new must return a non-null pointer even for zero bytes, while malloc (0) may
        // return null, so one byte is requested.
        if (void* p = rawMalloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }

    // Takes size before alignment, the reverse of rawMemalign.
    void* allocateAligned (std::size_t size, std::size_t alignment)
    {
        noteAllocation();
        if (void* p = rawMemalign (alignment, size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }

    void release (void* p) noexcept
    {
        noteRelease (p);
        rawFree (p);
    }
}

// The project builds with hidden visibility; the replacements must be seen by every library in
// the process, so they are exported explicitly.
#define PMTOOLS_EXPORT __attribute__ ((visibility ("default")))

#if ! PELMORA_SANITIZED
extern "C"
{
    PMTOOLS_EXPORT void* malloc (std::size_t size) { noteAllocation(); return __libc_malloc (size); }
    PMTOOLS_EXPORT void* calloc (std::size_t n, std::size_t size) { noteAllocation(); return __libc_calloc (n, size); }
    // Counts as one allocation and no release, even if the block moves.
    PMTOOLS_EXPORT void* realloc (void* p, std::size_t size) { noteAllocation(); return __libc_realloc (p, size); }
    PMTOOLS_EXPORT void free (void* p) { release (p); }
    PMTOOLS_EXPORT void* memalign (std::size_t alignment, std::size_t size) { noteAllocation(); return __libc_memalign (alignment, size); }
    PMTOOLS_EXPORT void* aligned_alloc (std::size_t alignment, std::size_t size) { noteAllocation(); return __libc_memalign (alignment, size); }
    // Failure is reported through the return value, and *out is left untouched.
    PMTOOLS_EXPORT int posix_memalign (void** out, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return 12; // ENOMEM
        *out = p;
        return 0;
    }

    // glibc's own lock, under its older versioned name, which this replacement forwards to.
    int glibcMutexLock (pthread_mutex_t*);
    __asm__ (".symver glibcMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");

    // Locks bypass the filter, and each is counted before any waiting starts.
    PMTOOLS_EXPORT int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        if (armed > 0)
            ++lockCount;
        return glibcMutexLock (mutex);
    }
}
#endif

PMTOOLS_EXPORT void* operator new (std::size_t size) { return allocate (size); }
PMTOOLS_EXPORT void* operator new[] (std::size_t size) { return allocate (size); }
PMTOOLS_EXPORT void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The exception must stop here: callers of the nothrow form expect null, and letting it leave
    // a noexcept function would terminate the program.
    try { return allocate (size); } catch (...) { return nullptr; }
}
PMTOOLS_EXPORT void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
PMTOOLS_EXPORT void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, (std::size_t) a); }
PMTOOLS_EXPORT void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, (std::size_t) a); }

// All forms of delete share one path, since the underlying free needs neither size nor alignment.
PMTOOLS_EXPORT void operator delete (void* p) noexcept { release (p); }
PMTOOLS_EXPORT void operator delete[] (void* p) noexcept { release (p); }
PMTOOLS_EXPORT void operator delete (void* p, std::size_t) noexcept { release (p); }
PMTOOLS_EXPORT void operator delete[] (void* p, std::size_t) noexcept { release (p); }
PMTOOLS_EXPORT void operator delete (void* p, std::align_val_t) noexcept { release (p); }
PMTOOLS_EXPORT void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
PMTOOLS_EXPORT void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
PMTOOLS_EXPORT void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }

namespace pmtools
{

// Totals are copied before arming. The counter must be read and destroyed on the thread that
// created it, because the totals and armed are thread-local.
AllocationCounter::AllocationCounter() noexcept
    : startAllocations (allocationCount), startDeallocations (deallocationCount), startLocks (lockCount)
{
    ++armed;
}

AllocationCounter::~AllocationCounter() { --armed; }

// Applies to every thread and outlives any counter; it stays until another call replaces it.
void AllocationCounter::setFilter (bool (*f)()) noexcept { filter = f; }

// With a total of 7 at construction and 10 now, the result is 3.
std::size_t AllocationCounter::allocations() const noexcept { return allocationCount - startAllocations; }
std::size_t AllocationCounter::deallocations() const noexcept { return deallocationCount - startDeallocations; }
std::size_t AllocationCounter::locks() const noexcept { return lockCount - startLocks; }

} // namespace pmtools
