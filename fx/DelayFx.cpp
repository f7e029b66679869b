#include "fx/DelayFx.h"

#include "engine/SafeNumbers.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pm
{

namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    constexpr double wowHz = 0.6;
    constexpr double wowDepthSeconds = 0.0015;

    /** A loop gain of one or more lets the repeats grow without end (into infinity and then NaN),
        which only a setting outside 0..1 can reach. */
    constexpr float maxFeedback = 0.99f;

    float limitFeedback (float gain) noexcept { return juce::jlimit (-maxFeedback, maxFeedback, gain); }
}

DelayFx::DelayFx (bool tapeMode) : mode (tapeMode) {}

DelayFx::~DelayFx() = default;

void DelayFx::prepare (double newSampleRate, int, int)
{
    sampleRate = newSampleRate;

    // Two seconds and a little headroom: far above the longest time plus wow.
    const auto length = (size_t) clampToInt (2.0 * sampleRate, 0, std::numeric_limits<int>::max() - 8) + 8;
    for (auto& line : lines)
        line.samples.assign (length, 0.0f);

    reset();
}

void DelayFx::reset()
{
    for (auto& line : lines)
        line.clear();
    tapeState = {};
    wowPhase = 0.0;
}

void DelayFx::setParams (const float* p)
{
    const float p0 = settingOrMiddle (p[0]), p1 = settingOrMiddle (p[1]), p2 = settingOrMiddle (p[2]);

    if (mode)
    {
        delayTime = 0.2f + 0.35000002f * p0;
        feedback = limitFeedback (0.35f + 0.29999998f * p1);
        // A low-pass coefficient outside 0..1 would make the loop's filter unstable.
        tone = juce::jlimit (0.0f, 1.0f, 0.15f + 0.19999999f * p2);
        pingPong = false;
    }
    else
    {
        delayTime = 0.12f + 0.38f * p0;
        feedback = limitFeedback (0.2f + 0.35000002f * p1);
        tone = 1.0f;
        pingPong = p2 > 0.5f;
    }
}

void DelayFx::process (float* const* channels, int numChannels, int numSamples)
{
    if (numSamples < 1)
        return;

    const int count = std::min (numChannels, 2);
    const float base = toFloat (delayTime * sampleRate);
    const double wowIncrement = twoPi * wowHz / sampleRate;
    const double wowDepth = wowDepthSeconds * sampleRate;
    const float longest = (float) lines[0].samples.size() - 2.0f;
    const bool crossed = count == 2 && pingPong;

    for (int i = 0; i < numSamples; ++i)
    {
        float m = 0.0f;
        if (mode)
        {
            m = (float) (std::sin (wowPhase) * wowDepth);
            wowPhase += wowIncrement;
            if (wowPhase > twoPi)
                wowPhase -= twoPi;
        }

        if (count < 1)
            continue;

        // Written so that a NaN time (no time at all) reads as the shortest one.
        const float d = base + m;
        const float delay = d >= 1.0f ? std::min (d, longest) : 1.0f;

        float out[2] {};
        for (int k = 0; k < count; ++k)
            out[k] = lines[(size_t) k].read (delay);

        for (int k = 0; k < count; ++k)
        {
            float s = crossed ? out[1 - k] : out[k];
            if (mode)
            {
                auto& y = tapeState[(size_t) k];
                y = (s - y) * tone + y;
                s = std::tanh (1.2f * y);
            }
            lines[(size_t) k].write (s * feedback + channels[k][i]);
            channels[k][i] = out[k];
        }
    }
}

} // namespace pm
