/*
 * Builds, once in the constructor, the LV2 features offered to plug-in instances. The options
 * point at this object's own block length and rate, the features at its options, map and log, and
 * the pointer list at the features, so the object must stay alive while any list from listWith is
 * in use.
 */
#include "HostFeatures.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/atom/atom.h>
#include <lv2/parameters/parameters.h>
#include <lv2/worker/worker.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace lv2host
{

namespace
{
    // The message type is ignored, so errors and traces alike go to stderr.
    int logVPrintf (LV2_Log_Handle, LV2_URID, const char* fmt, va_list ap)
    {
        return std::vfprintf (stderr, fmt, ap);
    }

    int logPrintf (LV2_Log_Handle handle, LV2_URID type, const char* fmt, ...)
    {
        va_list ap;
        va_start (ap, fmt);
        const int n = logVPrintf (handle, type, fmt, ap);
        va_end (ap);
        return n;
    }
}

HostFeatures::HostFeatures (double sampleRate, int blockSize)
    : blockLength (blockSize), rate ((float) sampleRate)
{
    log.handle = this;
    log.printf = logPrintf;
    log.vprintf = logVPrintf;

    const LV2_URID intType = map.map (LV2_ATOM__Int);
    // The minimum, maximum and nominal lengths all point at the same member, which agrees with the
    // fixed block length promised below.
    const auto blockOption = [&] (const char* key) {
        return LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, map.map (key), sizeof (int32_t), intType, &blockLength };
    };
    // The last entry, with key 0 and no value, ends the array for plug-ins that walk it.
    options = { blockOption (LV2_BUF_SIZE__minBlockLength), blockOption (LV2_BUF_SIZE__maxBlockLength),
                blockOption (LV2_BUF_SIZE__nominalBlockLength),
                LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, map.map (LV2_PARAMETERS__sampleRate), sizeof (float),
                                     map.map (LV2_ATOM__Float), &rate },
                LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };

    features = { LV2_Feature { LV2_URID__map, map.mapFeature() },
                 LV2_Feature { LV2_URID__unmap, map.unmapFeature() },
                 LV2_Feature { LV2_OPTIONS__options, options.data() },
                 LV2_Feature { LV2_BUF_SIZE__boundedBlockLength, nullptr },
                 LV2_Feature { LV2_BUF_SIZE__fixedBlockLength, nullptr },
                 LV2_Feature { LV2_LOG__log, &log } };
    // Clearing the lowest set bit leaves zero only for a power of two: 512 & 511 is 0, but 480 &
    // 479 is 448.
    if ((blockSize & (blockSize - 1)) == 0)
        features.push_back ({ LV2_BUF_SIZE__powerOf2BlockLength, nullptr });

    // Addresses are taken only after the last push_back, since a growing vector would move the
    // features and leave these pointers dangling.
    for (const auto& f : features)
        pointers.push_back (&f);
}

std::vector<const LV2_Feature*> HostFeatures::listWith (const LV2_Feature* own) const
{
    // Works on a copy, so the shared list never holds a null entry, which supports would
    // dereference.
    auto list = pointers;
    list.push_back (own);
    list.push_back (nullptr);
    return list;
}

bool HostFeatures::supports (const char* uri) const
{
    // Not in the shared list, because each instance brings its own through listWith.
    if (std::strcmp (uri, LV2_WORKER__schedule) == 0)
        return true;
    for (const auto* f : pointers)
        if (std::strcmp (f->URI, uri) == 0)
            return true;
    return false;
}

} // namespace lv2host
