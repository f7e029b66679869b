#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace pmrender
{

/** One of an effect's settings in its own terms: "delay" "243 ms", and for scripts the same as
    {"value": 243, "unit": "ms", "text": "243 ms"}. */
struct NamedSetting
{
    juce::String name, text;
    juce::var json;
};

/** What an effect type makes of its three settings p0..p2, in milliseconds, hertz, decibels,
    percent or beats; nothing for an empty slot. The values come from the effects' own setting
    maps; only the wording is the tool's. */
std::vector<NamedSetting> describeSettings (int type, const float* p);

} // namespace pmrender
