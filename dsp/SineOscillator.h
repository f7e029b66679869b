#pragma once

#include "dsp/SineOfTurns.h"

#include <juce_core/juce_core.h>

namespace pm
{

/** A free-running sine whose phase counts cycles. Each sample reads the sine at the current
    phase, then advances it; the phase wraps by a single subtraction once it passes 1, so a
    phase of exactly 1 is kept until the next advance. */
class SineOscillator
{
public:
    void reset() noexcept { phase = 0.0f; }

    /** Increments outside [0, 1] would let the single-subtraction wrap run away from [0, 1] (and
        a non-finite one would poison the phase), so they are held at the nearest bound; NaN
        stops the oscillator. */
    void setIncrement (float cyclesPerSample) noexcept
    {
        phaseInc = cyclesPerSample > 0.0f ? juce::jmin (cyclesPerSample, 1.0f) : 0.0f;
    }

    float nextSample() noexcept
    {
        float s;
        fill (&s, 1);
        return s;
    }

    /** nextSample() for `numSamples` samples into `out`: the phases first, then their sines in
        one vector pass. The same values as one call at a time. */
    void fill (float* out, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            out[i] = phase;
            advance();
        }
        sineOfTurns (out, out, numSamples);
    }

    void skip (int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            advance();
    }

private:
    void advance() noexcept
    {
        phase += phaseInc;
        if (phase > 1.0f)
            phase -= 1.0f;
    }

    float phase = 0.0f, phaseInc = 0.0f;
};

} // namespace pm
