#pragma once

#include "dsp/PeakEnvelope.h"

namespace pm
{

/**
    A feed-forward compressor with a peak envelope, as JUCE's dsp::Compressor computes it, with
    its powers and exponentials our own (dsp/RatioPower.h, dsp/PreciseMaths.h) instead of glibc's,
    which differ from CPU to CPU: per channel and sample x, the envelope e ← |x| + k · (e − |x|)
    (PeakEnvelope), with k the attack coefficient while |x| rises above e and the release
    coefficient otherwise; the gain 1 below the threshold t and (e / t)^(1/ratio − 1) at or above
    it; the output gain · x.
*/
class PeakCompressor
{
public:
    static constexpr int maxChannels = 2;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** A time below 1 µs gives a coefficient of 0: the envelope follows at once. */
    void setLevels (float thresholdDb, float ratio, float attackMs, float releaseMs) noexcept;

    /** In place, on up to maxChannels channels. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

private:
    double sampleRate = 44100.0;
    float attackMs = 1.0f, releaseMs = 100.0f;
    float threshold = 1.0f, thresholdInverse = 1.0f, exponent = 0.0f;
    PeakEnvelope envelope;

    void updateCoefficients() noexcept;
};

} // namespace pm
