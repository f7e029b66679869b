#include "fx/CrushFx.h"

#include "engine/SafeNumbers.h"
#include "fx/Quantise.h"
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

    // Lengths of one or less all mean a new value on every sample; the top leaves room for the
    // counter's increment.
    holdLength = 1 + clampToInt ((float) (longestHold - 1) * p1, 0, std::numeric_limits<int>::max() - 1);
}

void CrushFx::process (float* const* channels, int numChannels, int numSamples)
{
    const int count = std::min (numChannels, 2);

    // One counter for both channels, advanced also without channels, so holds stay in step with
    // time and span block boundaries. The block is walked hold by hold: a new value where the
    // counter is 0, then that value until it comes round again.
    for (int i = 0; i < numSamples;)
    {
        if (counter == 0 && holdLength == 1)
        {
            // A new value on every sample for the rest of the block.
            for (int k = 0; k < count; ++k)
            {
                quantiseBlock (channels[k] + i, numSamples - i, scale);
                held[k] = channels[k][numSamples - 1];
            }
            return;
        }

        if (counter == 0)
            for (int k = 0; k < count; ++k)
                held[k] = quantise (channels[k][i], scale);

        // A hold shortened below the counter ends on the next sample.
        const int toNext = std::max (1, holdLength - counter);
        const int run = std::min (toNext, numSamples - i);
        for (int k = 0; k < count; ++k)
            std::fill_n (channels[k] + i, run, held[k]);

        counter = run == toNext ? 0 : counter + run;
        i += run;
    }
}

} // namespace pm
