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
        clock's increment. */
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
    clock.reset();
    std::fill (std::begin (held), std::end (held), 0.0f);
}

void CrushFx::setParams (const float* p)
{
    const float p0 = settingOrMiddle (p[0]), p1 = settingOrMiddle (p[1]);

    scale = quantiserScale (bitDepths.map (p0));

    clock.setLength (holdLengthAt (p1));
}

void CrushFx::process (float* const* channels, int numChannels, int numSamples)
{
    if (numSamples < 1)
        return;

    const int count = std::min (numChannels, 2);

    // One clock for both channels, advanced also without channels, so holds stay in step with
    // time and span block boundaries. A new value on every sample is the block quantised as it is.
    if (clock.renewsEverySample())
    {
        for (int k = 0; k < count; ++k)
        {
            quantiseBlock (channels[k], numSamples, scale);
            held[k] = channels[k][numSamples - 1];
        }
        return;
    }

    // Otherwise a run at a time: first where new values are taken (this does not depend on the
    // audio), then per channel those values in one vector pass and each held over its samples.
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        const int length = clock.getLength();
        const auto renewals = clock.advance (n);

        for (int k = 0; k < count; ++k)
        {
            float* x = channels[k] + start;
            float values[chunk];
            for (int m = 0; m < renewals.count; ++m)
                values[m] = x[renewals.first + m * length];
            quantiseBlock (values, renewals.count, scale);
            holdValues (x, n, renewals.first, length, values, renewals.count, held[k]);
            if (renewals.count > 0)
                held[k] = values[renewals.count - 1];
        }
    }
}

NamedSettings CrushFx::describe (const float* p)
{
    return { { "bits", bitDepths.mapPrecisely (p[0]), SettingUnit::bits },
             { "hold", (double) holdLengthAt (p[1]), SettingUnit::samples } };
}

} // namespace pm
