#include "fx/DelayFx.h"

#include "engine/SafeNumbers.h"
#include "fx/SettingRange.h"
#include "fx/RationalTanh.h"
#include "fx/PreciseMaths.h"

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

    /** The longest stretch of phase whose sines are found from its first one's by series of the
        offset, cut where their next terms lie below 1e-19. */
    constexpr double maxWowOffset = 1.0 / 32.0;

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

    /** A delay the lines can read. Written so that a NaN time (no time at all) reads as the
        shortest one, and as the comparisons SSE's max and min make (in that order of operands),
        so that the compiler may use them (it does for the min). */
    float limitDelay (float d, float longest) noexcept
    {
        const float atLeastOne = d > 1.0f ? d : 1.0f;
        return atLeastOne < longest ? atLeastOne : longest;
    }

    /** How far from the base the wow takes a delay at most: its depth, with room for the rounding
        of the sine, of its product with the depth and of the sum with the base. */
    double wowReach (double base, double depth) noexcept { return depth + (base + depth) * 0x1p-20 + 1.0; }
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
    tapeFilter.reset();
    wowPhase = 0.0;
    wowPosition = 0;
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
        tapeFilter.setCoefficients (1.0f - tone, tone);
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
        {
            float unheard[chunk];
            const WowScale scale { twoPi * wowHz / sampleRate, 0.0, 0.0f, 1.0f };
            for (int start = 0; start < numSamples; start += chunk)
                wowDelays (unheard, std::min (chunk, numSamples - start), scale);
        }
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

void DelayFx::startWowStretch (double increment) noexcept
{
    // Within one binade the phase's grid is fixed: every step adds the increment rounded to it,
    // the same amount each time (unless the increment lies exactly halfway between two points of
    // the grid, where ties to even alternate), so the phases are the first one plus i steps,
    // exactly. That needs the first step exact (the phase at least the increment), the last
    // phase in the first one's binade and below the wrap, and i steps exact: below the first
    // phase, their sum has fewer than 53 bits on the grid.
    const double first = wowPhase;
    const double stepped = first + increment;
    const double stride = stepped - first;
    const double span = (double) chunk * stride;
    const double last = first + span;
    const bool oneBinade = first >= increment && span < first && last <= twoPi
                        && std::ilogb (stepped) == std::ilogb (first) && std::ilogb (last) == std::ilogb (first);
    wowSteady = oneBinade && std::abs (increment - stride) != 0.5 * std::ldexp (1.0, std::ilogb (first) - std::numeric_limits<double>::digits + 1);
    wowBySeries = wowSteady && span <= maxWowOffset;
    if (! wowSteady)
        return;

    wowFirst = first;
    wowStride = stride;
    if (! wowBySeries)
        return;

    // sin (first + x) = sin first + (sin first · (cos x − 1) + cos first · sin x), with the
    // offsets' terms kept for the stride, which changes only with the phase's binade.
    wowFirstSine = precise::sin (first);
    wowFirstCosine = precise::cos (first);
    if (stride != offsetStride)
    {
        for (int i = 0; i < chunk; ++i)
        {
            const double x = (double) i * stride;
            const double x2 = x * x;
            offsetSines[i] = x + x * x2 * (-1.0 / 6.0 + x2 * (1.0 / 120.0 + x2 * (-1.0 / 5040.0)));
            offsetCosinesLessOne[i] = x2 * (-1.0 / 2.0 + x2 * (1.0 / 24.0 + x2 * (-1.0 / 720.0 + x2 * (1.0 / 40320.0))));
        }
        offsetStride = stride;
    }
}

void DelayFx::wowDelays (float* delay, int n, const WowScale& scale) noexcept
{
    // Where no delay the wow reaches can leave the lines' range, limiting it would change nothing.
    const double reach = wowReach (scale.base, scale.depth);
    const bool inRange = (double) scale.base - reach >= 1.0 && (double) scale.base + reach <= (double) scale.longest;
    const auto delayOf = [&scale, inRange] (double sine) {
        const float d = scale.base + (float) (sine * scale.depth);
        return inRange ? d : limitDelay (d, scale.longest);
    };

    for (int i = 0; i < n;)
    {
        if (wowPosition == 0)
            startWowStretch (scale.increment);

        const int m = std::min (n - i, chunk - wowPosition);
        float* out = delay + i;
        if (wowBySeries)
        {
            const double* offsetSine = offsetSines + wowPosition;
            const double* offsetCosineLessOne = offsetCosinesLessOne + wowPosition;
            for (int j = 0; j < m; ++j)
                out[j] = delayOf (wowFirstSine + (wowFirstSine * offsetCosineLessOne[j] + wowFirstCosine * offsetSine[j]));
        }
        else
        {
            double sine[chunk];
            if (wowSteady)
                for (int j = 0; j < m; ++j)
                    sine[j] = wowFirst + (double) (wowPosition + j) * wowStride;
            else
                for (int j = 0; j < m; ++j)
                {
                    sine[j] = wowPhase;
                    advanceWow (scale.increment);
                }
            for (int j = 0; j < m; ++j)
                out[j] = delayOf (precise::sin (sine[j]));
        }

        wowPosition += m;
        if (wowSteady)
            wowPhase = wowFirst + (double) wowPosition * wowStride;
        if (wowPosition == chunk)
            wowPosition = 0;
        i += m;
    }
}

template <int count, bool crossed>
void DelayFx::glide (float* const* line, const int* w, const DelayLine::Tap* tap, float* const* x, float gain, int n) noexcept
{
    // steadyTaps() keeps each line's reads apart from its writes, so nothing here overlaps.
    const float* __restrict from0 = line[0] + tap[0].index;
    float* __restrict to0 = line[0] + w[0];
    float* __restrict x0 = x[0];
    const float frac0 = tap[0].frac;

    if constexpr (count == 1)
    {
        for (int i = 0; i < n; ++i)
        {
            const float out = from0[i] + (from0[i + 1] - from0[i]) * frac0;
            to0[i] = out * gain + x0[i];
            x0[i] = out;
        }
    }
    else
    {
        const float* __restrict from1 = line[1] + tap[1].index;
        float* __restrict to1 = line[1] + w[1];
        float* __restrict x1 = x[1];
        const float frac1 = tap[1].frac;
        for (int i = 0; i < n; ++i)
        {
            const float out0 = from0[i] + (from0[i + 1] - from0[i]) * frac0;
            const float out1 = from1[i] + (from1[i + 1] - from1[i]) * frac1;
            to0[i] = (crossed ? out1 : out0) * gain + x0[i];
            to1[i] = (crossed ? out0 : out1) * gain + x1[i];
            x0[i] = out0;
            x1[i] = out1;
        }
    }
}

template <bool tape, int count, bool crossed>
void DelayFx::run (float* const* channels, int numSamples) noexcept
{
    const float base = toFloat (delayTime * sampleRate);
    const double wowIncrement = twoPi * wowHz / sampleRate;
    const double wowDepth = wowDepthSeconds * sampleRate;
    const int length = (int) lines[0].samples.size();
    const float longest = (float) length - 2.0f;
    const float gain = feedback;

    // Without wow the time holds for the whole block.
    const float fixedDelay = limitDelay (base, longest);

    // The lines have one length and are normally written in step, so that they share their
    // taps; only a change of channel count between blocks can set them apart.
    float* line[2] = { lines[0].samples.data(), lines[1].samples.data() };
    int w[2] = { lines[0].writeIndex, lines[1].writeIndex };
    const bool inStep = count < 2 || w[0] == w[1];
    const auto advance = [length] (int index) { return index + 1 < length ? index + 1 : 0; };

    // The tape's loop: its low-pass (tapeFilter), then the saturation, always through the run's
    // tanh so that a sample's value does not depend on which of the two paths below it takes.
    const auto saturate = [] (float* v, int n) noexcept { rationalTanh (v, v, n); };

    // What the run writes to the line, tanh (drive · filtered) · gain + input, and what it puts
    // out, the line's echo.
    const auto feed = [gain] (const float* filtered, const float* echo, float* io, float* written, int n) noexcept {
        const auto four = [gain] (const float* __restrict f, const float* __restrict e, float* __restrict x, float* __restrict to) {
            float v[4];
            for (int j = 0; j < 4; ++j)
                v[j] = f[j] * tapeDrive;
            rationalTanhOfFour (v, v);
            for (int j = 0; j < 4; ++j)
                to[j] = v[j] * gain + x[j];
            for (int j = 0; j < 4; ++j)
                x[j] = e[j];
        };
        int i = 0;
        for (; i + 4 <= n; i += 4)
            four (filtered + i, echo + i, io + i, written + i);
        if (i < n)
        {
            float f[4] {}, e[4] {}, x[4] {}, to[4];
            std::copy (filtered + i, filtered + n, f);
            std::copy (echo + i, echo + n, e);
            std::copy (io + i, io + n, x);
            four (f, e, x, to);
            std::copy (to, to + (n - i), written + i);
            std::copy (x, x + (n - i), io + i);
        }
    };

    // One sample, read before write.
    const auto step = [&] (float* const* x, int i, float delay) noexcept {
        const auto tap = DelayLine::tapAt (w[0], length, delay);
        float out[2];
        for (int k = 0; k < count; ++k)
            out[k] = DelayLine::readAt (line[k], inStep ? tap : DelayLine::tapAt (w[k], length, delay));

        float s[2] = { out[crossed ? 1 : 0], out[crossed ? 0 : count - 1] };
        if constexpr (tape)
        {
            const float* in[2] = { &s[0], &s[1] };
            float* filtered[2] = { &s[0], &s[1] };
            tapeFilter.process (in, filtered, count, 1);
            for (int k = 0; k < count; ++k)
            {
                s[k] *= tapeDrive;
                saturate (&s[k], 1);
            }
        }
        for (int k = 0; k < count; ++k)
        {
            line[k][w[k]] = s[k] * gain + x[k][i];
            x[k][i] = out[k];
            w[k] = advance (w[k]);
        }
    };

    // The clean delay's time holds for the block, so its taps mostly just move on with the write:
    // such a stretch reads, feeds back and writes without finding a tap per sample. The tape's
    // goes a run at a time.
    if constexpr (! tape)
        for (int i = 0; i < numSamples;)
        {
            DelayLine::Tap tap[2];
            int n = DelayLine::steadyTaps (w[0], length, fixedDelay, numSamples - i, tap[0]);
            if (count == 2)
                n = std::min (n, DelayLine::steadyTaps (w[1], length, fixedDelay, numSamples - i, tap[1]));
            if (n < 1)
            {
                step (channels, i++, fixedDelay);
                continue;
            }

            float* x[2] = { channels[0] + i, channels[count - 1] + i };
            glide<count, crossed> (line, w, tap, x, gain, n);
            for (int k = 0; k < count; ++k)
                w[k] = w[k] + n < length ? w[k] + n : 0;
            i += n;
        }
    else
        for (int start = 0; start < numSamples; start += chunk)
        {
            const int n = std::min (chunk, numSamples - start);
            float* x[2] = { channels[0] + start, channels[count - 1] + start };

            float delay[chunk];
            wowDelays (delay, n, { wowIncrement, wowDepth, base, longest });
            // Every delay of the run is at least the base less the wow's reach, or the longest the
            // lines can read where that is shorter (a far too long time at a far too low rate);
            // only where that is short is the shortest sought.
            const bool farBack = std::min ((double) base - wowReach (base, wowDepth), (double) longest) > (double) (n + 1)
                              || *std::min_element (delay, delay + n) > (float) (n + 1);
            // And none is longer than the base plus the wow's reach, nor shorter than one sample:
            // from a write index this far into the line no read of the run wraps.
            const double farthest = std::max ((double) base + wowReach (base, wowDepth), 1.0);

            if (farBack)
            {
                // Every read of this run reaches back before its start, so no sample reads what an
                // earlier one of the run writes: all reads first, the loop's filter and saturation
                // over the whole run (the saturation four samples per call), then all writes. The
                // same values as sample by sample.
                float out[2][chunk], fed[2][chunk], wrapping[chunk];
                int index[chunk];
                float frac[chunk];
                for (int k = 0; k < count; k += inStep ? count : 1)
                {
                    if (w[k] + n <= length && (double) w[k] >= farthest)
                        DelayLine::tapsUnwrapped (w[k], delay, n, index, frac);
                    else
                        DelayLine::tapsAt (w[k], length, delay, n, index, frac);
                    const float* from[2] = { line[k], line[count - 1] };
                    float* to[2] = { out[k], out[count - 1] };
                    DelayLine::readsAt (from, inStep ? count : 1, length, index, frac, n, to);
                }

                const float* looped[2] = { out[crossed ? 1 : 0], out[crossed ? 0 : count - 1] };
                float* filtered[2] = { fed[0], fed[1] };
                tapeFilter.process (looped, filtered, count, n);

                for (int k = 0; k < count; ++k)
                {
                    // Drive, saturation, feedback gain and the input in one pass, four samples at
                    // a time, straight into the line where the run does not wrap on it.
                    const bool wraps = w[k] + n > length;
                    float* const written = wraps ? wrapping : line[k] + w[k];
                    feed (fed[k], out[k], x[k], written, n);
                    if (wraps)
                    {
                        const int m = length - w[k];
                        std::copy (written, written + m, line[k] + w[k]);
                        std::copy (written + m, written + n, line[k]);
                    }
                    w[k] = wraps ? w[k] + n - length : (w[k] + n < length ? w[k] + n : 0);
                }
                continue;
            }

            for (int i = 0; i < n; ++i)
                step (x, i, delay[i]);
        }

    for (int k = 0; k < count; ++k)
        lines[(size_t) k].writeIndex = w[k];
}

NamedSettings DelayFx::describe (const float* p, bool mode)
{
    if (mode)
        return { { "time", tapeTimesSeconds.mapPrecisely (p[0]), SettingUnit::seconds },
                 { "feedback", tapeFeedbacks.mapPrecisely (p[1]), SettingUnit::share },
                 { "tone", tapeTones.mapPrecisely (p[2]), SettingUnit::share } };

    return { { "time", digitalTimesSeconds.mapPrecisely (p[0]), SettingUnit::seconds },
             { "feedback", digitalFeedbacks.mapPrecisely (p[1]), SettingUnit::share },
             { "ping-pong", p[2] > middleSetting ? 1.0 : 0.0, SettingUnit::onOff } };
}

} // namespace pm
