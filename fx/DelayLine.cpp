#include "fx/DelayLine.h"

#include <algorithm>

namespace pm
{

float DelayLine::read (float delay) const noexcept
{
    const int length = (int) samples.size();

    float r = (float) writeIndex - delay;
    if (r < 0.0f)
        r += (float) length;

    // r may round up to exactly `length`; the fraction is taken before the index wraps so that
    // it stays in 0..1.
    const int whole = (int) r;
    const float frac = r - (float) whole;
    const int j = whole >= length ? whole - length : whole;
    const int j1 = j + 1 < length ? j + 1 : 0;

    return samples[(size_t) j] + (samples[(size_t) j1] - samples[(size_t) j]) * frac;
}

void DelayLine::write (float value) noexcept
{
    samples[(size_t) writeIndex] = value;
    if (++writeIndex >= (int) samples.size())
        writeIndex = 0;
}

void DelayLine::clear() noexcept
{
    std::fill (samples.begin(), samples.end(), 0.0f);
    writeIndex = 0;
}

} // namespace pm
