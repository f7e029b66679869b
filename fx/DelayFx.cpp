#include "fx/DelayFx.h"

#include "engine/SafeNumbers.h"
#include "fx/SettingRange.h"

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

    /** Tape repeats come later, hold on longer and darken; digital ones stay bright. The tone is
        the loop's low-pass coefficient. */
    constexpr SettingRange tapeTimesSeconds { 0.2f, 0.55f }, tapeFeedbacks { 0.35f, 0.65f }, tapeTones { 0.15f, 0.35f };
    constexpr SettingRange digitalTimesSeconds { 0.12f, 0.5f }, digitalFeedbacks { 0.2f, 0.55f };

    /** How hard the tape's loop drives its saturation. */
    constexpr float tapeDrive = 1.2f;

    /** The lines' length: far above the longest time plus the wow. */
    constexpr double lineSeconds = 2.0;
    constexpr int lineHeadroom = 8;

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

    const auto length = (size_t) clampToInt (lineSeconds * sampleRate, 0, std::numeric_limits<int>::max() - lineHeadroom) + lineHeadroom;
    for (auto& line : lines)
        line.setLength (length);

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
        delayTime = tapeTimesSeconds.map (p0);
        feedback = limitFeedback (tapeFeedbacks.map (p1));
        // A low-pass coefficient outside 0..1 would make the loop's filter unstable.
        tone = juce::jlimit (0.0f, 1.0f, tapeTones.map (p2));
        pingPong = false;
    }
    else
    {
        delayTime = digitalTimesSeconds.map (p0);
        feedback = limitFeedback (digitalFeedbacks.map (p1));
        tone = 1.0f;
        pingPong = p2 > middleSetting;
    }
}

void DelayFx::process (float* const* channels, int numChannels, int numSamples)
{
    if (numSamples < 1)
        return;

    const int count = std::min (numChannels, 2);
    if (count < 1)
    {
        // Nothing to echo, but the wow keeps its pace.
        if (mode)
            for (int i = 0; i < numSamples; ++i)
                advanceWow (twoPi * wowHz / sampleRate);
        return;
    }

    // The loop is chosen once per block: channel count, flavour and crossing are fixed within it.
    if (mode)
        count == 2 ? run<true, 2> (channels, numSamples) : run<true, 1> (channels, numSamples);
    else if (count == 2)
        pingPong ? run<false, 2, true> (channels, numSamples) : run<false, 2> (channels, numSamples);
    else
        run<false, 1> (channels, numSamples);
}

void DelayFx::advanceWow (double increment) noexcept
{
    wowPhase += increment;
    if (wowPhase > twoPi)
        wowPhase -= twoPi;
}

template <bool tape, int count, bool crossed>
void DelayFx::run (float* const* channels, int numSamples) noexcept
{
    const float base = toFloat (delayTime * sampleRate);
    const double wowIncrement = twoPi * wowHz / sampleRate;
    const double wowDepth = wowDepthSeconds * sampleRate;
    const int length = (int) lines[0].samples.size();
    const float longest = (float) length - 2.0f;
    const float gain = feedback, coeff = tone;

    // Written so that a NaN time (no time at all) reads as the shortest one. Without wow the
    // time holds for the whole block.
    const auto limit = [longest] (float d) { return d >= 1.0f ? std::min (d, longest) : 1.0f; };
    const float fixedDelay = limit (base);

    // The lines have one length and are normally written in step, so that they share their
    // taps; only a change of channel count between blocks can set them apart.
    float* line[2] = { lines[0].samples.data(), lines[1].samples.data() };
    float state[2] = { tapeState[0], tapeState[1] };
    int w[2] = { lines[0].writeIndex, lines[1].writeIndex };
    const bool inStep = count < 2 || w[0] == w[1];

    for (int i = 0; i < numSamples; ++i)
    {
        float delay = fixedDelay;
        if constexpr (tape)
        {
            const float m = (float) (std::sin (wowPhase) * wowDepth);
            advanceWow (wowIncrement);
            delay = limit (base + m);
        }

        const auto tap = DelayLine::tapAt (w[0], length, delay);
        float out[2];
        for (int k = 0; k < count; ++k)
            out[k] = DelayLine::readAt (line[k], inStep ? tap : DelayLine::tapAt (w[k], length, delay));

        for (int k = 0; k < count; ++k)
        {
            float s = crossed ? out[1 - k] : out[k];
            if constexpr (tape)
            {
                auto& y = state[k];
                y = (s - y) * coeff + y;
                s = std::tanh (tapeDrive * y);
            }
            line[k][w[k]] = s * gain + channels[k][i];
            channels[k][i] = out[k];
            w[k] = w[k] + 1 < length ? w[k] + 1 : 0;
        }
    }

    for (int k = 0; k < count; ++k)
    {
        lines[(size_t) k].writeIndex = w[k];
        tapeState[(size_t) k] = state[k];
    }
}

} // namespace pm
