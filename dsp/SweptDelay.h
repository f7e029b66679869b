#pragma once

#include "dsp/LineMemory.h"
#include "dsp/SweepLfo.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace pm
{

/**
    A delay swept by a sine around a centre, its output fed back into its input and mixed with
    the dry signal in fixed shares: the chorus and the flanger. It computes what JUCE's chorus
    (juce::dsp::Chorus<float>) does with the same settings, to the bit, in blocks rather than
    sample by sample.

    JUCE's chorus works one sample at a time: it writes the input less the fed-back output,
    sets the delay, reads it back by linear interpolation and scales the output for feedback,
    with two integer divisions and a floor on the way. Here the sweep's delays for a run are
    found first, shared by the channels, and each channel then works in stretches of at most
    one sample more than the run's shortest delay (a millisecond or more): within one, every
    read lands on samples written before the stretch or on its first, so once that first input
    is written, all its reads, interpolations, fed-back inputs and mixes run along time, four or
    eight samples to a vector; only the chain from one stretch to the next is serial. Every
    value goes through the same
    single-precision (and, for the delay in samples, double-precision) operations in the same
    order as in JUCE's code, so it has the same bits.
*/
class SweptDelay
{
public:
    static constexpr int maxChannels = 2;

    /** The output's shares of delayed and of dry signal are `wetShare` and 1 − `wetShare`. */
    explicit SweptDelay (float wetShare) noexcept;

    /** The sweep's rate, 0 ≤ hz < 100. */
    void setRate (float hz) noexcept;
    /** The sweep's depth, 0..1 (1 swings the delay 10 ms either way). */
    void setDepth (float depth) noexcept;
    /** The delay the sweep swings around, held to 1..100 ms. */
    void setCentreDelay (float ms) noexcept;
    /** The share of the output fed back into the line, −1..1. */
    void setFeedback (float share) noexcept;

    /** The floats the lines of `numChannels` channels take at the rate. */
    static std::size_t floatsFor (double sampleRate, int numChannels) noexcept;
    /** The lines live at `memory` from now on (LineMemory::share). */
    void shareMemory (float* at) noexcept { memory.share (at); }

    /** Sizes the lines for 1 to maxChannels channels, then resets; may allocate. */
    void prepare (double sampleRate, int numChannels);
    /** Silences the lines and restarts the sweep, ending every glide at its target. */
    void reset() noexcept;

    /** In place, on the first numChannels (at most the prepared count) channels. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

private:
    /** Samples whose delays are found at a time. */
    static constexpr int run = 256;

    struct Channel
    {
        FloatRun line;             // the line, then its first sample again
        int at = 0;                // where the next input goes
        float lastOutput = 0.0f;   // the output before, scaled for feedback
        juce::SmoothedValue<float> feedback;
    };

    void update() noexcept;
    /** The delays of the run's n samples, and how long its stretches may be; V is the lane type
        the run works in. */
    template <typename V>
    void sweep (int n) noexcept;
    template <typename V>
    void delayChannel (Channel& channel, float* x, int n) noexcept;

    const float wet, dry;
    float rateHz = 1.0f, depth = 0.25f, feedback = 0.0f, centreMs = 7.0f;

    double sampleRate = 44100.0;
    int length = 4;            // of one copy of a line
    float longestDelay = 3.0f;   // in samples: length − 1
    float wholeKilohertz = 0.0f;   // the rate in kHz where that is a whole number, else 0
    int numChannels = 0;

    SweepLfo lfo;
    juce::SmoothedValue<float> depthGain;
    LineMemory memory;   // the channels' lines, one after the other
    std::array<Channel, maxChannels> channels;

    // The run's sweep, its delays in samples (their whole parts and fractions), its stretches'
    // longest length, and per channel the feedback gains and the delayed signal.
    // Written when made, so that none of their pages is first touched on the audio thread.
    alignas (16) float delays[run] {};
    alignas (16) int wholes[run] {};
    alignas (16) float fractions[run] {};
    int stretch = 1;
    alignas (16) float gains[run] {};
    alignas (16) float delayed[run] {};
};

} // namespace pm
