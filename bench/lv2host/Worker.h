#pragma once

#include <lilv/lilv.h>
#include <lv2/worker/worker.h>

#include <cstdint>
#include <vector>

namespace lv2host
{

/** The worker of one instance, run in step with the block loop, as a host that renders offline
    runs it: work scheduled during a block is done at once, on the same thread, and its responses
    are handed back right after that block's run(), then end_run(). Its cost counts in the
    plug-in's time, as it would on a real host's other core. */
class Worker
{
public:
    Worker();
    Worker (const Worker&) = delete;
    Worker& operator= (const Worker&) = delete;

    /** The worker:schedule feature to instantiate with; it points at this object. */
    const LV2_Feature* feature() const { return &scheduleFeature; }

    /** Takes the instance's worker interface, if it has one; before the first block. */
    void attach (LilvInstance* instance);

    /** Hands the responses of the block just run to the instance. */
    void endBlock();

private:
    static LV2_Worker_Status scheduleWork (LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data);
    static LV2_Worker_Status respond (LV2_Worker_Respond_Handle handle, uint32_t size, const void* data);

    LV2_Worker_Schedule schedule {};
    LV2_Feature scheduleFeature {};
    const LV2_Worker_Interface* iface = nullptr;
    LV2_Handle handle = nullptr;
    std::vector<std::vector<uint8_t>> responses;
    size_t pending = 0;
};

} // namespace lv2host
