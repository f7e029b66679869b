#include "ui/SpectrumAnalyser.h"

#include "engine/SafeNumbers.h"

#include <algorithm>
#include <cmath>

namespace pm
{

SpectrumAnalyser::SpectrumAnalyser() = default;

void SpectrumAnalyser::update (juce::AbstractFifo& fifo, const float* ring, double sampleRate) noexcept
{
    drain (fifo, ring);
    transform();

    const double sr = sampleRate > 0.0 ? sampleRate : 44100.0;
    for (int i = 0; i < numBands; ++i)
    {
        auto& level = levels[(size_t) i];
        level = std::max (level * 0.85f, bandLevel (i, sr));
    }
}

void SpectrumAnalyser::drain (juce::AbstractFifo& fifo, const float* ring) noexcept
{
    const auto scope = fifo.read (fifo.getNumReady());
    scope.forEach ([&] (int index) {
        history[(size_t) historyPos] = ring[index];
        historyPos = (historyPos + 1) % fftSize;
    });
}

void SpectrumAnalyser::transform() noexcept
{
    constexpr float twoPi = 6.2831855f;
    for (int i = 0; i < fftSize; ++i)
    {
        const float window = 0.5f - 0.5f * std::cos (twoPi * (float) i / (float) (fftSize - 1));
        fftData[(size_t) i] = window * history[(size_t) ((historyPos + i) % fftSize)];
    }
    std::fill (fftData.begin() + fftSize, fftData.end(), 0.0f);
    fft.performFrequencyOnlyForwardTransform (fftData.data());
}

float SpectrumAnalyser::bandLevel (int band, double sampleRate) const noexcept
{
    constexpr int lastStart = fftSize / 2 - 1;
    const auto binOf = [&] (float hz) { return clampToInt ((double) (hz * (float) fftSize) / sampleRate, 0, fftSize); };

    const float lo = 40.0f * std::pow (400.0f, (float) band / (float) numBands);
    const float hi = 40.0f * std::pow (400.0f, (float) (band + 1) / (float) numBands);
    const int b0 = std::clamp (binOf (lo), 1, lastStart);
    const int rawEnd = binOf (hi);
    const int b1 = rawEnd <= b0 ? b0 + 1 : std::min (rawEnd, fftSize / 2);

    float peak = 0.0f;
    for (int k = b0; k < b1; ++k)
        peak = std::max (peak, fftData[(size_t) k]);

    const float s = peak * 0.00390625f;
    const float dB = s > 0.0f ? std::max (20.0f * std::log10 (s), -100.0f) : -100.0f;
    return dB < -72.0f ? 0.0f : (std::min (dB, 0.0f) + 72.0f) / 72.0f;
}

} // namespace pm
