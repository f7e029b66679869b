#include "fx/CompFx.h"

#include "dsp/PreciseMaths.h"
#include "dsp/SafeNumbers.h"
#include "fx/SettingRange.h"

#include <juce_audio_basics/juce_audio_basics.h>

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

    /** The compressor's quantities as the effect uses them. Settings from a document may be
        anything; non-finite ones act as the middle setting, and the derived quantities are kept
        where the compressor's maths stays finite. */
    struct Levels
    {
        float thresholdDb, ratio, attackMs, releaseMs;
    };

    Levels levelsOf (const float* p) noexcept
    {
        const float p0 = finiteOr (p[0], middleSetting), p1 = finiteOr (p[1], middleSetting), p2 = finiteOr (p[2], middleSetting);
        return { juce::jlimit (-thresholdLimitDb, thresholdLimitDb, thresholdsDb.map (p0)),
                 juce::jmax (1.0f, ratios.map (p1)),
                 juce::jmax (0.0f, attacksMs.map (p2)),
                 juce::jmax (0.0f, releasesMs.map (p2)) };
    }

    /** The make-up in dB, in this one precision and order for the effect and for what its
        description shows: the same level in double precision can round to a gain one step
        away (as at T −18.42 dB, R 3.40), which moves every sample after it. */
    float makeupDb (const Levels& l) noexcept
    {
        return -makeupShare * l.thresholdDb * (1.0f - 1.0f / l.ratio);
    }

    /** The times in seconds for showing them, so that a time on a half millisecond reads as it
        is written instead of as its quotient's rounding. */
    constexpr float msPerSecond = 1000.0f;
    constexpr SettingRange attacksSeconds { attacksMs.lo / msPerSecond, attacksMs.hi / msPerSecond };
    constexpr SettingRange releasesSeconds { releasesMs.lo / msPerSecond, releasesMs.hi / msPerSecond };
}

CompFx::~CompFx() = default;

void CompFx::prepare (double sampleRate, int, int)
{
    comp.prepare (sampleRate);
}

void CompFx::reset()
{
    comp.reset();
}

void CompFx::setParams (const float* p)
{
    const auto levels = levelsOf (p);
    comp.setLevels (levels.thresholdDb, levels.ratio, levels.attackMs, levels.releaseMs);
    makeup = precise::decibelsToGain (makeupDb (levels));
}

void CompFx::process (float* const* channels, int numChannels, int numSamples)
{
    if (numChannels <= 0 || numSamples <= 0)
        return;

    comp.process (channels, numChannels, numSamples);
    for (int c = 0; c < std::min (numChannels, PeakCompressor::maxChannels); ++c)
        juce::FloatVectorOperations::multiply (channels[c], makeup, numSamples);
}

NamedSettings CompFx::describe (const float* p)
{
    const double threshold = thresholdsDb.mapPrecisely (p[0]);
    const double ratio = std::max (1.0, ratios.mapPrecisely (p[1]));
    return { { "threshold", threshold, SettingUnit::decibels },
             { "ratio", ratio, SettingUnit::ratio },
             { "attack", attacksSeconds.mapPrecisely (p[2]), SettingUnit::seconds },
             { "release", releasesSeconds.mapPrecisely (p[2]), SettingUnit::seconds },
             { "makeup", (double) makeupDb (levelsOf (p)), SettingUnit::decibels } };
}

} // namespace pm
