/*
 * Runs a plug-in's scheduled work at once and keeps the responses until the block is over.
 * scheduleWork() calls the plug-in's work(), which answers through respond(), and endBlock()
 * delivers the answers.
 */
#include "Worker.h"

namespace lv2host
{

Worker::Worker()
{
    schedule.handle = this;
    schedule.schedule_work = scheduleWork;
    scheduleFeature = LV2_Feature { LV2_WORKER__schedule, &schedule };
}

void Worker::attach (LilvInstance* instance)
{
    iface = static_cast<const LV2_Worker_Interface*> (lilv_instance_get_extension_data (instance, LV2_WORKER__interface));
    handle = lilv_instance_get_handle (instance);
}

LV2_Worker_Status Worker::scheduleWork (LV2_Worker_Schedule_Handle self, uint32_t size, const void* data)
{
    auto& worker = *static_cast<Worker*> (self);
    // Also the answer before attach(), so work scheduled during instantiation is refused.
    if (worker.iface == nullptr || worker.iface->work == nullptr)
        return LV2_WORKER_ERR_UNKNOWN;
    return worker.iface->work (worker.handle, respond, self, size, data);
}

LV2_Worker_Status Worker::respond (LV2_Worker_Respond_Handle self, uint32_t size, const void* data)
{
    auto& worker = *static_cast<Worker*> (self);
    const auto* bytes = static_cast<const uint8_t*> (data);
    // pending counts the responses in use; slots past it keep their memory for later blocks. If
    // the list grows during delivery, the inner buffers stay put, so the data being delivered
    // remains valid.
    if (worker.pending == worker.responses.size())
        worker.responses.emplace_back();
    worker.responses[worker.pending++].assign (bytes, bytes + size);
    return LV2_WORKER_SUCCESS;
}

void Worker::endBlock()
{
    if (iface == nullptr)
        return;
    // A response may schedule more work, whose responses come after it in the same list.
    for (size_t i = 0; i < pending; ++i)
        if (iface->work_response != nullptr)
            iface->work_response (handle, (uint32_t) responses[i].size(), responses[i].data());
    pending = 0;
    if (iface->end_run != nullptr)
        iface->end_run (handle);
}

} // namespace lv2host
