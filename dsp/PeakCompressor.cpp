#include "dsp/PeakCompressor.h"

#include "dsp/PreciseMaths.h"
#include "dsp/RatioPower.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace pm
{

namespace
{
    /** The envelope's coefficient for a time: e^(−2π · 1000 / (rate · ms)), in double and rounded
        once, as JUCE's ballistics filter has it. */
    float coefficientFor (float ms, double sampleRate) noexcept
    {
        constexpr float shortest = 1.0e-3f;
        if (ms < shortest)
            return 0.0f;
        const double factor = -2.0 * 3.14159265358979323846 * 1000.0 / sampleRate;
        return (float) precise::exp (factor / (double) ms);
    }
}

void PeakCompressor::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    updateCoefficients();
    reset();
}

void PeakCompressor::reset() noexcept
{
    std::fill (std::begin (envelope), std::end (envelope), 0.0f);
}

void PeakCompressor::setLevels (float thresholdDb, float ratio, float newAttackMs, float newReleaseMs) noexcept
{
    threshold = precise::decibelsToGain (thresholdDb);
    thresholdInverse = 1.0f / threshold;
    exponent = 1.0f / ratio - 1.0f;
    attackMs = newAttackMs;
    releaseMs = newReleaseMs;
    updateCoefficients();
}

void PeakCompressor::updateCoefficients() noexcept
{
    attack = coefficientFor (attackMs, sampleRate);
    release = coefficientFor (releaseMs, sampleRate);
}

void PeakCompressor::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    // A run at a time: the envelope sample by sample (each waits on the one before), then the
    // gains of the whole run in one vector pass, then the run through them.
    constexpr int chunk = 256;
    float envelopes[chunk], gains[chunk];
    for (int c = 0; c < std::min (numChannels, maxChannels); ++c)
    {
        float e = envelope[c];
        for (int start = 0; start < numSamples; start += chunk)
        {
            const int n = std::min (chunk, numSamples - start);
            float* x = channels[c] + start;
            for (int i = 0; i < n; ++i)
            {
                const float level = std::abs (x[i]);
                const float k = level > e ? attack : release;
                e = level + k * (e - level);
                envelopes[i] = e;
                gains[i] = e * thresholdInverse;
            }
            ratioPower (gains, exponent, gains, n);
            for (int i = 0; i < n; ++i)
                x[i] = (envelopes[i] < threshold ? 1.0f : gains[i]) * x[i];
        }
        envelope[c] = e;
    }
}

} // namespace pm
