#include "fx/PhaserFx.h"

#include "dsp/PreciseMaths.h"
#include "dsp/SafeNumbers.h"
#include "fx/SettingRange.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace pm
{

namespace
{
    /** The second setting deepens the sweep and its resonance together. */
    constexpr SettingRange ratesHz { 0.1f, 1.5f }, depths { 0.5f, 0.9f }, feedbacks { 0.2f, 0.7f };

    /** The sweep's centre runs from 400 Hz up by a factor of 3.75, to 1.5 kHz. */
    constexpr float lowestCentreHz = 400.0f;
    constexpr float centreSweep = 3.75f;

    /** Just inside the LFO's 0..100 Hz and inside unity feedback; why, see setParams(). */
    constexpr float maxRateHz = 99.0f, maxFeedback = 0.99f;

    /** Equal parts dry and shifted: the notches come from their sum. */
    constexpr float wetShare = 0.5f;
}

PhaserFx::PhaserFx() : phaser (wetShare) {}

PhaserFx::~PhaserFx() = default;

void PhaserFx::prepare (double sampleRate, int, int numChannels)
{
    preparedChannels = juce::jlimit (1, SweptAllPass::maxChannels, numChannels);
    phaser.prepare (sampleRate, preparedChannels);
}

void PhaserFx::reset()
{
    phaser.reset();
}

void PhaserFx::setParams (const float* p)
{
    // Settings from a document may be anything; non-finite ones act as the middle setting.
    const float p0 = finiteOr (p[0], middleSetting), p1 = finiteOr (p[1], middleSetting), p2 = finiteOr (p[2], middleSetting);

    const float rateHz = ratesHz.map (p0);
    const float depth = depths.map (p1);
    const float centreHz = lowestCentreHz * precise::pow (centreSweep, p2);
    const float feedback = feedbacks.map (p1);

    // The LFO cannot run backwards and, at huge rates, would never finish wrapping its phase, so
    // the rate stays within 0..100 Hz. A depth beyond 0..1
    // throws the all-pass cut-offs between the ends of their range, which with strong feedback
    // can pump the loop up without bound. The feedback stays just inside unity: at unity itself the
    // resonance keeps growing for as long as the input lasts.
    phaser.setRate (juce::jlimit (0.0f, maxRateHz, rateHz));
    phaser.setDepth (juce::jlimit (0.0f, 1.0f, depth));
    phaser.setCentreFrequency (centreHz);
    phaser.setFeedback (juce::jlimit (-maxFeedback, maxFeedback, feedback));
}

void PhaserFx::process (float* const* channels, int numChannels, int numSamples)
{
    if (preparedChannels < 1 || numSamples < 1)
        return;

    if (numChannels > 0)
    {
        phaser.process (channels, numChannels, numSamples);
        return;
    }

    // No channels: time still passes for the sweep, as the effect contract asks, and the phaser
    // hears silence meanwhile.
    constexpr int piece = 256;
    float silence[SweptAllPass::maxChannels][piece];
    float* silent[SweptAllPass::maxChannels] = { silence[0], silence[1] };
    for (int start = 0; start < numSamples; start += piece)
    {
        for (auto& channel : silence)
            std::fill (std::begin (channel), std::end (channel), 0.0f);
        phaser.process (silent, preparedChannels, std::min (piece, numSamples - start));
    }
}

NamedSettings PhaserFx::describe (const float* p)
{
    return { { "rate", ratesHz.mapPrecisely (p[0]), SettingUnit::hertz },
             { "depth", depths.mapPrecisely (p[1]), SettingUnit::share },
             { "centre", (double) lowestCentreHz * std::pow ((double) centreSweep, (double) p[2]), SettingUnit::hertz },
             { "feedback", feedbacks.mapPrecisely (p[1]), SettingUnit::share } };
}

} // namespace pm
