#pragma once

#include <lv2/urid/urid.h>

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace lv2host
{

/** The host's URID table behind the urid:map and urid:unmap features. Plug-ins may map from any
    thread (JUCE's wrapper maps on instantiation, others in run()), so the table takes a lock;
    the timed loop maps nothing itself. */
class UridMap
{
public:
    UridMap();

    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid);

    LV2_URID_Map* mapFeature() { return &mapData; }
    LV2_URID_Unmap* unmapFeature() { return &unmapData; }

private:
    std::mutex lock;
    std::unordered_map<std::string, LV2_URID> ids;
    std::deque<std::string> uris; // uris[id - 1]; a deque keeps unmapped pointers valid as it grows
    LV2_URID_Map mapData;
    LV2_URID_Unmap unmapData;
};

} // namespace lv2host
