#pragma once

#include <cstdint>

namespace pm
{

/** The countdown of a sample-and-hold with a fractional period, in single precision: on a sample
    where the phase is at or below zero a new value is taken and the phase climbs by period − 1
    (never below −1); on every other sample it falls by one.

    Followed sample by sample, each step waits on the one before it. From a period of one sample
    up, though, the phase always stays a whole multiple of the period's last bit once it is one
    (as it is after a reset), and then no step ever rounds: the k-th new value after a run's start
    comes at ceil(phase + k · period), so the positions follow in whole numbers of that unit, one
    add apiece. A phase off that grid (after a change of period) is stepped sample by sample, by
    the same rule, until it is on it. Either way the positions and the phase are the same bits as
    the sample-by-sample rule gives, wherever the runs begin. */
class HoldCountdown
{
public:
    static constexpr float longestPeriod = 16777216.0f;   // 2^24: beyond it the phase can no longer step by one

    /** Takes the period, clamped to 0..longestPeriod; the phase runs on. */
    void setPeriod (float samples) noexcept;
    void reset() noexcept { phase = 0.0f; }
    float getPhase() const noexcept { return phase; }

    /** Advances `numSamples` samples; writes the indices of those that take a new value to `at`
        (room for numSamples) and returns how many there are. */
    int advance (int numSamples, int* at) noexcept;

private:
    float period = 4.0f;
    float phase = 0.0f;

    // The grid: the phase in units of 2^-shift is a whole number; −1 where no grid applies.
    int shift = -1;
    double unitsPerSample = 1.0;   // 2^shift
    std::int64_t periodUnits = 0;

    bool onGrid() const noexcept;
};

} // namespace pm
