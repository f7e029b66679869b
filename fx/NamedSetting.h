#pragma once

#include <vector>

namespace pm
{

/** How a described setting's value reads; the words and number formats belong to whoever shows it. */
enum class SettingUnit
{
    seconds,            // shown in whole milliseconds
    milliseconds,       // shown to a tenth of a millisecond
    hertz,
    decibels,
    share,              // 1 is 100%
    ratio,              // value:1
    beats,
    semitones,
    bits,
    samples,
    times,              // a gain factor
    perSecond,
    onOff,              // non-zero is on
    wobble,             // a depth in milliseconds at `rateHz`
    choice              // `label` names it
};

/** One of an effect's settings in its own terms, worked out from the same constants the effect
    maps its settings with, so that a report follows every change of range. */
struct NamedSetting
{
    const char* name;
    double value;
    SettingUnit unit;
    const char* label = nullptr;
    double rateHz = 0.0;
};

using NamedSettings = std::vector<NamedSetting>;

} // namespace pm
