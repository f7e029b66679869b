#pragma once

#include "dsp/OnePole.h"

namespace pm
{

/** A one-pole low-pass (OnePole), y[n] = keep · y[n−1] + gain · x[n], over runs of up to two
    channels.

    Step by step, every output waits on the one before it: a multiply and an add of latency per
    sample, however fast the rest of the loop is. Here each output is found from the one four
    samples back instead,

        y[n] = keep⁴ · y[n−4] + (gain · x[n] + gain · keep · x[n−1] + gain · keep² · x[n−2] + gain · keep³ · x[n−3]),

    the same filter, whose four interleaved chains run side by side in one vector while the sums
    of inputs stay off the chains. Every output is the same expression of the samples before it,
    wherever a block begins, so no block split changes the output. After a change of
    coefficients the three outputs whose sums would reach back over the change take the single
    step from the last output, and the four-back form resumes from there. */
class OnePoleRun
{
public:
    static constexpr int maxChannels = 2;

    void setCoefficients (OnePole filter) noexcept;
    void reset() noexcept;

    /** Filters `numSamples` samples of each of `numChannels` channels (at most two) from in[k] into
        out[k], which may be the same (but not another channel's input). */
    void process (const float* const* in, float* const* out, int numChannels, int numSamples) noexcept;

private:
    /** An input of a run, from the ones remembered where i reaches back before the run. */
    float input (int channel, const float* x, int i) const noexcept;
    /** The sum of inputs of the run's sample i. */
    float sumAt (int channel, const float* x, int i) const noexcept;
    /** Filters a run from x into y (not the same arrays). */
    void filterRun (const float* const* x, float* const* y, int count, int n) noexcept;

    static constexpr int order = 4;
    static constexpr int remembered = order - 1;   // inputs kept from one run to the next

    OnePole pole;
    float keepToOrder = 0.0f;   // keep⁴
    float taps[order] {};       // gain · keep^j
    float outputs[maxChannels][order] {};     // the last four, oldest first
    float inputs[maxChannels][remembered] {};  // the last three, oldest first
    int singleSteps = 0;
};

} // namespace pm
