#include "fx/EightBitFx.h"

#include "engine/SafeNumbers.h"
#include "fx/Quantise.h"
#include "fx/SettingRange.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pm
{

namespace
{
    /** The corner of the one-pole filter that smooths the held steps. */
    constexpr float smoothingHz = 7000.0f;
    constexpr float smoothingOmega = juce::MathConstants<float>::twoPi * smoothingHz;

    constexpr SettingRange bitDepths { 4.0f, 6.0f }, drives { 6.0f, 14.0f }, shapedShares { 0.6f, 1.0f };

    /** The rate of new values at a setting of 0; a setting of 1 doubles it. */
    constexpr float slowestHoldHz = 8000.0f;

    /** Beyond a thousandfold share the blend is nothing but overload, and its product with a
        loud sample would leave the float range and poison the smoothing filter for good. */
    constexpr float maxShare = 1000.0f;

    /** Above 2^24 a float countdown can no longer step by one sample. */
    constexpr float longestHold = 16777216.0f;

    /** The shaped signal's level at a full-scale input, whatever the drive. */
    constexpr float shapedPeak = 0.5f;
}

EightBitFx::~EightBitFx() = default;

void EightBitFx::prepare (double newSampleRate, int, int)
{
    // The derived values follow with the next setParams().
    sampleRate = newSampleRate;
    reset();
}

void EightBitFx::reset()
{
    holdPhase = 0.0f;
    std::fill (std::begin (held), std::end (held), 0.0f);
    std::fill (std::begin (lpState), std::end (lpState), 0.0f);
}

void EightBitFx::setParams (const float* p)
{
    const float p0 = settingOrMiddle (p[0]), p1 = settingOrMiddle (p[1]), p2 = settingOrMiddle (p[2]);
    const float fs = (float) sampleRate;

    scale = quantiserScale (bitDepths.map (p0));
    holdPeriod = std::min (fs / (std::exp2 (p1) * slowestHoldHz), longestHold);

    // An infinite drive would shape a silent sample into 0 · inf = NaN.
    constexpr float maxFinite = std::numeric_limits<float>::max();
    drive = juce::jlimit (-maxFinite, maxFinite, drives.map (p2));
    mix = juce::jlimit (-maxShare, maxShare, shapedShares.map (p2));

    lpCoeff = 1.0f - std::exp (-smoothingOmega / fs);
}

void EightBitFx::process (float* const* channels, int numChannels, int numSamples)
{
    const float n = std::tanh (drive);
    if (numSamples < 1)
        return;

    const int count = std::min (numChannels, 2);

    // Locals: the compiler cannot know that the samples written are not these members, and
    // would reload them after every store.
    const float period = holdPeriod, d = drive, share = mix, steps = scale, coeff = lpCoeff;
    float phase = holdPhase;
    float h[2] = { held[0], held[1] }, y[2] = { lpState[0], lpState[1] };

    for (int i = 0; i < numSamples; ++i)
    {
        if (phase <= 0.0f)
        {
            // A period below one sample takes a new value on every sample and would run the
            // countdown ever further below zero, so that a later, longer period would have to
            // climb back for minutes before it is heard. In every other case the countdown
            // never reaches −1, so the floor changes nothing there.
            phase = std::max (phase + period - 1.0f, -1.0f);

            for (int k = 0; k < count; ++k)
            {
                const float x = channels[k][i];
                // A drive of zero is the shaper's limit: the straight line at half the slope.
                const float shaped = n != 0.0f ? shapedPeak * std::tanh (d * x) / n : shapedPeak * x;
                const float w = (shaped - x) * share + x;
                h[k] = quantise (w, steps);
            }
        }
        else
            phase -= 1.0f;

        for (int k = 0; k < count; ++k)
        {
            y[k] = (h[k] - y[k]) * coeff + y[k];
            channels[k][i] = y[k];
        }
    }

    holdPhase = phase;
    for (int k = 0; k < count; ++k)
    {
        held[k] = h[k];
        lpState[k] = y[k];
    }
}

} // namespace pm
