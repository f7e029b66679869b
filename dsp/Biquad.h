#pragma once

#include <array>

namespace pm
{

/**
    A second-order filter in transposed direct form II, for up to two channels that share one
    response, computing what juce::dsp::IIR::Filter::processSample computes, operation for
    operation and in its order, so the same bits:

        y = b0 · x + s1,   s1 ← (b1 · x − a1 · y) + s2,   s2 ← b2 · x − a2 · y,

    with the coefficients divided by a0 as JUCE's Coefficients store them, and no flush of
    denormal state (processSample has none). Each sample waits on the one before, four
    operations of latency, so the speed is in running the two channels side by side in one
    vector and keeping the state in registers over a block instead of in memory.
*/
class Biquad
{
public:
    static constexpr int maxChannels = 2;

    /** b0, b1, b2, a0, a1, a2 as JUCE's ArrayCoefficients designs give them. The state stays, as
        it does when a JUCE filter's coefficients are assigned in place. */
    void setCoefficients (const std::array<float, 6>& design) noexcept;
    void reset() noexcept;

    /** Filters the first `numChannels` channels (at most two) in place; further ones are left alone. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

private:
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1[maxChannels] {}, s2[maxChannels] {};
};

} // namespace pm
