#include "fx/EightBitFx.h"

#include "dsp/HeldValues.h"
#include "dsp/Lanes.h"
#include "dsp/OnePole.h"
#include "dsp/Quantise.h"
#include "dsp/RationalTanh.h"
#include "dsp/SafeNumbers.h"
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

    using lanes::Lanes, lanes::load, lanes::store, lanes::width;

    /** The low-pass over holds: the gap of a step that begins after `stepped` samples of the one
        before (whose value was `before`, and whose gap was `gap`). */
    float nextGap (float before, float value, float gap, const float* fades, int stepped) noexcept
    {
        return (before - value) + fades[stepped] * gap;
    }

    /** The holds of a run: values[m · channels + k] from at[m] up to at[m + 1] on each channel k,
        with at[renewals] the run's length. */
    struct Holds
    {
        const int* at;
        int renewals;
        const float* values;
    };

    /** Writes the outputs of samples from..to of each channel's step under way, one at a time. */
    template <int channels>
    void followSteps (float* const* out, int from, int to, const float* value, float* gap, int& stepped,
                      const float* fades, int longestStep) noexcept
    {
        for (int i = from; i < to; ++i)
        {
            const bool again = stepped == longestStep;
            for (int k = 0; k < channels; ++k)
            {
                if (again)
                    gap[k] = nextGap (value[k], value[k], gap[k], fades, stepped);
                out[k][i] = value[k] + fades[again ? 1 : stepped + 1] * gap[k];
            }
            stepped = again ? 1 : stepped + 1;
        }
    }

    /** Writes the holds of the run of `len` samples (none longer than `longest`) by a fixed count
        of four-sample stores apiece (writeHoldsByStores), both channels in one loop, so that their
        steps overlap, and returns the first hold not written, for followHolds(). */
    template <int channels>
    int writeHolds (float* const* out, const Holds& holds, int len, int longest, float* value, float* gap, int& stepped,
                    const float* fades) noexcept
    {
        // The channels' values and gaps side by side in one vector, so that both steps take one
        // multiply and one add per hold; in locals, as the stores could otherwise reach them.
        Lanes v {}, g {};
        for (int k = 0; k < channels; ++k)
        {
            v[k] = value[k];
            g[k] = gap[k];
        }
        int done = stepped;
        float* y[channels];
        std::copy (out, out + channels, y);
        const int* const at = holds.at;
        const float* const values = holds.values;

        const Lanes fade1 = load (fades + 1), fade5 = load (fades + 1 + width);
        const int m = writeHoldsByStores<2> (holds.renewals, len, longest, [at] (int hold) { return at[hold]; }, [&] (int hold, auto stores) {
            const float* const pair = values + hold * channels;
            const Lanes next = { pair[0], channels > 1 ? pair[channels - 1] : 0.0f, 0.0f, 0.0f };
            const float fade = fades[done];
            g = (v - next) + Lanes { fade, fade, fade, fade } * g;
            v = next;
            const int a = at[hold];
            for (int k = 0; k < channels; ++k)
            {
                const Lanes vv = { v[k], v[k], v[k], v[k] }, gv = { g[k], g[k], g[k], g[k] };
                store (y[k] + a, vv + fade1 * gv);
                if constexpr (decltype (stores)::value > 1)
                    store (y[k] + a + width, vv + fade5 * gv);
            }
            done = at[hold + 1] - a;
        });
        for (int k = 0; k < channels; ++k)
        {
            value[k] = v[k];
            gap[k] = g[k];
        }
        stepped = done;
        return m;
    }

    /** The holds from hold m on, one sample at a time. */
    template <int channels>
    void followHolds (float* const* out, const Holds& holds, int m, int len, float* value, float* gap, int& stepped,
                      const float* fades, int longestStep) noexcept
    {
        for (; m < holds.renewals; ++m)
        {
            for (int k = 0; k < channels; ++k)
            {
                const float v = holds.values[m * channels + k];
                gap[k] = nextGap (value[k], v, gap[k], fades, stepped);
                value[k] = v;
            }
            stepped = 0;
            followSteps<channels> (out, holds.at[m], m + 1 < holds.renewals ? holds.at[m + 1] : len, value, gap,
                                   stepped, fades, longestStep);
        }
    }

    template <int channels>
    void writeRun (float* const* out, const Holds& holds, int len, float* value, float* gap, int& stepped,
                   const float* fades, int longestStep) noexcept
    {
        const int* at = holds.at;
        const int renewals = holds.renewals;
        followSteps<channels> (out, 0, renewals > 0 ? at[0] : len, value, gap, stepped, fades, longestStep);

        int longest = 0;
        for (int m = 0; m < renewals; ++m)
            longest = std::max (longest, at[m + 1] - at[m]);
        const int m = writeHolds<channels> (out, holds, len, longest, value, gap, stepped, fades);
        followHolds<channels> (out, holds, m, len, value, gap, stepped, fades, longestStep);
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
    std::fill (std::begin (gap), std::end (gap), 0.0f);
    stepped = 0;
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

    // Each power in double and rounded once, of the filter's keep, 1 − lpCoeff (exact in double).
    const float lpCoeff = OnePole::lowPassGain (smoothingHz, fs);
    double power = 1.0;
    for (auto& fade : fades)
    {
        fade = (float) power;
        power *= 1.0 - (double) lpCoeff;
    }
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

    // A run at a time: first where new values are taken (the countdown does not depend on the
    // audio), then those values of both channels in one pass, then the held values through the
    // low-pass, a hold at a time.
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int len = std::min (chunk, numSamples - start);
        int at[chunk + 1];
        const int renewals = countdown.advance (len, at);
        // Without channels only the countdown runs, so that the holds stay in step with time.
        if (count < 1)
            continue;

        // Both channels' new values in one array, side by side, so that they share the vector
        // calls and each hold finds its pair in one place.
        const int values = count * renewals;
        float dry[2 * chunk], q[2 * chunk];
        // The drive goes on in the same pass (a drive of zero leaves the sample straight).
        const float onTheWay = straight ? 1.0f : d;
        if (count == 2)
            for (int m = 0; m < renewals; ++m)
            {
                const float x0 = channels[0][start + at[m]], x1 = channels[1][start + at[m]];
                dry[2 * m] = x0;
                dry[2 * m + 1] = x1;
                q[2 * m] = onTheWay * x0;
                q[2 * m + 1] = onTheWay * x1;
            }
        else if (count == 1)
            for (int m = 0; m < renewals; ++m)
            {
                dry[m] = channels[0][start + at[m]];
                q[m] = onTheWay * dry[m];
            }
        // Within a few ulp of tanh: that far below a quantiser step, it moves about one value in
        // three million by a step.
        if (! straight)
            rationalTanh (q, q, values);
        for (int v = 0; v < values; ++v)
            q[v] = (peakOverN * q[v] - dry[v]) * share + dry[v];
        quantiseBlock (q, values, steps);

        at[renewals] = len;
        float* out[2] = { channels[0] + start, count > 1 ? channels[1] + start : nullptr };
        const Holds holds { at, renewals, q };
        if (count == 2)
            writeRun<2> (out, holds, len, held, gap, stepped, fades, longestStep);
        else if (count == 1)
            writeRun<1> (out, holds, len, held, gap, stepped, fades, longestStep);
    }
}

NamedSettings EightBitFx::describe (const float* p)
{
    return { { "bits", bitDepths.mapPrecisely (p[0]), SettingUnit::bits },
             { "rate", (double) slowestHoldHz * std::exp2 ((double) p[1]), SettingUnit::hertz },
             { "drive", drives.mapPrecisely (p[2]), SettingUnit::times } };
}

} // namespace pm
