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
    a log that prints to stderr; each instance adds its own worker:schedule (Worker). JUCE's LV2
    wrapper needs map and the options' maximum block length; the other plug-ins take what they
    find. */
class HostFeatures
{
public:
    HostFeatures (double sampleRate, int blockSize);
    HostFeatures (const HostFeatures&) = delete;
    HostFeatures& operator= (const HostFeatures&) = delete;

    /** The features shared by all instances and one of an instance's own (its worker), NULL-
        terminated, as lilv_plugin_instantiate wants them. */
    std::vector<const LV2_Feature*> listWith (const LV2_Feature* own) const;

    UridMap& urids() { return map; }

    /** True when the host offers the feature URI, shared or per instance. */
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
