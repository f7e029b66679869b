/*
 * Gives each URI a number on first sight and the same number ever after, under one lock for both
 * directions. The C callbacks find the table through their handle.
 */
#include "UridMap.h"

namespace lv2host
{

UridMap::UridMap()
{
    mapData.handle = this;
    mapData.map = [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); };
    unmapData.handle = this;
    unmapData.unmap = [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*> (h)->unmap (id); };
}

LV2_URID UridMap::map (const char* uri)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = ids.find (uri);
    if (found != ids.end())
        return found->second;

    uris.emplace_back (uri);
    // Taken after the append, so ids start at 1; LV2 keeps 0 for "no URID".
    const auto id = static_cast<LV2_URID> (uris.size());
    ids.emplace (uri, id);
    return id;
}

const char* UridMap::unmap (LV2_URID urid)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (urid == 0 || urid > uris.size())
        return nullptr;
    return uris[urid - 1].c_str();
}

} // namespace lv2host
