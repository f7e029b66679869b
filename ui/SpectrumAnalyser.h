#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace pm
{

/**
    The ring of bars around the capsule: the latest 1024 samples of the processor's mono scope
    feed, Hann-windowed and transformed, folded into 72 log-spaced bands from 40 Hz to 16 kHz over
    a 72 dB range, rising at once and falling by 0.85 per update. Lives on the message thread;
    an update allocates nothing.
*/
class SpectrumAnalyser
{
public:
    static constexpr int numBands = 72;
    static constexpr int fftOrder = 10;
    static constexpr int fftSize = 1 << fftOrder;

    static constexpr float lowestHz = 40.0f, highestHz = 16000.0f;   // band 0 starts, the last band ends
    static constexpr float rangeDb = 72.0f;                           // a level this far below full scale shows as 0
    static constexpr float fallPerUpdate = 0.85f;                     // a quieter band falls by this factor
    static constexpr double fallbackSampleRate = 44100.0;             // before the processor is prepared

    SpectrumAnalyser();

    /** Drains every ready sample of the scope ring (only the latest 1024 count), then recomputes
        the bands. A sample rate that is not positive is taken as 44100. */
    void update (juce::AbstractFifo& fifo, const float* ring, double sampleRate) noexcept;

    /** Level per band, 0..1, band 0 lowest. */
    const std::array<float, numBands>& bands() const noexcept { return levels; }

private:
    juce::dsp::FFT fft { fftOrder };
    std::array<float, 2 * fftSize> fftData {};
    std::array<float, fftSize> history {};
    int historyPos = 0;
    std::array<float, numBands> levels {};

    void drain (juce::AbstractFifo& fifo, const float* ring) noexcept;
    void transform() noexcept;
    float bandLevel (int band, double sampleRate) const noexcept;
};

} // namespace pm
