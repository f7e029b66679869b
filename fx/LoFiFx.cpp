#include "fx/LoFiFx.h"

#include "dsp/HeldValues.h"
#include "dsp/Lanes.h"
#include "dsp/PreciseMaths.h"
#include "dsp/Quantise.h"
#include "dsp/RandomRun.h"
#include "dsp/RationalTanh.h"
#include "dsp/SafeNumbers.h"
#include "dsp/SineOfTurns.h"
#include "fx/SettingRange.h"

#include <algorithm>
#include <type_traits>
#include <cmath>
#include <limits>

namespace pm
{

namespace
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    using lanes::Lanes;

    /** Samples worked out at a time. */
    constexpr int chunk = 256;
    constexpr float crackleHeight = 0.15f;
    constexpr float crackleDecay = 0.6f;
    constexpr float twelveBitScale = 2048.0f;

    /** The first setting narrows the band from both ends at once: the high-pass corner climbs
        over one range while the low-pass corner climbs an octave from its lowest. */
    constexpr SettingRange highPassCornersHz { 150.0f, 300.0f };
    constexpr float lowestLowPassHz = 2500.0f;

    /** The wow deepens and quickens with the second setting. */
    constexpr SettingRange wowDepthsSeconds { 0.0008f, 0.003f }, wowRatesHz { 0.5f, 1.5f };

    /** The hiss's level and the crackles per second grow with the third. */
    constexpr SettingRange noiseLevels { 0.002f, 0.008f }, cracklesPerSecond { 5.0f, 25.0f };

    /** How hard the band-limited signal drives its saturation before the 12-bit steps. */
    constexpr float saturationDrive = 1.5f;

    /** The wow's line: far above the deepest wow. */
    constexpr double wowLineSeconds = 0.05;

    /** The floor keeps the read clamp meaningful at toy rates. */
    constexpr int shortestLine = 8;

    std::size_t wowLineLength (double sampleRate) noexcept
    {
        return (std::size_t) std::max (clampToInt (wowLineSeconds * sampleRate, 0, std::numeric_limits<int>::max()), shortestLine);
    }

    /** Each input is written before the wow reads: a delay of 2 is the previous input. */
    constexpr float nearestDelay = 2.0f;

    template <typename T>
    void zero (T& values) noexcept { std::fill (std::begin (values), std::end (values), 0.0f); }

    /** A uniform value in [0, 1) spread over [−1, 1). */
    float bipolar (float unit) noexcept { return unit * 2.0f - 1.0f; }

    /** The wow's phase before each step of a run, out[i], each step adding `inc` and wrapping
        past 1; returns the phase after the run. Step by step each sum waits on the one before.
        But a phase within one binade is a multiple of that binade's ulp, so every step that stays
        in the binade rounds the increment alike, to δ, and a stretch of them is phase + k · δ,
        exact; only the steps that leave a binade or wrap, and an increment that lies exactly
        halfway between two multiples (ties go to even, and alternate), go one at a time. */
    float wowPhases (float phase, float inc, float* out, int n) noexcept
    {
        // Within one binade every product and sum here is exact. Below the smallest stretched
        // phase the binade's ulp would be a denormal, which the audio thread flushes.
        constexpr int mantissaBits = std::numeric_limits<float>::digits;
        const float smallestStretched = std::ldexp (std::numeric_limits<float>::min(), mantissaBits);
        int i = 0;
        while (i < n)
        {
            int stretch = 0;
            float step = 0.0f;
            if (phase >= smallestStretched && phase < 1.0f)
            {
                int exponent = 0;
                std::frexp (phase, &exponent);
                const float top = std::ldexp (1.0f, exponent), ulp = std::ldexp (1.0f, exponent - mantissaBits);
                const float next = phase + inc;
                step = next - phase;
                if (next < top && std::abs (inc - step) != 0.5f * ulp)
                {
                    // Stay a whole ulp clear of the binade's end: the increment is within half an
                    // ulp of the step, so every sum of the stretch rounds on this binade's grid.
                    const float room = top - phase - step - ulp;
                    stretch = room < 0.0f ? 0 : step == 0.0f ? n - i : std::min (n - i, (int) (room / ulp) / (int) (step / ulp) + 1);
                }
            }
            if (stretch == 0)
            {
                out[i++] = phase;
                phase += inc;
                if (phase > 1.0f)
                    phase -= 1.0f;
                continue;
            }
            for (int k = 0; k < stretch; ++k)
                out[i + k] = phase + (float) k * step;
            phase += (float) stretch * step;
            i += stretch;
        }
        return phase;
    }

    /** DelayLine::readAt() for a run of taps. Where no tap of the run wraps (its second sample
        follows the first in memory) both samples of four taps come in four loads of two. */
    void readTaps (const float* line, const int* index, const int* next, const float* frac, int n, float* out) noexcept
    {
        int i = 0;
        int wraps = 0;
        for (int t = 0; t < n; ++t)
            wraps |= next[t] == 0 ? 1 : 0;
        if (wraps == 0)
            for (; i + lanes::width <= n; i += lanes::width)
            {
                Lanes a, b;
                lanes::loadNeighbours (line, index + i, a, b);
                lanes::store (out + i, a + (b - a) * lanes::load (frac + i));
            }
        for (; i < n; ++i)
            out[i] = DelayLine::readAt (line, { index[i], next[i], frac[i] });
    }

    /** Writes each channel's run of inputs into its line and reads back what the wow delays, as
        sample by sample, where each input is written before its tap is read. A stretch of the run
        is written first and read after: from a delay of 2 on, no read lands on its own sample or
        a later one, and the stretch is kept short enough that no read reaches back to a sample
        that a later write of the stretch replaces (one more for the read position's rounding). */
    void readWow (std::array<DelayLine, 2>& lines, const float* const* in, int count, const float* delay, int n,
                  float (&read)[2][chunk]) noexcept
    {
        const int length = (int) lines[0].samples.size();
        constexpr int margin = 4;
        const int stretch = [&] {
            // Every wow within the settings' range leaves the whole run room: a test that
            // vectorises, before the extremes are looked for one by one.
            const float roomy = (float) (length - margin - n);
            int cramped = 0;
            for (int i = 0; i < n; ++i)
                cramped |= (delay[i] < nearestDelay ? 1 : 0) | (delay[i] > roomy ? 1 : 0);
            if (cramped == 0)
                return n;

            float shortest = delay[0], longest = delay[0];
            for (int i = 1; i < n; ++i)
            {
                shortest = std::min (shortest, delay[i]);
                longest = std::max (longest, delay[i]);
            }
            return shortest >= nearestDelay ? std::clamp (length - margin - (int) longest, 1, n) : 1;
        }();

        // The lines have one length and are normally written in step, so that they share their
        // taps; only a change of channel count between blocks can set them apart.
        const bool inStep = count < 2 || lines[0].writeIndex == lines[1].writeIndex;
        int index[chunk], next[chunk];
        float frac[chunk];
        for (int from = 0; from < n; from += stretch)
        {
            const int m = std::min (stretch, n - from);
            for (int k = 0; k < count; ++k)
            {
                auto& line = lines[(size_t) k];
                float* samples = line.samples.data();
                const int w = line.writeIndex;
                if (k == 0 || ! inStep)
                    DelayLine::tapsAt (w + 1 < length ? w + 1 : 0, length, delay + from, m, index, next, frac);

                const int head = std::min (m, length - w);
                std::copy (in[k] + from, in[k] + from + head, samples + w);
                std::copy (in[k] + from + head, in[k] + from + m, samples);
                line.writeIndex = w + m >= length ? w + m - length : w + m;

                readTaps (samples, index, next, frac, m, read[k] + from);
            }
        }
    }

    /** The crackle over a run, c[i] for each sample index, from its value before the run: an
        impulse replaces the value where its trigger fires, then the value decays once per sample.
        A value decayed to zero stays zero until the next impulse, so the run skips ahead to it.
        Returns the value after the run. */
    float crackleRun (float value, const int* fired, const float* impulse, int numFired, float* c, int n) noexcept
    {
        int i = 0, f = 0;
        while (i < n)
        {
            if (value == 0.0f)
            {
                const int until = f < numFired ? fired[f] : n;
                std::fill (c + i, c + until, value);
                i = until;
                if (i == n)
                    break;
            }
            if (f < numFired && fired[f] == i)
                value = impulse[f++];
            c[i++] = value;
            value *= crackleDecay;
        }
        return value;
    }
}

LoFiFx::LoFiFx (juce::int64 noiseSeed) : rng (noiseSeed) {}

LoFiFx::~LoFiFx() = default;

std::size_t LoFiFx::sharedFloats (double rate, int, int) const noexcept
{
    return LineMemory::floatsFor (wowBuf.size(), wowLineLength (rate));
}

void LoFiFx::shareMemory (float* memory) noexcept
{
    wowMemory.share (memory);
}

void LoFiFx::prepare (double newSampleRate, int, int)
{
    sampleRate = newSampleRate;
    wowMemory.prepare (wowBuf.size(), wowLineLength (sampleRate));
    reset();
}

void LoFiFx::reset()
{
    placeSilent (wowBuf, wowMemory);
    zero (hpOut);
    zero (hpIn);
    zero (lp1);
    zero (lp2);
    zero (held);
    zero (crackle);
    quantiserClock.reset();
    wowPhase = 0.0f;
}

void LoFiFx::setParams (const float* p)
{
    const float p0 = settingOrMiddle (p[0]), p1 = settingOrMiddle (p[1]), p2 = settingOrMiddle (p[2]);
    const float fs = (float) sampleRate;

    // A negative corner would put the high-pass pole outside the unit circle, and the filter
    // would grow without end.
    const float fh = highPassCornersHz.map (p0);
    const float hp = std::min (precise::exp (-twoPi * fh / fs), 1.0f);
    highPass = { hp, hp };

    lowPass = OnePole::lowPass (lowestLowPassHz * std::exp2 (p0), fs);

    wowDepth = toFloat ((double) wowDepthsSeconds.map (p1) * sampleRate);

    // The wow is periodic, so whole cycles of increment change nothing; dropping them keeps the
    // phase within 0..1 however far a setting reaches. An endless rate has no phase at all.
    const float inc = finiteOr (wowRatesHz.map (p1) / fs, 0.0f);
    wowInc = inc - std::floor (inc);

    noiseLevel = juce::jlimit (-std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), noiseLevels.map (p2));
    crackleProb = cracklesPerSecond.map (p2) / fs;
}

void LoFiFx::process (float* const* channels, int numChannels, int numSamples)
{
    if (numSamples < 1)
        return;

    const int count = std::min (numChannels, 2);
    const int length = (int) wowBuf[0].samples.size();
    const float longest = (float) length - 2.0f;
    const float toFullScale = 1.0f / std::tanh (saturationDrive);

    // The filters as keep · state + gain · input (the high-pass's input the difference of its
    // inputs): the same filters as the formulas' forms with one operation fewer on each chain.
    const OnePole hp = highPass, lp = lowPass;

    // A run at a time, in passes: the wow's phases (a stretch at a time) and sines, the line's
    // writes and reads, the three filters (both channels side by side, each filter's step alone
    // on its chain; it is this chain, a multiply and an add per sample, that bounds the loop)
    // with the random draws dealt out by their place in a sample index alongside, the
    // saturation of the values the quantiser renews in one vector pass, the crackle, then the
    // output. Every sample gets the values it would get sample by sample.
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);

        float delay[chunk];
        wowPhase = wowPhases (wowPhase, wowInc, delay, n);
        sineOfTurns (delay, delay, n);
        for (int i = 0; i < n; ++i)
        {
            const float d = (0.5f * delay[i] + 0.5f) * wowDepth + nearestDelay;
            // Written so that a NaN delay (an endless depth at the wow's trough) reads as the
            // shortest.
            delay[i] = d >= 1.0f ? std::min (d, longest) : 1.0f;
        }

        const float* in[2] = { count > 0 ? channels[0] + start : nullptr, count > 1 ? channels[1] + start : nullptr };
        float read[2][chunk];
        readWow (wowBuf, in, count, delay, n, read);

        // Per sample index the trigger, the impulse and each channel's hiss, in that order,
        // dealt a group at a time within the filters' loop, whose chains leave room for them.
        constexpr int sharedDraws = 2;
        const int perSample = sharedDraws + count;
        const auto runSeed = rng.getSeed();
        float trigger[chunk], hissDraw[2][chunk];
        float* const dealt[] = { trigger, nullptr, hissDraw[0], hissDraw[1] };
        FloatDealer dealer (rng, perSample, dealt);

        float filtered[2][chunk];
        {
            // Both channels side by side in one vector, each lane the same operations as one
            // channel alone; locals, as the compiler cannot know that the line's samples are not
            // these members. An absent second channel filters silence from silence.
            const float* first = read[0];
            const float* second = count > 1 ? read[1] : nullptr;
            const auto states = [count] (const float (&state)[2]) { return Lanes { state[0], count > 1 ? state[1] : 0.0f }; };
            Lanes yOut = states (hpOut), yIn = states (hpIn), s1 = states (lp1), s2 = states (lp2);
            const auto step = [&] (int i) {
                const Lanes v = { first[i], second != nullptr ? second[i] : 0.0f };
                const Lanes y = hp.step (yOut, v - yIn);
                yIn = v;
                yOut = y;
                s1 = lp.step (s1, y);
                s2 = lp.step (s2, s1);
                filtered[0][i] = s2[0];
                filtered[1][i] = s2[1];
            };
            // Without channels only the draws are dealt.
            const bool filtering = count > 0;
            constexpr int group = randomRun::framesAtOnce;
            int i = 0;
            for (; i + group <= n; i += group)
            {
                dealer.group (i);
                for (int j = i; filtering && j < i + group; ++j)
                    step (j);
            }
            dealer.finish (i, n);
            for (; filtering && i < n; ++i)
                step (i);
            for (int k = 0; k < count; ++k)
            {
                hpOut[k] = yOut[k];
                hpIn[k] = yIn[k];
                lp1[k] = s1[k];
                lp2[k] = s2[k];
            }
        }

        // An impulse matters only where its trigger fires, which is rare: the firing indices are
        // listed and only their impulses worked out.
        int fired[chunk];
        int numFired = 0;
        int anyFires = 0;   // most runs have no impulse at all: a test that vectorises first
        for (int i = 0; i < n; ++i)
            anyFires |= crackleProb > trigger[i] ? 1 : 0;
        if (anyFires != 0)
            for (int i = 0; i < n; ++i)
            {
                fired[numFired] = i;
                numFired += crackleProb > trigger[i] ? 1 : 0;
            }
        float impulse[chunk];
        for (int f = 0; f < numFired; ++f)
            impulse[f] = bipolar (floatAfter (runSeed, fired[f] * perSample + sharedDraws)) * crackleHeight;

        // The quantiser renews its value on every other sample index.
        const auto renewals = quantiserClock.advance (n);
        const int first = renewals.first, numRenewed = renewals.count;
        for (int k = 0; k < count; ++k)
        {
            float renewed[chunk / 2 + 1];
            for (int j = 0; j < numRenewed; ++j)
                renewed[j] = saturationDrive * filtered[k][first + quantiserHold * j];
            rationalTanh (renewed, renewed, numRenewed);
            for (int j = 0; j < numRenewed; ++j)
                renewed[j] *= toFullScale;
            quantiseBlock (renewed, numRenewed, twelveBitScale);

            float q[chunk];
            holdValues (q, n, first, quantiserHold, renewed, numRenewed, held[k]);
            if (numRenewed > 0)
                held[k] = renewed[numRenewed - 1];

            float c[chunk];
            crackle[k] = crackleRun (crackle[k], fired, impulse, numFired, c, n);

            float* out = channels[k] + start;
            for (int i = 0; i < n; ++i)
                out[i] = q[i] + (bipolar (hissDraw[k][i]) * noiseLevel + c[i]);
        }
    }
}

NamedSettings LoFiFx::describe (const float* p)
{
    constexpr float msPerSecond = 1000.0f;
    constexpr SettingRange wowDepthsMs { wowDepthsSeconds.lo * msPerSecond, wowDepthsSeconds.hi * msPerSecond };
    return { { "high-pass", highPassCornersHz.mapPrecisely (p[0]), SettingUnit::hertz },
             { "low-pass", (double) lowestLowPassHz * std::exp2 ((double) p[0]), SettingUnit::hertz },
             { "wow", wowDepthsMs.mapPrecisely (p[1]), SettingUnit::wobble, nullptr, wowRatesHz.mapPrecisely (p[1]) },
             { "hiss", 20.0 * std::log10 (noiseLevels.mapPrecisely (p[2])), SettingUnit::decibels },
             { "crackle", cracklesPerSecond.mapPrecisely (p[2]), SettingUnit::perSecond } };
}

} // namespace pm
