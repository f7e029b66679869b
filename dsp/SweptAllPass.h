#pragma once

#include "dsp/Lanes.h"
#include "dsp/SweepLfo.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace pm
{

/**
    Six first-order all-passes whose shared cut-off a sine sweeps around a centre (on a log
    scale, updated every fourth sample), their output fed back into their input and mixed with
    the dry signal in fixed shares: the phaser. It computes what JUCE's phaser
    (juce::dsp::Phaser<float>) does with the same settings, step for step, but with a sine, powers
    and a tangent of our own (dsp/PreciseMaths.h) where JUCE's call glibc's, whose bits differ from
    CPU to CPU.

    JUCE's phaser works one channel after the other, and every fourth sample of each it sets
    the six filters' cut-off, each filter working out its coefficient from a tangent in double
    precision: twelve tangents in stereo where one gives them all. Here each update's cut-off
    and coefficient are found once, while the samples before it run, and the channels run side
    by side in the lanes of one vector, every lane through the same single-precision operations
    in the same order as JUCE's code. The recursion through the stages and the feedback stays
    sample by sample: each output waits on the one before it, which sets the floor of its cost.
*/
class SweptAllPass
{
public:
    static constexpr int maxChannels = 2;
    static constexpr int numStages = 6;

    /** The output's shares of phased and of dry signal are `wetShare` and 1 − `wetShare`. */
    explicit SweptAllPass (float wetShare) noexcept;

    /** The sweep's rate, 0 ≤ hz < 100. */
    void setRate (float hz) noexcept;
    /** The sweep's depth, 0..1 (1 swings the cut-off across half of its log range either way). */
    void setDepth (float depth) noexcept;
    /** The cut-off the sweep swings around (between 20 Hz and 20 kHz or 0.49 of the rate). */
    void setCentreFrequency (float hz) noexcept;
    /** The share of the output fed back into the stages, −1..1. */
    void setFeedback (float share) noexcept;

    /** For 1 to maxChannels channels, then resets. */
    void prepare (double sampleRate, int numChannels) noexcept;
    /** Silences the stages and restarts the sweep, ending every glide at its target. */
    void reset() noexcept;

    /** In place, on the first numChannels (at most the prepared count) channels. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

private:
    /** Samples whose updates are found at a time. */
    static constexpr int run = 256;
    /** The cut-off follows the sweep every fourth sample. */
    static constexpr int updateEvery = 4;
    static constexpr int maxUpdates = run / updateEvery + 1;

    void update() noexcept;
    /** The top of the cut-offs' log scale at this rate. */
    float highestCutoff() const noexcept;
    /** What the sweep's values at the updates among the run's next n samples come from, the
        sine's arguments and gains; returns their count. */
    int sweep (int n) noexcept;
    /** The stages' coefficients at two of the run's `updates` from update k on (one if k is
        the last): their sines, cut-offs and tangents. */
    void findCoefficients (int k, int updates) noexcept;
    template <int count>
    void filterRun (float* const* x, int n, int updates) noexcept;

    const float wet, dry;
    float rateHz = 1.0f, depth = 0.5f, feedback = 0.0f, centreHz = 1300.0f;
    float centreOnScale = 0.5f;   // the centre on the cut-offs' log scale, 0..1

    double sampleRate = 44100.0;
    int numChannels = 0;
    int counter = 0;              // samples since the last update, 0..3
    float coefficient = 0.0f;     // every stage's, from the last update
    float lowestLog = 0.0f, logSpan = 1.0f;   // the cut-offs' log scale at this rate

    SweepLfo lfo;
    juce::SmoothedValue<float> depthGain;
    std::array<juce::SmoothedValue<float>, maxChannels> feedbackGains;

    // One lane per channel: each stage's state and the output before, scaled for feedback.
    lanes::Lanes states[numStages] {};
    lanes::Lanes lastOutput {};

    // Written when made, so that none of their pages is first touched on the audio thread.
    alignas (16) float sweepArguments[maxUpdates] {};
    alignas (16) float coefficients[maxUpdates] {};
    alignas (16) float sweepGains[maxUpdates] {};
    alignas (16) float gains[maxChannels][run] {};
};

} // namespace pm
