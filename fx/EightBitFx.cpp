#include "fx/EightBitFx.h"

#include "engine/SafeNumbers.h"
#include "fx/Quantise.h"
#include "fx/SettingRange.h"
#include "fx/VectorMaths.h"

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

    /** The shaped signal's level at a full-scale input, whatever the drive. */
    constexpr float shapedPeak = 0.5f;

    /** Samples worked out at a time. */
    constexpr int chunk = 256;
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
    countdown.reset();
    std::fill (std::begin (held), std::end (held), 0.0f);
    smoothing.reset();
}

void EightBitFx::setParams (const float* p)
{
    const float p0 = settingOrMiddle (p[0]), p1 = settingOrMiddle (p[1]), p2 = settingOrMiddle (p[2]);
    const float fs = (float) sampleRate;

    scale = quantiserScale (bitDepths.map (p0));
    countdown.setPeriod (fs / (std::exp2 (p1) * slowestHoldHz));

    // An infinite drive would shape a silent sample into 0 · inf = NaN.
    constexpr float maxFinite = std::numeric_limits<float>::max();
    drive = juce::jlimit (-maxFinite, maxFinite, drives.map (p2));
    mix = juce::jlimit (-maxShare, maxShare, shapedShares.map (p2));

    const float lpCoeff = 1.0f - std::exp (-smoothingOmega / fs);
    smoothing.setCoefficients (1.0f - lpCoeff, lpCoeff);
}

void EightBitFx::process (float* const* channels, int numChannels, int numSamples)
{
    const float n = std::tanh (drive);
    if (numSamples < 1)
        return;

    const int count = std::min (numChannels, 2);

    // A drive of zero is the shaper's limit: the straight line at half the slope.
    const bool straight = n == 0.0f;
    const float peakOverN = straight ? shapedPeak : shapedPeak / n;
    const float d = drive, share = mix, steps = scale;
    float h[2] = { held[0], held[1] };

    // A run at a time: first where new values are taken (the countdown does not depend on the
    // audio), then those values for each channel in one vector pass, then the low-pass over the
    // held values.
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int len = std::min (chunk, numSamples - start);
        int at[chunk];
        const int renewals = countdown.advance (len, at);

        float hv[2][chunk];
        for (int k = 0; k < count; ++k)
        {
            const float* x = channels[k] + start;
            float q[chunk];
            for (int m = 0; m < renewals; ++m)
                q[m] = d * x[at[m]];
            if (! straight)
                vec::tanh (q, q, renewals);
            for (int m = 0; m < renewals; ++m)
            {
                const float dry = x[at[m]];
                q[m] = (peakOverN * (straight ? dry : q[m]) - dry) * share + dry;
            }
            quantiseBlock (q, renewals, steps);

            // Each sample's held value, so that the filter loop below has no branch.
            for (int m = 0, i = 0; m <= renewals; ++m)
            {
                const int until = m < renewals ? at[m] : len;
                std::fill (hv[k] + i, hv[k] + until, h[k]);
                i = until;
                if (m < renewals)
                    h[k] = q[m];
            }
        }

        const float* heldRun[2] = { hv[0], hv[1] };
        float* out[2] = { channels[0] + start, count > 1 ? channels[1] + start : nullptr };
        smoothing.process (heldRun, out, count, len);
    }

    std::copy (h, h + count, held);
}

NamedSettings EightBitFx::describe (const float* p)
{
    return { { "bits", bitDepths.mapPrecisely (p[0]), SettingUnit::bits },
             { "rate", (double) slowestHoldHz * std::exp2 ((double) p[1]), SettingUnit::hertz },
             { "drive", drives.mapPrecisely (p[2]), SettingUnit::times } };
}

} // namespace pm
