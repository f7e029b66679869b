#include "fx/CrushFx.h"

#include "dsp/HeldValues.h"
#include "dsp/Quantise.h"
#include "dsp/SafeNumbers.h"
#include "fx/SettingRange.h"

#include <algorithm>
#include <limits>

namespace pm
{

namespace
{
    constexpr SettingRange bitDepths { 4.0f, 10.0f };

    /** In samples, at a setting of 1. */
    constexpr int longestHold = 10;

    /** Lengths of one or less all mean a new value on every sample; the top leaves room for the
        counter's increment. */
    int holdLengthAt (float p) noexcept
    {
        return 1 + clampToInt ((float) (longestHold - 1) * p, 0, std::numeric_limits<int>::max() - 1);
    }

    /** Samples worked out at a time. */
    constexpr int chunk = 256;
}

CrushFx::~CrushFx() = default;

void CrushFx::prepare (double, int, int) {}

void CrushFx::reset()
{
    counter = 0;
    std::fill (std::begin (held), std::end (held), 0.0f);
}

void CrushFx::setParams (const float* p)
{
    const float p0 = settingOrMiddle (p[0]), p1 = settingOrMiddle (p[1]);

    scale = quantiserScale (bitDepths.map (p0));

    holdLength = holdLengthAt (p1);
}

void CrushFx::process (float* const* channels, int numChannels, int numSamples)
{
    if (numSamples < 1)
        return;

    const int count = std::min (numChannels, 2);

    // One counter for both channels, advanced also without channels, so holds stay in step with
    // time and span block boundaries: a new value where the counter is 0. A new value on every
    // sample is the block quantised as it is.
    if (counter == 0 && holdLength == 1)
    {
        for (int k = 0; k < count; ++k)
        {
            quantiseBlock (channels[k], numSamples, scale);
            if (numSamples > 0)
                held[k] = channels[k][numSamples - 1];
        }
        return;
    }

    // Otherwise a run at a time: first where new values are taken (every holdLength samples from
    // the next one; this does not depend on the audio), then per channel those values in one
    // vector pass and each held over its samples. A hold shortened below the counter ends on the
    // next sample.
    const int length = holdLength;
    int untilNext = counter == 0 ? 0 : std::max (1, length - counter);
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        int at[chunk + 1];
        int renewals = 0;
        for (int i = untilNext; i < n; i += length)
        {
            at[renewals++] = i;
            if (length >= n - i)
                break;
        }
        at[renewals] = n;
        untilNext = renewals > 0 ? length - (n - at[renewals - 1]) : untilNext - n;

        for (int k = 0; k < count; ++k)
        {
            float* x = channels[k] + start;
            float values[chunk];
            for (int m = 0; m < renewals; ++m)
                values[m] = x[at[m]];
            quantiseBlock (values, renewals, scale);
            holdValues (x, n, at, values, renewals, held[k], length);
            if (renewals > 0)
                held[k] = values[renewals - 1];
        }
    }
    counter = untilNext == 0 ? 0 : length - untilNext;
}

NamedSettings CrushFx::describe (const float* p)
{
    return { { "bits", bitDepths.mapPrecisely (p[0]), SettingUnit::bits },
             { "hold", (double) holdLengthAt (p[1]), SettingUnit::samples } };
}

} // namespace pm
