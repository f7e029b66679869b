/*
 * Follows the peak level of one or two channels with one step formula, on a float or on lanes, and
 * carries each envelope's last value over to the next process() call.
 */
#include "dsp/PeakEnvelope.h"

#include "dsp/Lanes.h"

#include <algorithm>
#include <iterator>

namespace pm
{

namespace
{
    template <typename V>
    struct Ballistics
    {
        V attack, release;

        V step (V x, V e) const noexcept
        {
            const V level = lanes::magnitude (x);
            // On lanes the comparison is a mask, so each channel picks its own coefficient; at
            // equality either would do, since e − level is 0.
            const V k = level > e ? attack : release;
            // k is the share of the old distance that remains: level 1, e 0.5 and k 0.25 give
            // 0.875.
            return level + k * (e - level);
        }
    };
}

void PeakEnvelope::setCoefficients (float newAttack, float newRelease) noexcept
{
    attack = newAttack;
    release = newRelease;
}

void PeakEnvelope::reset() noexcept
{
    std::fill (std::begin (state), std::end (state), 0.0f);
}

void PeakEnvelope::process (const float* const* in, float* const* envelopes, int numChannels, int numSamples) noexcept
{
    if (numChannels >= 2)
    {
        // The two channels in the first two lanes; the others follow zeros and stay zeros.
        const Ballistics<lanes::Lanes> ballistics { lanes::splat (attack), lanes::splat (release) };
        lanes::Lanes e { state[0], state[1], 0.0f, 0.0f };
        const float* const left = in[0];
        const float* const right = in[1];
        float* const leftOut = envelopes[0];
        float* const rightOut = envelopes[1];
        for (int i = 0; i < numSamples; ++i)
        {
            // Both inputs are read before either output is stored, so envelopes[k] may be in[k].
            e = ballistics.step (lanes::Lanes { left[i], right[i], 0.0f, 0.0f }, e);
            leftOut[i] = e[0];
            rightOut[i] = e[1];
        }
        state[0] = e[0];
        state[1] = e[1];
    }
    else if (numChannels == 1)
    {
        const Ballistics<float> ballistics { attack, release };
        float e = state[0];
        for (int i = 0; i < numSamples; ++i)
            envelopes[0][i] = e = ballistics.step (in[0][i], e);
        // state[1] keeps its value through a mono run.
        state[0] = e;
    }
}

} // namespace pm
