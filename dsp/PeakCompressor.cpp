#include "dsp/PeakCompressor.h"

#include "dsp/PreciseMaths.h"
#include "dsp/RatioPower.h"

#include <algorithm>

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
    envelope.reset();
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
    envelope.setCoefficients (coefficientFor (attackMs, sampleRate), coefficientFor (releaseMs, sampleRate));
}

void PeakCompressor::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    // A run at a time: both channels' envelopes side by side (each sample waits on the one
    // before), then each channel's gains of the whole run in one vector pass, then the channel
    // through them.
    constexpr int chunk = 256;
    const int count = std::min (numChannels, maxChannels);
    float envelopes[maxChannels][chunk], gains[chunk];
    float* const envelopesOf[maxChannels] = { envelopes[0], envelopes[1] };
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        const float* in[maxChannels] = {};
        for (int c = 0; c < count; ++c)
            in[c] = channels[c] + start;
        envelope.process (in, envelopesOf, count, n);

        for (int c = 0; c < count; ++c)
        {
            const float* const e = envelopes[c];
            for (int i = 0; i < n; ++i)
                gains[i] = e[i] * thresholdInverse;
            ratioPower (gains, exponent, gains, n);
            float* const x = channels[c] + start;
            for (int i = 0; i < n; ++i)
                x[i] = (e[i] < threshold ? 1.0f : gains[i]) * x[i];
        }
    }
}

} // namespace pm
