#include "fx/DistFx.h"

#include "engine/SafeNumbers.h"
#include "fx/SettingRange.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pm
{

namespace
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    /** The level that passes each curve unchanged once compensated. */
    constexpr float referenceLevel = 0.3f;

    /** The smallest response to the reference level that the compensation divides by: settings
        far below 0 give no drive at all, which must not turn into an endless gain. */
    constexpr float smallestResponse = 0.001f;

    constexpr SettingRange drivesDb { 12.0f, 30.0f };

    /** The tone's low-pass corner runs from 4 kHz up by a factor of 2.25, to 9 kHz. */
    constexpr float lowestToneHz = 4000.0f;
    constexpr float toneSweep = 2.25f;

    enum Curve { soft, hard, asymmetric };

    /** The second setting picks the curve: soft below the first cut-off, asymmetric from the second. */
    constexpr float hardFrom = 0.4f, asymmetricFrom = 0.7f;

    struct Soft       { float operator() (float u) const noexcept { return std::tanh (u); } };
    struct Hard       { float operator() (float u) const noexcept { return juce::jlimit (-1.0f, 1.0f, u); } };
    struct Asymmetric
    {
        // The negative half approaches a lower rail and bends more gently, as an unbalanced
        // stage does.
        static constexpr float negativeRail = 0.8f, negativeBend = 0.6f;

        float operator() (float u) const noexcept
        {
            return u > 0.0f ? 1.0f - std::exp (-u) : -negativeRail * (1.0f - std::exp (negativeBend * u));
        }
    };

    /** Calls f with the shaping function of a curve, so that the choice is made once and the
        sample loops run on a known function. */
    template <typename Fn>
    auto withCurve (int curve, Fn&& f)
    {
        switch (curve)
        {
            case soft:  return f (Soft {});
            case hard:  return f (Hard {});
            default:    return f (Asymmetric {});
        }
    }

    /** Both channels advance in one loop: each sample's filter step waits on the one before,
        and two independent chains side by side hide each other's latency. */
    template <int count, typename Shape>
    void shapeAndFilter (float* const* x, int numSamples, Shape shape, float drive, float outScale, float coeff, float* states) noexcept
    {
        float state[2] = { states[0], states[count - 1] };
        for (int i = 0; i < numSamples; ++i)
            for (int k = 0; k < count; ++k)
            {
                const float y = shape (x[k][i] * drive) * outScale;
                state[k] = (y - state[k]) * coeff + state[k];
                x[k][i] = state[k];
            }
        for (int k = 0; k < count; ++k)
            states[k] = state[k];
    }
}

DistFx::~DistFx() = default;

void DistFx::prepare (double newSampleRate, int, int)
{
    // The tone coefficient follows with the next setParams().
    sampleRate = newSampleRate;
}

void DistFx::reset()
{
    std::fill (std::begin (toneState), std::end (toneState), 0.0f);
}

void DistFx::setParams (const float* p)
{
    const float p0 = settingOrMiddle (p[0]), p1 = settingOrMiddle (p[1]), p2 = settingOrMiddle (p[2]);

    // An infinite drive would turn a silent sample into 0 · inf = NaN; the largest finite one
    // already drives every audible sample into the rails.
    drive = std::min (juce::Decibels::decibelsToGain (drivesDb.map (p0)), std::numeric_limits<float>::max());

    curve = p1 < hardFrom ? soft : (p1 < asymmetricFrom ? hard : asymmetric);

    const float r = withCurve (curve, [this] (auto shape) { return shape (referenceLevel * drive); });
    outScale = referenceLevel / std::max (std::abs (r), smallestResponse);

    const float fc = lowestToneHz * std::pow (toneSweep, p2);
    toneCoeff = 1.0f - std::exp (-twoPi * fc / (float) sampleRate);
}

void DistFx::process (float* const* channels, int numChannels, int numSamples)
{
    if (numChannels < 1 || numSamples < 1)
        return;

    withCurve (curve, [&] (auto shape) {
        if (numChannels == 1)
            shapeAndFilter<1> (channels, numSamples, shape, drive, outScale, toneCoeff, toneState);
        else
            shapeAndFilter<2> (channels, numSamples, shape, drive, outScale, toneCoeff, toneState);
    });
}

} // namespace pm
