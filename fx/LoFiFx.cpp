#include "fx/LoFiFx.h"

#include "engine/SafeNumbers.h"
#include "fx/Quantise.h"
#include "fx/RandomRun.h"
#include "fx/VectorMaths.h"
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

    /** Each input is written before the wow reads: a delay of 2 is the previous input. */
    constexpr float nearestDelay = 2.0f;

    template <typename T>
    void zero (T& values) noexcept { std::fill (std::begin (values), std::end (values), 0.0f); }

    /** A uniform value in [0, 1) spread over [−1, 1). */
    float bipolar (float unit) noexcept { return unit * 2.0f - 1.0f; }
}

LoFiFx::LoFiFx (juce::int64 noiseSeed) : rng (noiseSeed) {}

LoFiFx::~LoFiFx() = default;

void LoFiFx::prepare (double newSampleRate, int, int)
{
    sampleRate = newSampleRate;

    const int n = clampToInt (wowLineSeconds * sampleRate, 0, std::numeric_limits<int>::max());
    const auto length = (size_t) std::max (n, shortestLine);
    for (auto& line : wowBuf)
        line.setLength (length);

    reset();
}

void LoFiFx::reset()
{
    for (auto& line : wowBuf)
        line.clear();
    zero (hpOut);
    zero (hpIn);
    zero (lp1);
    zero (lp2);
    zero (held);
    zero (crackle);
    holdToggle = 0;
    wowPhase = 0.0f;
}

void LoFiFx::setParams (const float* p)
{
    const float p0 = settingOrMiddle (p[0]), p1 = settingOrMiddle (p[1]), p2 = settingOrMiddle (p[2]);
    const float fs = (float) sampleRate;

    // A negative corner would put the high-pass pole outside the unit circle, and the filter
    // would grow without end.
    const float fh = highPassCornersHz.map (p0);
    hpCoeff = std::min (std::exp (-twoPi * fh / fs), 1.0f);

    const float fl = lowestLowPassHz * std::exp2 (p0);
    lpCoeff = 1.0f - std::exp (-twoPi * fl / fs);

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

    // The filters as keep · state + gain · input: the same filters as the formulas' forms with
    // one operation fewer on each chain.
    const float hp = hpCoeff, lpGain = lpCoeff, lpKeep = 1.0f - lpCoeff;

    // A run at a time, in passes: the wow's sines, the random draws in their order, the line
    // and the three filters (both channels side by side, each filter's step alone on its chain),
    // the saturation of the values the quantiser renews in one vector pass, then the output.
    // Every sample gets the values it would get sample by sample.
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);

        float delay[chunk];
        for (int i = 0; i < n; ++i)
        {
            delay[i] = twoPi * wowPhase;
            wowPhase += wowInc;
            if (wowPhase > 1.0f)
                wowPhase -= 1.0f;
        }
        vec::sin (delay, delay, n);
        for (int i = 0; i < n; ++i)
        {
            const float d = (0.5f * delay[i] + 0.5f) * wowDepth + nearestDelay;
            // Written so that a NaN delay (an endless depth at the wow's trough) reads as the
            // shortest.
            delay[i] = d >= 1.0f ? std::min (d, longest) : 1.0f;
        }

        // Per sample index the trigger, the impulse and each channel's hiss, in that order.
        constexpr int sharedDraws = 2, mostDraws = sharedDraws + 2;
        const int perSample = sharedDraws + count;
        float draws[chunk * mostDraws];
        nextFloats (rng, draws, n * perSample);
        float trigger[chunk], impulse[chunk], hiss[2][chunk];
        for (int i = 0; i < n; ++i)
        {
            const float* d = draws + i * perSample;
            trigger[i] = d[0];
            impulse[i] = bipolar (d[1]) * crackleHeight;
            for (int k = 0; k < count; ++k)
                hiss[k][i] = bipolar (d[sharedDraws + k]) * noiseLevel;
        }

        float filtered[2][chunk];
        float* line[2] = { wowBuf[0].samples.data(), wowBuf[1].samples.data() };
        int w[2] = { wowBuf[0].writeIndex, wowBuf[1].writeIndex };
        // Locals: the compiler cannot know that the line's samples are not these members, and
        // would keep them in memory.
        float yOut[2] = { hpOut[0], hpOut[1] }, yIn[2] = { hpIn[0], hpIn[1] };
        float s1[2] = { lp1[0], lp1[1] }, s2[2] = { lp2[0], lp2[1] };
        // The lines have one length and are normally written in step, so that they share their
        // taps; only a change of channel count between blocks can set them apart. Each input is
        // written before its tap is read.
        const bool inStep = count < 2 || w[0] == w[1];
        const bool runTaps = n < length;
        int index[2][chunk], next[2][chunk];
        float frac[2][chunk];
        if (runTaps)
            for (int k = 0; k < (inStep ? 1 : count); ++k)
            {
                const int first = w[k] + 1 < length ? w[k] + 1 : 0;
                DelayLine::tapsAt (first, length, delay, n, index[k], next[k], frac[k]);
            }

        // The channel count as a constant, so that each channel's states stay in registers.
        const auto filterRun = [&] (auto channelCount) {
            for (int i = 0; i < n; ++i)
                for (int k = 0; k < channelCount; ++k)
                {
                    line[k][w[k]] = channels[k][start + i];
                    w[k] = w[k] + 1 < length ? w[k] + 1 : 0;
                    const int t = inStep ? 0 : k;
                    const auto tap = runTaps ? DelayLine::Tap { index[t][i], next[t][i], frac[t][i] }
                                             : DelayLine::tapAt (w[k], length, delay[i]);
                    const float v = DelayLine::readAt (line[k], tap);

                    const float y = hp * yOut[k] + hp * (v - yIn[k]);
                    yIn[k] = v;
                    yOut[k] = y;
                    s1[k] = lpKeep * s1[k] + lpGain * y;
                    s2[k] = lpKeep * s2[k] + lpGain * s1[k];
                    filtered[k][i] = s2[k];
                }
        };
        if (count == 2)
            filterRun (std::integral_constant<int, 2> {});
        else if (count == 1)
            filterRun (std::integral_constant<int, 1> {});

        for (int k = 0; k < count; ++k)
        {
            wowBuf[(size_t) k].writeIndex = w[k];
            hpOut[k] = yOut[k];
            hpIn[k] = yIn[k];
            lp1[k] = s1[k];
            lp2[k] = s2[k];
        }

        // The quantiser renews its value on every other sample index.
        const int first = holdToggle == 0 ? 0 : 1;
        for (int k = 0; k < count; ++k)
        {
            float renewed[chunk / 2 + 1];
            int m = 0;
            for (int i = first; i < n; i += 2)
                renewed[m++] = saturationDrive * filtered[k][i];
            vec::tanh (renewed, renewed, m);
            for (int j = 0; j < m; ++j)
                renewed[j] *= toFullScale;
            quantiseBlock (renewed, m, twelveBitScale);

            float* out = channels[k] + start;
            float c = crackle[k], q = held[k];
            for (int i = 0, j = 0; i < n; ++i)
            {
                if (i >= first && ((i - first) & 1) == 0)
                    q = renewed[j++];
                c = crackleProb > trigger[i] ? impulse[i] : c;
                out[i] = q + (hiss[k][i] + c);
                c *= crackleDecay;
            }
            crackle[k] = c;
            held[k] = q;
        }

        if ((n & 1) != 0)
            holdToggle = holdToggle > 0 ? 0 : holdToggle + 1;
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
