#include "fx/ChorusFx.h"

#include "engine/SafeNumbers.h"

namespace pm
{

namespace
{
    // JUCE's chorus wants its LFO below 100 Hz: a faster one (or an infinite one) would spin
    // its phase wrap forever. The other limits are its documented ranges as well; its delay
    // line is sized for a depth of 1 around a centre of at most 100 ms.
    constexpr float maxRateHz = 99.0f;
}

ChorusFx::ChorusFx (bool flanger) : mode (flanger) {}

ChorusFx::~ChorusFx() = default;

void ChorusFx::prepare (double sampleRate, int maxBlockSize, int numChannels)
{
    preparedChannels = juce::jmax (1, numChannels);
    preparedBlockSize = juce::jmax (1, maxBlockSize);
    chorus.prepare ({ sampleRate, (juce::uint32) preparedBlockSize, (juce::uint32) preparedChannels });
}

void ChorusFx::reset()
{
    chorus.reset();
}

void ChorusFx::setParams (const float* p)
{
    // Non-finite settings act as the middle setting; huge ones saturate at the chorus's limits.
    const float p0 = finiteOr (p[0], 0.5f), p1 = finiteOr (p[1], 0.5f), p2 = finiteOr (p[2], 0.5f);

    const float rate = mode ? 0.1f + 0.4f * p0 : 0.3f + 1.7f * p0;
    const float depth = mode ? 0.3f + (0.7f - 0.3f) * p1 : 0.2f + (0.6f - 0.2f) * p1;
    const float centreMs = mode ? 1.5f + 1.5f * p2 : 7.0f + 8.0f * p2;
    const float feedback = mode ? 0.5f + 0.3f * p2 : 0.3f * p2;

    chorus.setRate (juce::jlimit (0.0f, maxRateHz, rate));
    chorus.setDepth (juce::jlimit (0.0f, 1.0f, depth));
    chorus.setCentreDelay (juce::jlimit (1.0f, 100.0f, centreMs));
    chorus.setFeedback (juce::jlimit (-1.0f, 1.0f, feedback));
    chorus.setMix (0.5f);
}

void ChorusFx::process (float* const* channels, int numChannels, int numSamples)
{
    const int channelCount = juce::jmin (numChannels, preparedChannels);
    if (channelCount <= 0 || numSamples <= 0)
        return;

    juce::dsp::AudioBlock<float> block (channels, (size_t) channelCount, (size_t) numSamples);
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        auto chunk = block.getSubBlock ((size_t) start, (size_t) juce::jmin (preparedBlockSize, numSamples - start));
        chorus.process (juce::dsp::ProcessContextReplacing<float> (chunk));
    }
}

} // namespace pm
