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

    /** Samples shaped and filtered at a time: the curves run over a run of samples at once. */
    constexpr int chunk = 512;

    // Each curve shapes a run of at most `chunk` driven samples, u = f(drive · x). The soft and
    // asymmetric ones evaluate their transcendental function four samples per call; the hard one
    // clamps without a branch, so that audio whose sign pattern never repeats costs no
    // mispredictions.
    struct Soft
    {
        void operator() (const float* x, float drive, float* u, int n) const noexcept
        {
            for (int i = 0; i < n; ++i)
                u[i] = x[i] * drive;
            rationalTanh (u, u, n);
        }
    };

    struct Hard
    {
        void operator() (const float* x, float drive, float* u, int n) const noexcept
        {
            // The rails first: where the driven sample is NaN, least and most give it.
            lanes::run (x, u, n, [drive] (auto v) {
                using V = decltype (v);
                return lanes::least (lanes::splat<V> (1.0f), lanes::most (lanes::splat<V> (-1.0f), v * drive));
            });
        }
    };

    struct Asymmetric
    {
        // The negative half approaches a lower rail and bends more gently, as an unbalanced
        // stage does: u > 0 gives 1 − exp(−u), u ≤ 0 gives −rail · (1 − exp(bend · u)).
        static constexpr float negativeRail = 0.8f, negativeBend = 0.6f;

        void operator() (const float* x, float drive, float* u, int n) const noexcept
        {
            // The exponent of the half that applies is always the smaller of the two, so one exp
            // per sample serves both halves, and the half's rail is picked without a branch.
            float e[chunk];
            for (int i = 0; i < n; ++i)
            {
                u[i] = x[i] * drive;
                e[i] = std::min (-u[i], negativeBend * u[i]);
            }
            expBelowZero (e, e, n);
            for (int i = 0; i < n; ++i)
            {
                const float rail = u[i] > 0.0f ? 1.0f : -negativeRail;
                u[i] = rail * (1.0f - e[i]);
            }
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

    /** Shapes each channel's run, then sends both through the tone filter. */
    template <typename Shape>
    void shapeAndFilter (float* const* x, int numChannels, int numSamples, Shape shape, float drive, OnePoleRun& tone) noexcept
    {
        const int count = std::min (numChannels, OnePoleRun::maxChannels);
        for (int start = 0; start < numSamples; start += chunk)
        {
            const int n = std::min (chunk, numSamples - start);
            float u[OnePoleRun::maxChannels][chunk];
            const float* shaped[OnePoleRun::maxChannels] = { u[0], u[1] };
            float* out[OnePoleRun::maxChannels] = { x[0] + start, count > 1 ? x[1] + start : nullptr };
            for (int k = 0; k < count; ++k)
                shape (x[k] + start, drive, u[k], n);
            tone.process (shaped, out, count, n);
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

    const float reference = referenceLevel;
    float r = 0.0f;
    withCurve (curve, [&] (auto shape) { shape (&reference, drive, &r, 1); });
    outScale = referenceLevel / std::max (std::abs (r), smallestResponse);

    const float fc = lowestToneHz * std::pow (toneSweep, p2);
    const float toneGain = OnePole::lowPassGain (fc, (float) sampleRate);
    tone.setCoefficients ({ 1.0f - toneGain, outScale * toneGain });
}

void DistFx::process (float* const* channels, int numChannels, int numSamples)
{
    if (numChannels < 1 || numSamples < 1)
        return;

    withCurve (curve, [&] (auto shape) { shapeAndFilter (channels, numChannels, numSamples, shape, drive, tone); });
}

NamedSettings DistFx::describe (const float* p)
{
    return { { "drive", drivesDb.mapPrecisely (p[0]), SettingUnit::decibels },
             { "curve", 0.0, SettingUnit::choice, p[1] < hardFrom ? "soft" : (p[1] < asymmetricFrom ? "hard" : "asymmetric") },
             { "tone", (double) lowestToneHz * std::pow ((double) toneSweep, (double) p[2]), SettingUnit::hertz } };
}

} // namespace pm
