#include "fx/CrushFx.h"

#include "engine/SafeNumbers.h"
#include "fx/Quantise.h"

#include <algorithm>
#include <limits>

namespace pm
{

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

    scale = quantiserScale (6.0f * p0 + 4.0f);

    // Lengths of one or less all mean a new value on every sample; the top leaves room for the
    // counter's increment.
    holdLength = 1 + clampToInt (9.0f * p1, 0, std::numeric_limits<int>::max() - 1);
}

void CrushFx::process (float* const* channels, int numChannels, int numSamples)
{
    const int count = std::min (numChannels, 2);

    // One counter for both channels, advanced also without channels, so holds stay in step with
    // time and span block boundaries.
    for (int i = 0; i < numSamples; ++i)
    {
        if (counter == 0)
            for (int k = 0; k < count; ++k)
                held[k] = quantise (channels[k][i], scale);

        for (int k = 0; k < count; ++k)
            channels[k][i] = held[k];

        counter = counter + 1 < holdLength ? counter + 1 : 0;
    }
}

} // namespace pm
