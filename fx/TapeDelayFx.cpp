#include "fx/TapeDelayFx.h"

#include "dsp/RationalTanh.h"
#include "dsp/SafeNumbers.h"
#include "fx/SettingRange.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace pm
{

namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    constexpr double wowHz = 0.6;
    constexpr double wowDepthSeconds = 0.0015;

    /** The tone is the loop's low-pass coefficient. */
    constexpr SettingRange timesSeconds { 0.2f, 0.55f }, feedbacks { 0.35f, 0.65f }, tones { 0.15f, 0.35f };

    /** How hard the loop drives its saturation. */
    constexpr float drive = 1.2f;
}

TapeDelayFx::~TapeDelayFx() = default;

std::size_t TapeDelayFx::sharedFloats (double rate, int, int) const noexcept
{
    return EchoLines::floatsFor (rate);
}

void TapeDelayFx::shareMemory (float* memory) noexcept
{
    echo.memory.share (memory);
}

void TapeDelayFx::prepare (double newSampleRate, int, int)
{
    sampleRate = newSampleRate;
    echo.prepare (sampleRate);
    reset();
}

void TapeDelayFx::reset()
{
    echo.clear();
    loopFilter.reset();
    wow.reset();
}

void TapeDelayFx::setParams (const float* p)
{
    const float p0 = settingOrMiddle (p[0]), p1 = settingOrMiddle (p[1]), p2 = settingOrMiddle (p[2]);

    delayTime = timesSeconds.map (p0);
    feedback = EchoLines::limitFeedback (feedbacks.map (p1));
    // A low-pass coefficient outside 0..1 would make the loop's filter unstable.
    const float tone = juce::jlimit (0.0f, 1.0f, tones.map (p2));
    loopFilter.setCoefficients ({ 1.0f - tone, tone });
}

void TapeDelayFx::process (float* const* channels, int numChannels, int numSamples)
{
    if (numSamples < 1)
        return;

    // The loop is chosen once per block: the channel count is fixed within it.
    const int count = std::min (numChannels, 2);
    if (count == 2)
        run<2> (channels, numSamples);
    else if (count == 1)
        run<1> (channels, numSamples);
    else
    {
        // Nothing to echo, but the wow keeps its pace.
        float unheard[chunk];
        const DelayWow::Scale scale { twoPi * wowHz / sampleRate, 0.0, 0.0f, 1.0f };
        for (int start = 0; start < numSamples; start += chunk)
            wow.delays (unheard, std::min (chunk, numSamples - start), scale);
    }
}

template <int count>
void TapeDelayFx::run (float* const* channels, int numSamples) noexcept
{
    EchoRun<count> lines (echo);
    const int length = lines.length;
    const float base = toFloat (delayTime * sampleRate);
    const double wowDepth = wowDepthSeconds * sampleRate;
    const DelayWow::Scale scale { twoPi * wowHz / sampleRate, wowDepth, base, lines.longest };
    const float gain = feedback;

    // The loop's low-pass, then the saturation, by the same tanh as the runs below, so that a
    // sample's value does not depend on which of the two paths below it takes.
    const auto darkenAndSaturate = [this] (float (&s)[2]) noexcept {
        const float* in[2] = { &s[0], &s[1] };
        float* filtered[2] = { &s[0], &s[1] };
        loopFilter.process (in, filtered, count, 1);
        for (int k = 0; k < count; ++k)
            s[k] = rationalTanhOf (s[k] * drive);
    };

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        float* x[2] = { channels[0] + start, channels[count - 1] + start };

        float delay[chunk];
        wow.delays (delay, n, scale);
        // Every delay of the run is at least the base less the wow's reach, or the longest the
        // lines can read where that is shorter (a far too long time at a far too low rate); only
        // where that is short is the shortest sought.
        const bool farBack = std::min ((double) base - DelayWow::reach (base, wowDepth), (double) lines.longest) > (double) (n + 1)
                          || *std::min_element (delay, delay + n) > (float) (n + 1);
        // And none is longer than the base plus the wow's reach, nor shorter than one sample: from
        // a write index this far into the line no read of the run wraps.
        const double farthest = std::max ((double) base + DelayWow::reach (base, wowDepth), 1.0);

        if (! farBack)
        {
            for (int i = 0; i < n; ++i)
                lines.template step<false> (x, i, delay[i], gain, darkenAndSaturate);
            continue;
        }

        // Every read of this run reaches back before its start, so no sample reads what an
        // earlier one of the run writes: all reads first, the loop's filter and saturation over
        // the whole run (the saturation four samples per call), then all writes. The same values
        // as sample by sample.
        auto& w = lines.w;
        float out[2][chunk], fed[2][chunk], wrapping[chunk];
        int index[chunk];
        float frac[chunk];
        for (int k = 0; k < count; k += lines.inStep ? count : 1)
        {
            if (w[k] + n <= length && (double) w[k] >= farthest)
                DelayLine::tapsUnwrapped (w[k], delay, n, index, frac);
            else
                DelayLine::tapsAt (w[k], length, delay, n, index, frac);
            const float* from[2] = { lines.line[k], lines.line[count - 1] };
            float* to[2] = { out[k], out[count - 1] };
            DelayLine::readsAt (from, lines.inStep ? count : 1, length, index, frac, n, to);
        }

        const float* looped[2] = { out[0], out[count - 1] };
        float* filtered[2] = { fed[0], fed[1] };
        loopFilter.process (looped, filtered, count, n);

        for (int k = 0; k < count; ++k)
        {
            // What goes into the line, tanh (drive · filtered) · gain + input, straight into it
            // where the run does not wrap on it; what goes out is the line's echo.
            const bool wraps = w[k] + n > length;
            float* const written = wraps ? wrapping : lines.line[k] + w[k];
            lanes::run (fed[k], x[k], written, n, [gain] (auto darkened, auto input) {
                return rationalTanhOf (darkened * drive) * gain + input;
            });
            std::copy (out[k], out[k] + n, x[k]);
            if (wraps)
            {
                const int m = length - w[k];
                std::copy (written, written + m, lines.line[k] + w[k]);
                std::copy (written + m, written + n, lines.line[k]);
            }
            w[k] = wraps ? w[k] + n - length : (w[k] + n < length ? w[k] + n : 0);
        }
    }
}

NamedSettings TapeDelayFx::describe (const float* p)
{
    return { { "time", timesSeconds.mapPrecisely (p[0]), SettingUnit::seconds },
             { "feedback", feedbacks.mapPrecisely (p[1]), SettingUnit::share },
             { "tone", tones.mapPrecisely (p[2]), SettingUnit::share } };
}

} // namespace pm
