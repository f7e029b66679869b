#pragma once

#include "dsp/Lanes.h"
#include "dsp/LineMemory.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>

namespace pm
{

/**
    What juce::Reverb computes, bit for bit, a stretch of samples at a time: its eight combs per
    channel run side by side in vector lanes, and its all-passes, its sums and its gains along
    time.

    A stretch is never longer than the shortest all-pass line, so everything the combs and the
    all-passes read in it was written before it: the reads, the sums (in JUCE's order, from zero)
    and the all-pass stages are independent across the stretch, and each line's part of it is
    split only where the line wraps around its end. What stays serial is each comb's damping filter, which runs for all the combs of both
    channels at once, a moment at a time, with the same operations in the same order as JUCE's;
    the smoothed gains come from the same juce::SmoothedValue calls, sample by sample.

    Its calls are juce::Reverb's. Rates below a few hundred hertz, where JUCE's lines would have
    no samples (and its processing would divide by zero), get lines of one sample; rates beyond
    1.536 MHz, where JUCE's sizing overflows, are sized as that rate.
*/
class ReverbNetwork
{
public:
    using Parameters = juce::Reverb::Parameters;

    /** JUCE's default parameters at 44100 Hz, as a new juce::Reverb. */
    ReverbNetwork();

    /** Ramps the gains and the damping towards the record's values, as juce::Reverb does. */
    void setParameters (const Parameters& newParameters) noexcept;
    const Parameters& getParameters() const noexcept { return parameters; }

    /** The floats the lines take at the rate. */
    static std::size_t floatsFor (double sampleRate) noexcept;
    /** The lines live at `memory` from now on (LineMemory::share). */
    void shareMemory (float* memory) noexcept { lines.share (memory); }

    /** Sizes the lines for the rate and clears them; the gains take their targets at once. */
    void setSampleRate (double sampleRate);

    /** Clears the lines and the damping filters. */
    void reset() noexcept;

    void processStereo (float* left, float* right, int numSamples) noexcept;
    void processMono (float* samples, int numSamples) noexcept;

    static constexpr int numCombs = 8, numAllPasses = 4, numChannels = 2;

    /** The longest stretch run at once: its working values stay in the first-level cache. Shorter
        where the shortest all-pass line is, and a whole number of vectors long where it can be. */
    static constexpr int longestStretch = 256;

private:
    /** A circular line within `lines`: `size` samples from `start`, the next one to read and
        write at `pos`, and room for a lane type's width of samples after the end, so that a whole
        vector may be read from any position. */
    struct Line
    {
        int start = 0, size = 1, pos = 0;
    };

    static constexpr int runLength = longestStretch + lanes::wideWidth;

    /** Where every line lies at a rate, one after the other, and the floats they take. */
    struct Layout
    {
        Line combs[numChannels * numCombs];
        Line allPasses[numChannels][numAllPasses];
        int length = 0;
        int shortestAllPass = std::numeric_limits<int>::max();
    };

    static double usableRate (double sampleRate) noexcept;
    static Layout layoutFor (double sampleRate) noexcept;

    /** A smoothed value's values through the stretch, and whether the whole run holds its target. */
    struct GainRun
    {
        alignas (32) float values[runLength];
        bool steady = false;
    };

    /** The stretch's values, sample by sample, with a vector's room after the last. */
    struct Runs
    {
        static constexpr int length = runLength;
        alignas (32) float input[length];
        alignas (32) float keep[length];
        alignas (32) float out[numChannels][length];
        GainRun damping, feedback, dry, wet1, wet2;
    };

    static bool take (juce::SmoothedValue<float>& value, GainRun& run, int n) noexcept;
    template <typename Each> static void alongLines (Line* set, int count, int n, Each&& each) noexcept;
    template <int channels> void takeGains (int n) noexcept;
    template <typename V, int channels> void runBlock (float* const* io, int numSamples) noexcept;
    template <typename V, int channels> void runCombs (int from, int n) noexcept;
    template <typename V> void runAllPasses (int channel, int from, int n) noexcept;

    Parameters parameters;
    float gain = 0.0f;

    LineMemory lines;
    Line combs[numChannels * numCombs];   // the left channel's, then the right's
    Line allPasses[numChannels][numAllPasses];
    int stretchLimit = 1;
    float last[numChannels][numCombs] {};

    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;
    Runs runs {};   // written when made, so that none of its pages is first touched on the audio thread

    JUCE_DECLARE_NON_COPYABLE (ReverbNetwork)
};

} // namespace pm
