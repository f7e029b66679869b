#include "fx/CompFx.h"

#include "dsp/SafeNumbers.h"
#include "fx/SettingRange.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>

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

CompFx::Levels CompFx::levelsOf (const float* p) noexcept
{
    const float p0 = finiteOr (p[0], middleSetting), p1 = finiteOr (p[1], middleSetting), p2 = finiteOr (p[2], middleSetting);
    return { juce::jlimit (-thresholdLimitDb, thresholdLimitDb, thresholdsDb.map (p0)),
             juce::jmax (1.0f, ratios.map (p1)),
             juce::jmax (0.0f, attacksMs.map (p2)),
             juce::jmax (0.0f, releasesMs.map (p2)) };
}

float CompFx::makeupDb (const Levels& l) noexcept
{
    return -makeupShare * l.thresholdDb * (1.0f - 1.0f / l.ratio);
}

CompFx::~CompFx() = default;

void CompFx::prepare (double newSampleRate, int, int)
{
    sampleRate = newSampleRate;
    updateEnvelope();
    reset();
}

void CompFx::reset()
{
    envelope.reset();
}

void CompFx::updateEnvelope() noexcept
{
    envelope.setCoefficients (PeakEnvelope::coefficientFor (levels.attackMs, sampleRate),
                              PeakEnvelope::coefficientFor (levels.releaseMs, sampleRate));
}

void CompFx::setParams (const float* p)
{
    levels = levelsOf (p);
    updateEnvelope();

    // Every threshold its gain, even the lowest: JUCE's compressor takes −200 dB for a threshold
    // of 0, whose inverse is infinite, and the envelope of silence times that is NaN.
    constexpr float noThresholdIsSilence = -std::numeric_limits<float>::infinity();
    threshold = juce::Decibels::decibelsToGain (levels.thresholdDb, noThresholdIsSilence);
    thresholdInverse = 1.0f / threshold;
    exponent = 1.0f / levels.ratio - 1.0f;
    makeup = juce::Decibels::decibelsToGain (makeupDb (levels));
}

void CompFx::process (float* const* channels, int numChannels, int numSamples)
{
    // glibc's powf where the envelope reaches the threshold, as JUCE has it: no other form is
    // known to give its bits for every envelope and ratio.
    const auto compress = [this] (float& x, float e) {
        const float gain = e < threshold ? 1.0f : std::pow (e * thresholdInverse, exponent);
        x = (gain * x) * makeup;
    };
    if (numChannels >= 2)
    {
        float* const left = channels[0];
        float* const right = channels[1];
        envelope.follow (channels, 2, numSamples, [=] (int i, const float* e) {
            compress (left[i], e[0]);
            compress (right[i], e[1]);
        });
    }
    else if (numChannels == 1)
    {
        float* const x = channels[0];
        envelope.follow (channels, 1, numSamples, [=] (int i, const float* e) { compress (x[i], e[0]); });
    }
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
