/*
 * Combines a build macro, a process-wide switch and a processor check into one answer, worked out
 * afresh on each call.
 */
#include "fx/LaneChoice.h"

#include <atomic>

namespace pm::wide
{

namespace
{
    std::atomic<bool> narrowOnly { false };
}

bool available() noexcept
{
#if defined (PELMORA_WIDE_LANES)
    // Relaxed order is enough, as the flag publishes no other data.
    return ! narrowOnly.load (std::memory_order_relaxed) && __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}

void forceNarrowLanes (bool narrow) noexcept
{
    narrowOnly.store (narrow, std::memory_order_relaxed);
}

} // namespace pm::wide
