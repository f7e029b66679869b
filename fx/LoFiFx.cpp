#include "fx/LoFiFx.h"

#include "engine/SafeNumbers.h"
#include "fx/Quantise.h"
#include "fx/SettingRange.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pm
{

namespace
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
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

    /** Bipolar uniform noise in [−1, 1). */
    float bipolar (juce::Random& r) noexcept { return r.nextFloat() * 2.0f - 1.0f; }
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
    const float longest = (float) wowBuf[0].samples.size() - 2.0f;
    const float tanhOfPeak = std::tanh (saturationDrive);

    for (int i = 0; i < numSamples; ++i)
    {
        const float s = std::sin (twoPi * wowPhase);
        const float d = (0.5f * s + 0.5f) * wowDepth + nearestDelay;

        wowPhase += wowInc;
        if (wowPhase > 1.0f)
            wowPhase -= 1.0f;

        const float trigger = rng.nextFloat();
        const float impulse = bipolar (rng) * crackleHeight;

        // Written so that a NaN delay (an endless depth at the wow's trough) reads as the shortest.
        const float delay = d >= 1.0f ? std::min (d, longest) : 1.0f;

        for (int k = 0; k < count; ++k)
        {
            auto& line = wowBuf[(size_t) k];
            line.write (channels[k][i]);
            const float v = line.read (delay);

            const float y = (hpOut[k] + v - hpIn[k]) * hpCoeff;
            hpIn[k] = v;
            hpOut[k] = y;

            lp1[k] += (y - lp1[k]) * lpCoeff;
            lp2[k] += (lp1[k] - lp2[k]) * lpCoeff;

            if (holdToggle == 0)
                held[k] = quantise (std::tanh (saturationDrive * lp2[k]) / tanhOfPeak, twelveBitScale);
            const float q = held[k];

            const float c = crackleProb > trigger ? impulse : crackle[k];
            crackle[k] = crackleDecay * c;

            const float h = bipolar (rng) * noiseLevel;
            channels[k][i] = q + (h + c);
        }

        holdToggle = holdToggle > 0 ? 0 : holdToggle + 1;
    }
}

} // namespace pm
