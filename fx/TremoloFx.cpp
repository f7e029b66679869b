#include "fx/TremoloFx.h"

#include "dsp/SafeNumbers.h"
#include "fx/SettingRange.h"

#include <algorithm>

namespace pm
{

namespace
{
    constexpr SettingRange ratesHz { 2.0f, 8.0f }, depths { 0.3f, 0.9f };
}

TremoloFx::~TremoloFx() = default;

void TremoloFx::prepare (double newSampleRate, int, int)
{
    sampleRate = newSampleRate;
}

void TremoloFx::reset()
{
    lfo.reset();
}

void TremoloFx::setParams (const float* p)
{
    // Settings from a document may be anything; non-finite ones act as the middle setting.
    const float p0 = finiteOr (p[0], middleSetting), p1 = finiteOr (p[1], middleSetting), p2 = finiteOr (p[2], middleSetting);

    const float rateHz = ratesHz.map (p0);
    lfo.setIncrement (toFloat ((double) rateHz / sampleRate));

    // Held within [0, 1] so that the gain stays between 0 and unity whatever the setting.
    depth = juce::jlimit (0.0f, 1.0f, depths.map (p1));
    stereo = p2 > middleSetting;
}

void TremoloFx::process (float* const* channels, int numChannels, int numSamples)
{
    if (numSamples < 1)
        return;

    if (numChannels < 1)
    {
        lfo.skip (numSamples);
        return;
    }

    // Locals: the compiler cannot know that the samples written are not these members, and
    // would reload them after every store.
    auto osc = lfo;
    const float d = depth;
    const bool opposite = stereo;
    constexpr int chunk = 256;   // oscillator samples worked out at a time
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        float s[chunk];
        osc.fill (s, n);
        for (int i = 0; i < n; ++i)
        {
            const float e = 0.5f * s[i] + 0.5f;
            const float gain = 1.0f - d * e;
            const float otherGain = opposite ? 1.0f - d * (1.0f - e) : gain;

            channels[0][start + i] *= gain;
            for (int c = 1; c < numChannels; ++c)
                channels[c][start + i] *= otherGain;
        }
    }
    lfo = osc;
}

NamedSettings TremoloFx::describe (const float* p)
{
    return { { "rate", ratesHz.mapPrecisely (p[0]), SettingUnit::hertz },
             { "depth", depths.mapPrecisely (p[1]), SettingUnit::share },
             { "stereo", p[2] > middleSetting ? 1.0 : 0.0, SettingUnit::onOff } };
}

} // namespace pm
