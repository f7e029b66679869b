#pragma once

#include <juce_core/juce_core.h>

namespace pm
{

/** The values a setting sweeps on a straight scale: lo at 0, hi at 1, and on along the same line
    for the settings beyond 0..1 that a document may carry. */
struct SettingRange
{
    float lo, hi;

    /** juce::jmap's lo + p · (hi − lo) in single precision: the step is the float difference of
        the ends, so that 0.2..0.55 steps by 0.35000002. */
    constexpr float map (float p) const noexcept { return juce::jmap (p, lo, hi); }
};

} // namespace pm
