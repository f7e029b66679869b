#include "fx/EightBitFx.h"

#include "engine/SafeNumbers.h"
#include "fx/Quantise.h"
#include "fx/RationalTanh.h"
#include "fx/SettingRange.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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
    constexpr int chunk = 512;

    /** Four floats in one register, where the compiler has vectors of them (GCC and Clang). */
    typedef float Lanes __attribute__ ((vector_size (16)));
    constexpr int lanes = 4;

    /** Room after a run for the last hold's stores (writeHolds) to spill into: at 44.1 and 48 kHz
        every hold is at most eight samples long. */
    constexpr int slack = 2 * lanes;

    /** Writes each channel k's values[k · stride + j] from sample starts[j] on, for each of
        `holds` holds given in order, by `stores` four-sample stores apiece: a fixed count, so that
        no branch waits on a hold's length, and both channels in one loop. What spills past a
        hold's end is written over by the next hold, or lands in the slack after the run, so
        every hold must be at most stores · 4 samples long. */
    template <int stores, int channels>
    void writeHolds (float (*out)[chunk + slack], const float* values, int stride, const int* starts, int holds) noexcept
    {
        for (int j = 0; j < holds; ++j)
            for (int k = 0; k < channels; ++k)
            {
                const float value = values[k * stride + j];
                const Lanes v = { value, value, value, value };
                for (int s = 0; s < stores; ++s)
                    std::memcpy (out[k] + starts[j] + s * lanes, &v, sizeof v);
            }
    }

    template <int stores>
    void writeHolds (float (*out)[chunk + slack], int count, const float* values, int stride, const int* starts, int holds) noexcept
    {
        if (count == 2)
            writeHolds<stores, 2> (out, values, stride, starts, holds);
        else if (count == 1)
            writeHolds<stores, 1> (out, values, stride, starts, holds);
    }
}

EightBitFx::EightBitFx() { setDrive (drive); }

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
    setDrive (juce::jlimit (-maxFinite, maxFinite, drives.map (p2)));
    mix = juce::jlimit (-maxShare, maxShare, shapedShares.map (p2));

    const float lpCoeff = 1.0f - std::exp (-smoothingOmega / fs);
    smoothing.setCoefficients (1.0f - lpCoeff, lpCoeff);
}

void EightBitFx::setDrive (float newDrive) noexcept
{
    drive = newDrive;

    // A drive of zero is the shaper's limit: the straight line at half the slope.
    const float n = std::tanh (drive);
    straight = n == 0.0f;
    peakOverN = straight ? shapedPeak : shapedPeak / n;
}

void EightBitFx::process (float* const* channels, int numChannels, int numSamples)
{
    if (numSamples < 1)
        return;

    const int count = std::min (numChannels, 2);

    const float d = drive, share = mix, steps = scale;
    float h[2] = { held[0], held[1] };

    // A run at a time: first where new values are taken (the countdown does not depend on the
    // audio), then those values of both channels in one pass, then the low-pass over the held
    // values.
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int len = std::min (chunk, numSamples - start);
        int at[chunk];
        const int renewals = countdown.advance (len, at);

        // Both channels' new values in one array, so that they share the vector calls.
        const int values = count * renewals;
        float dry[2 * chunk], q[2 * chunk];
        if (count == 2)
            for (int m = 0; m < renewals; ++m)
            {
                dry[m] = channels[0][start + at[m]];
                dry[renewals + m] = channels[1][start + at[m]];
            }
        else if (count == 1)
            for (int m = 0; m < renewals; ++m)
                dry[m] = channels[0][start + at[m]];
        if (straight)
            for (int v = 0; v < values; ++v)
                q[v] = dry[v];
        else
        {
            for (int v = 0; v < values; ++v)
                q[v] = d * dry[v];
            // Within a few ulp of tanh: that far below a quantiser step, it moves about one value
            // in three million by a step.
            rationalTanh (q, q, values);
        }
        for (int v = 0; v < values; ++v)
            q[v] = (peakOverN * q[v] - dry[v]) * share + dry[v];
        quantiseBlock (q, values, steps);

        // Each sample's held value, so that the filter loop below has no branch.
        int longest = renewals > 0 ? std::max (at[0], len - at[renewals - 1]) : len;
        for (int m = 1; m < renewals; ++m)
            longest = std::max (longest, at[m] - at[m - 1]);
        float hv[2][chunk + slack];
        const int first = 0;
        if (longest <= lanes)
        {
            writeHolds<1> (hv, count, h, 1, &first, 1);
            writeHolds<1> (hv, count, q, renewals, at, renewals);
        }
        else if (longest <= slack)
        {
            writeHolds<slack / lanes> (hv, count, h, 1, &first, 1);
            writeHolds<slack / lanes> (hv, count, q, renewals, at, renewals);
        }
        else
            for (int k = 0; k < count; ++k)
                for (int m = -1; m < renewals; ++m)
                    std::fill (hv[k] + (m < 0 ? 0 : at[m]), hv[k] + (m + 1 < renewals ? at[m + 1] : len),
                               m < 0 ? h[k] : q[k * renewals + m]);
        if (renewals > 0)
            for (int k = 0; k < count; ++k)
                h[k] = q[k * renewals + renewals - 1];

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
