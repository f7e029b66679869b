/*
 * Turns a stream of samples into bar heights. Each update moves the waiting samples into a
 * circular history, transforms the whole history, then folds the magnitudes into bands. fftData
 * carries the windowed input in and the magnitudes out, so bandLevel must run after transform.
 */
#include "ui/SpectrumAnalyser.h"

#include "dsp/SafeNumbers.h"

#include <algorithm>
#include <cmath>

namespace pm
{

namespace
{
    // A full-scale sine, Hann-windowed, peaks at a quarter of the transform's size in its bin.
    constexpr float fullScaleMagnitude = (float) SpectrumAnalyser::fftSize / 4.0f;

    // Below every level that can show: what silence reads as.
    constexpr float floorDb = -100.0f;
}

SpectrumAnalyser::SpectrumAnalyser() = default;

void SpectrumAnalyser::update (juce::AbstractFifo& fifo, const float* ring, double sampleRate) noexcept
{
    drain (fifo, ring);
    transform();

    const double sr = sampleRate > 0.0 ? sampleRate : fallbackSampleRate;
    for (int i = 0; i < numBands; ++i)
    {
        auto& level = levels[(size_t) i];
        level = std::max (level * fallPerUpdate, bandLevel (i, sr));
    }
}

void SpectrumAnalyser::drain (juce::AbstractFifo& fifo, const float* ring) noexcept
{
    // The scoped read frees these slots for the writer only when it is destroyed, after the
    // copying is done.
    const auto scope = fifo.read (fifo.getNumReady());
    scope.forEach ([&] (int index) {
        history[(size_t) historyPos] = ring[index];
        historyPos = (historyPos + 1) % fftSize;
    });
}

void SpectrumAnalyser::transform() noexcept
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    for (int i = 0; i < fftSize; ++i)
    {
        const float window = 0.5f - 0.5f * std::cos (twoPi * (float) i / (float) (fftSize - 1));
        // historyPos is the next slot to be overwritten, so it holds the oldest sample; starting
        // there puts the history in time order under the window.
        fftData[(size_t) i] = window * history[(size_t) ((historyPos + i) % fftSize)];
    }
    std::fill (fftData.begin() + fftSize, fftData.end(), 0.0f);
    fft.performFrequencyOnlyForwardTransform (fftData.data());
}

float SpectrumAnalyser::bandLevel (int band, double sampleRate) const noexcept
{
    constexpr int lastStart = fftSize / 2 - 1;
    const auto binOf = [&] (float hz) { return clampToInt ((double) (hz * (float) fftSize) / sampleRate, 0, fftSize); };

    constexpr float span = highestHz / lowestHz;
    const float lo = lowestHz * std::pow (span, (float) band / (float) numBands);
    const float hi = lowestHz * std::pow (span, (float) (band + 1) / (float) numBands);
    const int b0 = std::clamp (binOf (lo), 1, lastStart);
    const int rawEnd = binOf (hi);
    // Each band reads at least one bin. At 44100 Hz band 0 ends near 43.5 Hz, so b0 and rawEnd are
    // both 1, b1 becomes 2, and the band shows bin 1.
    const int b1 = rawEnd <= b0 ? b0 + 1 : std::min (rawEnd, fftSize / 2);

    float peak = 0.0f;
    for (int k = b0; k < b1; ++k)
        peak = std::max (peak, fftData[(size_t) k]);

    const float dB = juce::Decibels::gainToDecibels (peak / fullScaleMagnitude, floorDb);
    // Linear in decibels: -36 dB gives 0.5, and levels above full scale stop at 1.
    return dB < -rangeDb ? 0.0f : (std::min (dB, 0.0f) + rangeDb) / rangeDb;
}

} // namespace pm
