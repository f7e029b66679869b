#pragma once

namespace pm
{

/**
    A peak envelope with attack and release, as JUCE's ballistics filter computes it with its
    peak rectifier, operation for operation: per channel and sample x,

        e ← |x| + k · (e − |x|),   k = attack where |x| > e, else release,

    with no flush of denormal state (its per-sample step has none). Each sample waits on the one
    before, so the speed is in running the two channels side by side in one vector, with the
    envelopes in registers over a block.
*/
class PeakEnvelope
{
public:
    static constexpr int maxChannels = 2;

    void setCoefficients (float attack, float release) noexcept;
    void reset() noexcept;

    /** The envelope of each of the first `numChannels` channels (at most two) at every sample,
        from in[k] into envelopes[k], which may be in[k]. */
    void process (const float* const* in, float* const* envelopes, int numChannels, int numSamples) noexcept;

private:
    float attack = 0.0f, release = 0.0f;
    float state[maxChannels] {};
};

} // namespace pm
