#include "tests/support/SixStagePhaser.h"

#include "dsp/PreciseMaths.h"

#include <algorithm>

namespace pm
{

namespace
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    constexpr float pi = juce::MathConstants<float>::pi;

    /** The sweep's ends: 20 Hz up to 20 kHz, or to just below half the rate where that is lower. */
    constexpr float lowestHz = 20.0f;
    constexpr double highestHz = 20000.0, highestShareOfRate = 0.49;

    /** How long the LFO's rate and depth and the feedback take to reach a new setting. */
    constexpr double rampSeconds = 0.05;

    /** The LFO swings the sweep's position by half the depth either way. */
    constexpr float swingPerDepth = 0.5f;

    /** An even mix of the dry input and the stages' output. */
    constexpr float wetShare = 0.5f, dryShare = 1.0f - wetShare;
}

void SixStagePhaser::prepare (double newSampleRate, int numChannels)
{
    sampleRate = newSampleRate;
    channels = juce::jlimit (1, maxChannels, numChannels);

    const float highest = (float) juce::jmin (highestHz, highestShareOfRate * sampleRate);
    logLowest = precise::log10 (lowestHz);
    logSpan = precise::log10 (highest) - logLowest;
    lfoIncrementPerHz = twoPi / (float) (sampleRate / updateEvery);
    reset();
}

void SixStagePhaser::reset() noexcept
{
    lfoPhase = 0.0f;
    // The LFO's own rate in float, as the ramp's length is counted from it.
    lfoRate.reset ((double) (float) (sampleRate / updateEvery), rampSeconds);
    lfoDepth.reset (sampleRate / updateEvery, rampSeconds);
    for (auto& gain : feedbackGain)
        gain.reset (sampleRate, rampSeconds);
    for (auto& states : stageStates)
        states.fill (0.0f);
    lastOutput.fill (0.0f);
    counter = 0;
}

void SixStagePhaser::setRate (float hz) noexcept
{
    rate = hz;
    lfoRate.setTargetValue (hz);
}

void SixStagePhaser::setDepth (float newDepth) noexcept
{
    depth = newDepth;
    lfoDepth.setTargetValue (depth * swingPerDepth);
}

void SixStagePhaser::setCentreFrequency (float hz) noexcept
{
    normalisedCentre = (precise::log10 (hz) - logLowest) / logSpan;
}

void SixStagePhaser::setFeedback (float newFeedback) noexcept
{
    feedback = newFeedback;
    for (auto& gain : feedbackGain)
        gain.setTargetValue (feedback);
}

float SixStagePhaser::gainOfCutoff (float hz) const noexcept
{
    // The stages' G = g / (1 + g), g = tan (π · f / rate): the tangent in double, as JUCE's
    // first-order filter forms it.
    const float g = (float) precise::tan (juce::MathConstants<double>::pi * (double) hz / sampleRate);
    return g / (1.0f + g);
}

void SixStagePhaser::process (float* const* io, int numChannels, int numSamples) noexcept
{
    const int used = std::min (numChannels, channels);
    for (int start = 0; start < numSamples; start += chunk)
    {
        float* part[maxChannels] {};
        for (int c = 0; c < used; ++c)
            part[c] = io[c] + start;
        processChunk (part, used, std::min (chunk, numSamples - start));
    }
}

void SixStagePhaser::processChunk (float* const* io, int numChannels, int numSamples) noexcept
{
    // The cut-offs this run moves to, one every fourth sample, counted on from the last run.
    float gains[chunk / updateEvery + 1];
    int moves = 0;
    for (int i = (updateEvery - counter) % updateEvery; i < numSamples; i += updateEvery)
    {
        const float increment = lfoIncrementPerHz * lfoRate.getNextValue();
        const float at = lfoPhase;
        float next = at + increment;
        while (next >= twoPi)
            next -= twoPi;
        lfoPhase = next;

        const float swing = precise::sin (at - pi) * lfoDepth.getNextValue();
        const float position = juce::jlimit (0.0f, 1.0f, swing + normalisedCentre);
        gains[moves++] = gainOfCutoff (precise::pow (10.0f, position * logSpan + logLowest));
    }

    for (int c = 0; c < numChannels; ++c)
    {
        float* x = io[c];
        auto& states = stageStates[(size_t) c];
        auto& gain = feedbackGain[(size_t) c];
        float G = cutoffGain, fedBack = lastOutput[(size_t) c];
        for (int i = 0, step = counter, move = 0; i < numSamples; ++i)
        {
            if (step == 0)
                G = gains[move++];

            const float dry = x[i];
            float y = dry - fedBack;
            for (auto& s : states)
            {
                // A first-order all-pass in the topology-preserving form.
                const float v = G * (y - s);
                const float low = v + s;
                s = low + v;
                y = 2.0f * low - y;
            }
            fedBack = y * gain.getNextValue();
            x[i] = y * wetShare + dry * dryShare;
            step = step + 1 == updateEvery ? 0 : step + 1;
        }
        lastOutput[(size_t) c] = fedBack;
    }

    if (moves > 0)
        cutoffGain = gains[moves - 1];
    counter = (counter + numSamples) % updateEvery;
}

} // namespace pm
