#include "dsp/DelayLine.h"

#include "dsp/Lanes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace pm
{

namespace
{
    /** The sign and exponent of a float: equal for two values of one binade. */
    std::uint32_t binade (float v) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        return bits >> 23;
    }

    /** Below this magnitude the spacing of floats is at most 1/2, so adding a whole number to a
        value of the spacing's grid rounds as the value itself does, ties to even included. */
    constexpr float fineGridLimit = 0x1p22f;

    using lanes::IntLanes;
}

int DelayLine::steadyTaps (int writeIndex, int length, float delay, int maxCount, Tap& first) noexcept
{
    first = tapAt (writeIndex, length, delay);

    // Reads neither wrap nor land on the samples the run writes (before or after them).
    int count = std::min ({ maxCount, length - writeIndex, length - 1 - first.index });
    if (first.index < writeIndex)
        count = std::min (count, writeIndex - 1 - first.index);
    else
        count = std::min (count, first.index - writeIndex);
    if (count < 1 || (float) length >= fineGridLimit)
        return 0;

    // Sample i's position is found as fl (w + i − delay), plus the length where that is negative,
    // fl (· + length): within one binade of each result every exact value is the first one's plus
    // i, rounded on one grid, so each result is the first one's plus i exactly (whole + i, the same
    // frac). Positions only grow, so a run whose first and last sample lie in one binade of both
    // results lies in it throughout. Where the last does not, a shorter run does.
    const float firstBehind = behind (writeIndex, delay);
    const float firstWrapped = wrapped (firstBehind, (float) length);
    const auto steadyUpTo = [&] (int n) {
        const float lastBehind = behind (writeIndex + n - 1, delay);
        return binade (lastBehind) == binade (firstBehind) && binade (wrapped (lastBehind, (float) length)) == binade (firstWrapped);
    };

    // Zero has a binade of its own (of the subnormals); a position that wrapped to the length is
    // index 0, which the next sample does not follow.
    if ((binade (firstBehind) & 0xffu) == 0 || (binade (firstWrapped) & 0xffu) == 0 || first.index != (int) firstWrapped)
        return 0;

    while (! steadyUpTo (count))
        count /= 2;
    return count;
}

void DelayLine::readsAt (const float* const* lines, int numLines, int length, const int* index, const float* frac, int n, float* const* out) noexcept
{
    // Samples whose taps are sought a group at a time, four in a vector.
    constexpr int group = 8;
    const IntLanes ascending = { 0, 1, 2, 3 };

    for (int start = 0; start < n;)
    {
        // The stretch whose taps follow the first one's, up to where next would wrap.
        const int first = index[start];
        const int key = first - start;
        const int limit = start + std::min (n - start, length - 1 - first);
        if (limit <= start)
        {
            for (int k = 0; k < numLines; ++k)
                out[k][start] = readAt (lines[k], { first, nextOf (first, length), frac[start] });
            ++start;
            continue;
        }

        int end = start + 1;
        for (; end + group <= limit; end += group)
        {
            IntLanes offBy[2];
            std::memcpy (offBy, index + end, sizeof offBy);
            const IntLanes expected = key + end + ascending;
            offBy[0] -= expected;
            offBy[1] -= expected + 4;
            const IntLanes anyOff = offBy[0] | offBy[1];
            if ((anyOff[0] | anyOff[1] | anyOff[2] | anyOff[3]) != 0)
                break;
        }
        while (end < limit && index[end] - end == key)
            ++end;

        for (int k = 0; k < numLines; ++k)
        {
            const float* from = lines[k] + first;
            float* to = out[k] + start;
            const float* weight = frac + start;
            for (int i = 0; i < end - start; ++i)
                to[i] = from[i] + (from[i + 1] - from[i]) * weight[i];
        }
        start = end;
    }
}

void DelayLine::clear() noexcept
{
    std::fill (samples.begin(), samples.end(), 0.0f);
    writeIndex = 0;
}

} // namespace pm
