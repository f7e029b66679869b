#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace pm
{

/**
    The phaser the plain way, for the tests to hold the effect's block form (dsp/SweptAllPass) to
    its bits. Six first-order all-pass stages swept by a sine LFO, with feedback and an even
    dry/wet mix: JUCE's dsp::Phaser step for step (its LFO at a quarter of the rate, each fourth
    sample moving the cut-off on a logarithmic scale between 20 Hz and min (20 kHz, 0.49 · rate),
    the depth, the feedback and the LFO's rate ramped over 50 ms), one channel after the other and
    sample by sample as JUCE's code runs, with its sine, powers and tangent our own
    (dsp/PreciseMaths.h) instead of glibc's, which differ from CPU to CPU. Any block length: the
    sweep runs on across blocks as if they were one.
*/
class SixStagePhaser
{
public:
    static constexpr int maxChannels = 2;

    void prepare (double sampleRate, int numChannels);
    void reset() noexcept;

    void setRate (float hz) noexcept;
    void setDepth (float depth) noexcept;
    void setCentreFrequency (float hz) noexcept;
    void setFeedback (float feedback) noexcept;

    /** In place, on up to the prepared number of channels. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

private:
    static constexpr int numStages = 6;
    /** The cut-off moves every this many samples, with the LFO at that fraction of the rate. */
    static constexpr int updateEvery = 4;
    /** Samples worked out at a time: the cut-offs of a run first, then the channels. */
    static constexpr int chunk = 256;

    double sampleRate = 44100.0;
    int channels = 1;
    float rate = 1.0f, depth = 0.5f, feedback = 0.0f;
    float logLowest = 0.0f, logSpan = 1.0f;   // log10 of the sweep's ends
    float normalisedCentre = 0.5f;

    float lfoPhase = 0.0f;   // radians, 0..2π
    float lfoIncrementPerHz = 0.0f;
    juce::SmoothedValue<float> lfoRate { 1.0f }, lfoDepth { 0.25f };
    std::array<juce::SmoothedValue<float>, maxChannels> feedbackGain;

    float cutoffGain = 0.0f;   // G = g / (1 + g) of the stages' cut-off, as last set
    int counter = 0;           // samples since the cut-off last moved, 0..updateEvery − 1
    std::array<std::array<float, numStages>, maxChannels> stageStates {};
    std::array<float, maxChannels> lastOutput {};

    float gainOfCutoff (float hz) const noexcept;
    void processChunk (float* const* io, int numChannels, int numSamples) noexcept;
};

} // namespace pm
