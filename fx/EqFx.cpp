#include "fx/EqFx.h"

#include "engine/SafeNumbers.h"

#include <cmath>

namespace pm
{

namespace
{
    constexpr float twoPi = 6.283185307179586f;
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
    const float g = p2 < 0.5f ? -magnitude : magnitude;
    const float A = std::sqrt (juce::jmax (1e-15f, juce::Decibels::decibelsToGain (g)));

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

    const float w = twoPi * f / (float) sampleRate;
    const float c = std::cos (w), s = std::sin (w);

    float b0, b1, b2, a0, a1, a2;
    if (shape == Shape::peak)
    {
        const float alpha = s / 2.4f;
        b0 = 1.0f + alpha * A; b1 = -2.0f * c; b2 = 1.0f - alpha * A;
        a0 = 1.0f + alpha / A; a1 = -2.0f * c; a2 = 1.0f - alpha / A;
    }
    else
    {
        const float beta = s * std::sqrt (A) / 0.7f;
        const float ap = A + 1.0f, am = A - 1.0f;
        if (shape == Shape::lowShelf)
        {
            b0 = A * (ap - am * c + beta); b1 = 2.0f * A * (am - ap * c); b2 = A * (ap - am * c - beta);
            a0 = ap + am * c + beta;       a1 = -2.0f * (am + ap * c);     a2 = ap + am * c - beta;
        }
        else
        {
            b0 = A * (ap + am * c + beta); b1 = -2.0f * A * (am + ap * c); b2 = A * (ap + am * c - beta);
            a0 = ap - am * c + beta;       a1 = 2.0f * (am - ap * c);       a2 = ap - am * c - beta;
        }
    }

    // Assigned in place: the coefficient objects created in prepare() keep their storage.
    const std::array<float, 6> raw { b0, b1, b2, a0, a1, a2 };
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
