#pragma once

#include <vector>

namespace pm
{

/** A circular line read by linear interpolation, so that fractional (moving) delays glide. Its
    length is set where the effect is prepared; reads and writes never allocate. */
struct DelayLine
{
    std::vector<float> samples;
    int writeIndex = 0;

    /** The value written `delay` samples ago, for delay in 1..size − 2. */
    float read (float delay) const noexcept;
    void write (float value) noexcept;

    /** Silences the line and rewinds it, keeping its length. */
    void clear() noexcept;
};

} // namespace pm
