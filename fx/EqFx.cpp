#include "fx/EqFx.h"

#include "dsp/SafeNumbers.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace pm
{

namespace
{
    /** The peak's width and the shelves' slope, in the cookbook's Q: both gentle. */
    constexpr float peakQ = 1.2f;
    constexpr float shelfQ = 0.7f;

    /** The first setting picks the shape: the low shelf below the first cut-off, the high shelf
        from the second. */
    constexpr float peakFrom = 0.33f, highShelfFrom = 0.66f;

    /** The third setting cuts below the middle and boosts above it, by more the further out:
        from 3 dB at the middle to 9 dB at either end. Beyond ±60 dB the coefficients would
        overflow. */
    constexpr float gentlestDb = 3.0f, dbPerSetting = 12.0f, loudestDb = 60.0f;

    /** The second setting sweeps each shape's frequency up from its lowest: the low shelf by a
        factor of 5 from 80 Hz, the peak by 20 from 250 Hz, the high shelf two octaves from 2.5 kHz. */
    constexpr float lowShelfLowestHz = 80.0f, lowShelfSweep = 5.0f;
    constexpr float peakLowestHz = 250.0f, peakSweep = 20.0f;
    constexpr float highShelfLowestHz = 2500.0f, highShelfOctaves = 2.0f;

    /** The frequency's bounds: see setParams(). */
    constexpr float lowestHz = 20.0f, highestShareOfRate = 0.49f;
}

EqFx::~EqFx() = default;

void EqFx::prepare (double newSampleRate, int, int)
{
    sampleRate = newSampleRate;

    // A peak of no gain until setParams(): close to flat, and as it always was, so that what a
    // block before the first settings sounds like stays the same.
    constexpr float anyHz = 1000.0f, anyQ = 1.0f, flat = 1.0f;
    filter.setCoefficients (juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (sampleRate, anyHz, anyQ, flat));

    reset();
}

void EqFx::reset()
{
    filter.reset();
}

void EqFx::setParams (const float* p)
{
    filter.setCoefficients (design (p, sampleRate));
}

std::array<float, 6> EqFx::design (const float* p, double sampleRate)
{
    // Non-finite settings act as the middle one, as for the compressor; finite ones beyond 0..1
    // follow the formula up to ±60 dB, where the coefficients stay finite.
    const float p0 = finiteOr (p[0], middleSetting), p1 = finiteOr (p[1], middleSetting), p2 = finiteOr (p[2], middleSetting);

    const float magnitude = juce::jmin (loudestDb, gentlestDb + dbPerSetting * std::abs (p2 - middleSetting));
    const float gain = juce::Decibels::decibelsToGain (p2 < middleSetting ? -magnitude : magnitude);

    enum class Shape { lowShelf, peak, highShelf };
    const auto shape = p0 < peakFrom ? Shape::lowShelf : (p0 < highShelfFrom ? Shape::peak : Shape::highShelf);

    float f = 0.0f;
    switch (shape)
    {
        case Shape::lowShelf:  f = lowShelfLowestHz * std::pow (lowShelfSweep, p1); break;
        case Shape::peak:      f = peakLowestHz * std::pow (peakSweep, p1); break;
        case Shape::highShelf: f = highShelfLowestHz * std::pow (2.0f, highShelfOctaves * p1); break;
    }

    // At or above half the sample rate the biquad's poles leave the unit circle and its state
    // turns non-finite for good (a 10 kHz shelf at an 8 kHz rate), and a few hertz at a high rate
    // leave single precision too little room to keep them inside: the frequency stays between
    // 20 Hz and just below half the rate, which every setting in 0..1 does at the usual rates.
    // A non-finite one takes the lower bound.
    const float highest = juce::jmax (lowestHz, highestShareOfRate * (float) sampleRate);
    f = std::isfinite (f) ? juce::jlimit (lowestHz, highest, f) : lowestHz;

    using Design = juce::dsp::IIR::ArrayCoefficients<float>;
    return shape == Shape::lowShelf ? Design::makeLowShelf (sampleRate, f, shelfQ, gain)
         : shape == Shape::peak     ? Design::makePeakFilter (sampleRate, f, peakQ, gain)
                                    : Design::makeHighShelf (sampleRate, f, shelfQ, gain);
}

void EqFx::process (float* const* channels, int numChannels, int numSamples)
{
    filter.process (channels, numChannels, numSamples);
}

NamedSettings EqFx::describe (const float* p)
{
    const bool lowShelf = p[0] < peakFrom, peak = ! lowShelf && p[0] < highShelfFrom;
    const double f = lowShelf ? (double) lowShelfLowestHz * std::pow ((double) lowShelfSweep, (double) p[1])
                  : peak     ? (double) peakLowestHz * std::pow ((double) peakSweep, (double) p[1])
                             : (double) highShelfLowestHz * std::pow (2.0, (double) highShelfOctaves * p[1]);
    const double magnitude = juce::jmin ((double) loudestDb, (double) gentlestDb + (double) dbPerSetting * std::abs ((double) p[2] - middleSetting));
    return { { "shape", 0.0, SettingUnit::choice, lowShelf ? "low shelf" : (peak ? "peak" : "high shelf") },
             { "frequency", f, SettingUnit::hertz },
             { "gain", p[2] < middleSetting ? -magnitude : magnitude, SettingUnit::decibels } };
}

} // namespace pm
