#include "fx/DistFx.h"

#include "dsp/ExpBelowZero.h"
#include "dsp/Lanes.h"
#include "dsp/RationalTanh.h"
#include "dsp/SafeNumbers.h"
#include "fx/SettingRange.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pm
{

namespace
{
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

    // Each curve shapes a driven sample, u = f(drive · x), as a kernel of any lane width, which
    // the tone filter runs on its input as it filters. The hard one clamps without a branch, so
    // that audio whose sign pattern never repeats costs no mispredictions.
    struct Soft
    {
        float drive;

        template <typename V>
        V operator() (V x) const noexcept { return rationalTanhOf (x * drive); }
    };

    struct Hard
    {
        float drive;

        template <typename V>
        V operator() (V x) const noexcept
        {
            // The rails first: where the driven sample is NaN, least and most give it.
            return lanes::least (lanes::splat<V> (1.0f), lanes::most (lanes::splat<V> (-1.0f), x * drive));
        }
    };

    struct Asymmetric
    {
        // The negative half approaches a lower rail and bends more gently, as an unbalanced
        // stage does: u > 0 gives 1 − exp(−u), u ≤ 0 gives −rail · (1 − exp(bend · u)).
        static constexpr float negativeRail = 0.8f, negativeBend = 0.6f;

        float drive;

        template <typename V>
        V operator() (V x) const noexcept
        {
            // The exponent of the half that applies is always the smaller of the two, so one exp
            // per sample serves both halves (least gives −u where they tie or u is NaN), and the
            // half's rail is picked without a branch.
            const V driven = x * drive;
            const V e = expBelowZero (lanes::least (negativeBend * driven, -driven));
            const V rail = driven > 0.0f ? lanes::splat<V> (1.0f) : lanes::splat<V> (-negativeRail);
            return rail * (1.0f - e);
        }
    };

    /** Calls f with the shaping function of a curve at a drive, so that the choice is made once
        and the sample loops run on a known function. */
    template <typename Fn>
    auto withCurve (int curve, float drive, Fn&& f)
    {
        switch (curve)
        {
            case soft:  return f (Soft { drive });
            case hard:  return f (Hard { drive });
            default:    return f (Asymmetric { drive });
        }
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
    tone.reset();
}

void DistFx::setParams (const float* p)
{
    const float p0 = settingOrMiddle (p[0]), p1 = settingOrMiddle (p[1]), p2 = settingOrMiddle (p[2]);

    // An infinite drive would turn a silent sample into 0 · inf = NaN; the largest finite one
    // already drives every audible sample into the rails.
    drive = std::min (juce::Decibels::decibelsToGain (drivesDb.map (p0)), std::numeric_limits<float>::max());

    curve = p1 < hardFrom ? soft : (p1 < asymmetricFrom ? hard : asymmetric);

    const float r = withCurve (curve, drive, [] (auto shape) { return shape (referenceLevel); });
    outScale = referenceLevel / std::max (std::abs (r), smallestResponse);

    const float fc = lowestToneHz * std::pow (toneSweep, p2);
    const float toneGain = OnePole::lowPassGain (fc, (float) sampleRate);
    tone.setCoefficients ({ 1.0f - toneGain, outScale * toneGain });
}

void DistFx::process (float* const* channels, int numChannels, int numSamples)
{
    if (numChannels < 1 || numSamples < 1)
        return;

    withCurve (curve, drive, [&] (auto shape) { tone.process (channels, channels, numChannels, numSamples, shape); });
}

NamedSettings DistFx::describe (const float* p)
{
    return { { "drive", drivesDb.mapPrecisely (p[0]), SettingUnit::decibels },
             { "curve", 0.0, SettingUnit::choice, p[1] < hardFrom ? "soft" : (p[1] < asymmetricFrom ? "hard" : "asymmetric") },
             { "tone", (double) lowestToneHz * std::pow ((double) toneSweep, (double) p[2]), SettingUnit::hertz } };
}

} // namespace pm
