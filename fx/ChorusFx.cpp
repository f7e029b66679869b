#include "fx/ChorusFx.h"

#include "dsp/SafeNumbers.h"
#include "fx/SettingRange.h"

namespace pm
{

namespace
{
    // The sweep wants its rate below 100 Hz: a faster one (or an infinite one) would spin its
    // phase wrap forever. The other limits are its documented ranges as well; its delay line is
    // sized for a depth of 1 around a centre of at most 100 ms.
    constexpr float maxRateHz = 99.0f;
    constexpr float shortestCentreMs = 1.0f, longestCentreMs = 100.0f;

    /** Equal parts dry and delayed: their beating is the effect. */
    constexpr float wetShare = 0.5f;

    /** The longest piece of silence the chorus hears at once while it is given no channels. */
    constexpr int silenceBlock = 512;

    /** What the three settings sweep: the flanger runs slower, shallower and much closer. */
    struct Flavour
    {
        SettingRange ratesHz, depths, centresMs;
    };

    constexpr Flavour chorusFlavour { { 0.3f, 2.0f }, { 0.2f, 0.6f }, { 7.0f, 15.0f } };
    constexpr Flavour flangerFlavour { { 0.1f, 0.5f }, { 0.3f, 0.7f }, { 1.5f, 3.0f } };

    /** The flanger's ring needs feedback throughout; the chorus's grows from none. */
    constexpr SettingRange flangerFeedbacks { 0.5f, 0.8f };
    constexpr float chorusMaxFeedback = 0.3f;
}

ChorusFx::ChorusFx (bool flanger) : mode (flanger), chorus (wetShare) {}

ChorusFx::~ChorusFx() = default;

std::size_t ChorusFx::sharedFloats (double sampleRate, int, int numChannels) const noexcept
{
    return SweptDelay::floatsFor (sampleRate, numChannels);
}

void ChorusFx::shareMemory (float* memory) noexcept
{
    chorus.shareMemory (memory);
}

void ChorusFx::prepare (double sampleRate, int maxBlockSize, int numChannels)
{
    preparedChannels = juce::jlimit (1, SweptDelay::maxChannels, numChannels);
    chorus.prepare (sampleRate, preparedChannels);
    silence.setSize (preparedChannels, juce::jlimit (1, silenceBlock, maxBlockSize), false, false, true);
}

void ChorusFx::reset()
{
    chorus.reset();
}

void ChorusFx::setParams (const float* p)
{
    // Non-finite settings act as the middle setting; huge ones saturate at the chorus's limits.
    const float p0 = finiteOr (p[0], middleSetting), p1 = finiteOr (p[1], middleSetting), p2 = finiteOr (p[2], middleSetting);

    const auto& flavour = mode ? flangerFlavour : chorusFlavour;
    const float rate = flavour.ratesHz.map (p0);
    const float depth = flavour.depths.map (p1);
    const float centreMs = flavour.centresMs.map (p2);
    const float feedback = mode ? flangerFeedbacks.map (p2) : chorusMaxFeedback * p2;

    chorus.setRate (juce::jlimit (0.0f, maxRateHz, rate));
    chorus.setDepth (juce::jlimit (0.0f, 1.0f, depth));
    chorus.setCentreDelay (juce::jlimit (shortestCentreMs, longestCentreMs, centreMs));
    chorus.setFeedback (juce::jlimit (-1.0f, 1.0f, feedback));
}

void ChorusFx::process (float* const* channels, int numChannels, int numSamples)
{
    if (preparedChannels == 0 || numSamples <= 0)
        return;

    if (numChannels > 0)
    {
        chorus.process (channels, juce::jmin (numChannels, preparedChannels), numSamples);
        return;
    }

    // No channels: time still passes for the sweep, and the chorus hears silence meanwhile.
    for (int start = 0; start < numSamples; start += silence.getNumSamples())
    {
        silence.clear();
        chorus.process (silence.getArrayOfWritePointers(), preparedChannels, juce::jmin (silence.getNumSamples(), numSamples - start));
    }
}

NamedSettings ChorusFx::describe (const float* p, bool mode)
{
    const auto& flavour = mode ? flangerFlavour : chorusFlavour;
    return { { "rate", flavour.ratesHz.mapPrecisely (p[0]), SettingUnit::hertz },
             { "depth", flavour.depths.mapPrecisely (p[1]), SettingUnit::share },
             { "delay", flavour.centresMs.mapPrecisely (p[2]), SettingUnit::milliseconds },
             { "feedback", mode ? flangerFeedbacks.mapPrecisely (p[2]) : SettingRange { 0.0f, chorusMaxFeedback }.mapPrecisely (p[2]), SettingUnit::share } };
}

} // namespace pm
