#include "dsp/HoldCounter.h"

#include <algorithm>

namespace pm
{

HoldCounter::Renewals HoldCounter::advance (int numSamples) noexcept
{
    const int first = counter == 0 ? 0 : std::max (1, length - counter);
    const int count = first < numSamples ? (numSamples - 1 - first) / length + 1 : 0;
    // The position after the last renewal in 64 bits, as it may pass the largest int.
    const int untilNext = count > 0 ? (int) ((long long) first + (long long) count * length - numSamples) : first - numSamples;
    counter = untilNext == 0 ? 0 : length - untilNext;
    return { first, count };
}

} // namespace pm
