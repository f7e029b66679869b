#pragma once

#include "dsp/Lanes.h"

#include <algorithm>

namespace pm
{

/**
    A peak envelope with attack and release, computing what juce::dsp::BallisticsFilter computes
    with its peak rectifier, operation for operation, so the same bits: per channel and sample x,

        e ← |x| + k · (e − |x|),   k = attack where |x| > e, else release,

    and no flush of denormal state (its per-sample step has none). Each sample waits on the one
    before, so the speed is in running the two channels side by side in one vector, with the
    envelopes in registers over a block, and in giving the time each step waits to the work that
    uses the envelopes (follow()).
*/
class PeakEnvelope
{
public:
    static constexpr int maxChannels = 2;

    /** The coefficient for a time in ms at a sample rate, as BallisticsFilter works it out:
        e^(−2π · 1000 / (rate · ms)) in double, rounded once, and 0 below a microsecond. */
    static float coefficientFor (float ms, double sampleRate) noexcept;

    void setCoefficients (float attack, float release) noexcept;
    void reset() noexcept;

    /** The envelope of each of the first `numChannels` channels (at most two) at every sample,
        from in[k] into envelopes[k]. */
    void process (const float* const* in, float* const* envelopes, int numChannels, int numSamples) noexcept;

    /** Follows the first `numChannels` channels (at most two) of `in` through a block and calls
        use (i, e) for every sample i, e holding each channel's envelope there. The calls come a
        few samples behind the envelope, in order, so that their work overlaps the envelope's
        steps instead of waiting on them; use may rewrite in[k][i] (the envelope has read it). */
    template <typename Use>
    void follow (const float* const* in, int numChannels, int numSamples, Use&& use) noexcept
    {
        if (numChannels >= 2)
            run (Ballistics<lanes::Lanes> { lanes::splat (attack), lanes::splat (release) },
                 lanes::Lanes { state[0], state[1], 0.0f, 0.0f },
                 [in] (int i) { return lanes::Lanes { in[0][i], in[1][i], 0.0f, 0.0f }; },
                 numSamples, use);
        else if (numChannels == 1)
            run (Ballistics<float> { attack, release }, state[0], [in] (int i) { return in[0][i]; }, numSamples, use);
    }

private:
    template <typename V>
    struct Ballistics
    {
        V attack, release;

        V step (V x, V e) const noexcept
        {
            const V level = lanes::magnitude (x);
            const V k = level > e ? attack : release;
            return level + k * (e - level);
        }
    };

    /** How many samples the calls of use() trail the envelope by: enough for the envelope's
        chain of steps to run on while they work. */
    static constexpr int lag = 8;
    static constexpr int widest = sizeof (lanes::Lanes) / sizeof (float);

    template <typename V, typename Input, typename Use>
    void run (const Ballistics<V>& ballistics, V e, Input input, int n, Use& use) noexcept
    {
        float recent[lag][widest] {};   // the envelopes of the last `lag` samples, by i % lag
        const auto keep = [&recent] (int i, V v) { lanes::store (recent[i % lag], v); };
        const auto hand = [&recent, &use] (int i) { use (i, static_cast<const float*> (recent[i % lag])); };

        const int ahead = std::min (lag, n);
        for (int i = 0; i < ahead; ++i)
            keep (i, e = ballistics.step (input (i), e));
        for (int i = lag; i < n; ++i)
        {
            hand (i - lag);
            keep (i, e = ballistics.step (input (i), e));
        }
        for (int i = n - ahead; i < n; ++i)
            hand (i);

        lanes::store (state, e);
    }

    float attack = 0.0f, release = 0.0f;
    float state[widest] {};
};

} // namespace pm
