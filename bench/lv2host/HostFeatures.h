#pragma once

#include "UridMap.h"

#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>

#include <array>
#include <cstdint>
#include <vector>

namespace lv2host
{

/** The host features handed to every instance: urid:map and unmap, options with the block
    lengths and sample rate, the buf-size promises of a fixed and bounded block (and a power of two where it is one), and
    a log that prints to stderr. JUCE's LV2 wrapper needs map and the options' maximum block
    length; the other plug-ins take what they find. */
class HostFeatures
{
public:
    HostFeatures (double sampleRate, int blockSize);
    HostFeatures (const HostFeatures&) = delete;
    HostFeatures& operator= (const HostFeatures&) = delete;

    /** NULL-terminated, as lilv_plugin_instantiate wants it. */
    const LV2_Feature* const* list() const { return pointers.data(); }

    UridMap& urids() { return map; }

    /** True when the host offers the feature URI. */
    bool supports (const char* uri) const;

private:
    UridMap map;
    LV2_Log_Log log {};
    int32_t blockLength;
    float rate;
    std::array<LV2_Options_Option, 5> options {};
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> pointers;
};

} // namespace lv2host
