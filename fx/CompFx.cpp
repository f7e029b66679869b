#include "fx/CompFx.h"

#include "dsp/SafeNumbers.h"
#include "fx/SettingRange.h"

#include <algorithm>
#include <cmath>

namespace pm
{

namespace
{
    constexpr SettingRange thresholdsDb { -30.0f, -12.0f }, ratios { 2.0f, 6.0f };
    constexpr SettingRange attacksMs { 2.0f, 30.0f }, releasesMs { 60.0f, 250.0f };

    /** Where the compressor's maths stays finite for a threshold of either sign. */
    constexpr float thresholdLimitDb = 200.0f;

    /** Half of what a full-scale signal loses is made up, so that the compressed sound stays
        near the dry level. */
    constexpr float makeupShare = 0.5f;

    /** The times in seconds for showing them, so that a time on a half millisecond reads as it
        is written instead of as its quotient's rounding. */
    constexpr float msPerSecond = 1000.0f;
    constexpr SettingRange attacksSeconds { attacksMs.lo / msPerSecond, attacksMs.hi / msPerSecond };
    constexpr SettingRange releasesSeconds { releasesMs.lo / msPerSecond, releasesMs.hi / msPerSecond };
}

CompFx::~CompFx() = default;

void CompFx::prepare (double sampleRate, int maxBlockSize, int numChannels)
{
    comp.prepare ({ sampleRate, (juce::uint32) juce::jmax (1, maxBlockSize), (juce::uint32) juce::jmax (1, numChannels) });
}

void CompFx::reset()
{
    comp.reset();
}

void CompFx::setParams (const float* p)
{
    // Settings from a document may be anything; non-finite ones act as the middle setting, and
    // the derived quantities are kept where the compressor's maths stays finite.
    const float p0 = finiteOr (p[0], middleSetting), p1 = finiteOr (p[1], middleSetting), p2 = finiteOr (p[2], middleSetting);

    const float threshold = juce::jlimit (-thresholdLimitDb, thresholdLimitDb, thresholdsDb.map (p0));
    const float ratio = juce::jmax (1.0f, ratios.map (p1));
    const float attackMs = juce::jmax (0.0f, attacksMs.map (p2));
    const float releaseMs = juce::jmax (0.0f, releasesMs.map (p2));

    comp.setThreshold (threshold);
    comp.setRatio (ratio);
    comp.setAttack (attackMs);
    comp.setRelease (releaseMs);

    const float makeupDb = -makeupShare * threshold * (1.0f - 1.0f / ratio);
    makeup = juce::Decibels::decibelsToGain (makeupDb);
}

void CompFx::process (float* const* channels, int numChannels, int numSamples)
{
    if (numChannels <= 0 || numSamples <= 0)
        return;

    juce::dsp::AudioBlock<float> block (channels, (size_t) numChannels, (size_t) numSamples);
    comp.process (juce::dsp::ProcessContextReplacing<float> (block));
    block.multiplyBy (makeup);
}

NamedSettings CompFx::describe (const float* p)
{
    const double threshold = thresholdsDb.mapPrecisely (p[0]);
    const double ratio = std::max (1.0, ratios.mapPrecisely (p[1]));
    return { { "threshold", threshold, SettingUnit::decibels },
             { "ratio", ratio, SettingUnit::ratio },
             { "attack", attacksSeconds.mapPrecisely (p[2]), SettingUnit::seconds },
             { "release", releasesSeconds.mapPrecisely (p[2]), SettingUnit::seconds },
             { "makeup", -(double) makeupShare * threshold * (1.0 - 1.0 / ratio), SettingUnit::decibels } };
}

} // namespace pm
