#pragma once

namespace pm
{

/** The tempo the tempo-synced effects assume until a host reports a usable one. */
constexpr double defaultBpm = 120.0;

/** Hosts without a sensible tempo (none, zero, NaN, or a crawl of 20 BPM or less) get the
    default. */
constexpr double usableTempo (double bpm) noexcept { return bpm > 20.0 ? bpm : defaultBpm; }

/** The length of one beat at a tempo. */
constexpr double beatSeconds (double bpm) noexcept
{
    constexpr double secondsPerMinute = 60.0;
    return secondsPerMinute / bpm;
}

} // namespace pm
