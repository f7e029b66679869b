/*
 * Detects AVX2 at start-up and holds the switch between eight and four lanes.
 */
#include "dsp/Lanes.h"

namespace pm::lanes
{

namespace
{
    bool machineRunsWide() noexcept
    {
#if PM_WIDE_LANES
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
#else
        return false;
#endif
    }

    const bool machineWide = machineRunsWide();
}

std::atomic<bool> detail::runsWide { machineWide };

void forceNarrow (bool narrow) noexcept
{
    // Lifting the restriction can't enable eight lanes the machine lacks.
    detail::runsWide.store (machineWide && ! narrow, std::memory_order_relaxed);
}

} // namespace pm::lanes
