#include "fx/EqFx.h"

#include "engine/SafeNumbers.h"

#include <cmath>

namespace pm
{

namespace
{
    /** The peak's width and the shelves' slope, in the cookbook's Q: both gentle. */
    constexpr float peakQ = 1.2f;
    constexpr float shelfQ = 0.7f;
}

EqFx::~EqFx() = default;

void EqFx::prepare (double newSampleRate, int, int)
{
    sampleRate = newSampleRate;

    for (auto& f : filters)
        f.coefficients = juce::dsp::IIR::Coefficients<float>::makePeakFilter (sampleRate, 1000.0, 1.0, 1.0f);

    reset();
}

void EqFx::reset()
{
    for (auto& f : filters)
        f.reset();
}

void EqFx::setParams (const float* p)
{
    // Non-finite settings act as the middle one, as for the compressor; finite ones beyond 0..1
    // follow the formula up to ±60 dB, where the coefficients stay finite.
    const float p0 = finiteOr (p[0], 0.5f), p1 = finiteOr (p[1], 0.5f), p2 = finiteOr (p[2], 0.5f);

    const float magnitude = juce::jmin (60.0f, 3.0f + 12.0f * std::abs (p2 - 0.5f));
    const float gain = juce::Decibels::decibelsToGain (p2 < 0.5f ? -magnitude : magnitude);

    enum class Shape { lowShelf, peak, highShelf };
    const auto shape = p0 < 0.33f ? Shape::lowShelf : (p0 < 0.66f ? Shape::peak : Shape::highShelf);

    float f = 0.0f;
    switch (shape)
    {
        case Shape::lowShelf:  f = 80.0f * std::pow (5.0f, p1); break;
        case Shape::peak:      f = 250.0f * std::pow (20.0f, p1); break;
        case Shape::highShelf: f = 2500.0f * std::pow (2.0f, 2.0f * p1); break;
    }

    // At or above half the sample rate the biquad's poles leave the unit circle and its state
    // turns non-finite for good (a 10 kHz shelf at an 8 kHz rate), and a few hertz at a high rate
    // leave single precision too little room to keep them inside: the frequency stays between
    // 20 Hz and just below half the rate, which every setting in 0..1 does at the usual rates.
    // A non-finite one takes the lower bound.
    const float highest = juce::jmax (20.0f, 0.49f * (float) sampleRate);
    f = std::isfinite (f) ? juce::jlimit (20.0f, highest, f) : 20.0f;

    using Design = juce::dsp::IIR::ArrayCoefficients<float>;
    const auto raw = shape == Shape::lowShelf ? Design::makeLowShelf (sampleRate, f, shelfQ, gain)
                   : shape == Shape::peak     ? Design::makePeakFilter (sampleRate, f, peakQ, gain)
                                              : Design::makeHighShelf (sampleRate, f, shelfQ, gain);

    // Assigned in place: the coefficient objects created in prepare() keep their storage.
    for (auto& filter : filters)
        *filter.coefficients = raw;
}

void EqFx::process (float* const* channels, int numChannels, int numSamples)
{
    for (int k = 0; k < juce::jmin (numChannels, 2); ++k)
    {
        auto& filter = filters[k];
        auto* x = channels[k];
        for (int i = 0; i < numSamples; ++i)
            x[i] = filter.processSample (x[i]);
    }
}

} // namespace pm
