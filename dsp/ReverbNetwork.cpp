#include "dsp/ReverbNetwork.h"

#include "dsp/SafeNumbers.h"

#include <algorithm>
#include <cstring>

namespace pm
{

namespace
{
    // JUCE's tunings, in samples at its reference rate; the right channel's lines are longer by
    // the spread.
    constexpr short combTunings[ReverbNetwork::numCombs] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    constexpr short allPassTunings[ReverbNetwork::numAllPasses] = { 556, 441, 341, 225 };
    constexpr int stereoSpread = 23;
    constexpr int tuningRate = 44100;
    constexpr double smoothTime = 0.01;
    constexpr float allPassFeedback = 0.5f;
    constexpr float freezeThreshold = 0.5f;

    /** The highest rate the lines are sized for: beyond it they would take gigabytes, and JUCE's
        own sizing overflows. */
    constexpr double highestRate = 1536000.0;

    /** Room for a whole vector after every line's end, read but never changed. */
    constexpr int linePadding = lanes::wideWidth;

    /** The samples of a line of `tuning` at the rate, as juce::Reverb sizes it, but never none. */
    int lineSize (std::int64_t intRate, int tuning) noexcept
    {
        return (int) std::max<std::int64_t> (1, intRate * tuning / tuningRate);
    }

    /** JUCE_UNDENORMALISE as this build of JUCE defines it: on Intel processors a tenth added and
        taken away again, which rounds the value to that sum's precision; elsewhere nothing. */
    template <typename V>
    inline V undenormalised (V x) noexcept
    {
#if JUCE_INTEL
        constexpr float tenth = 0.1f;
        x += lanes::splat<V> (tenth);
        x -= lanes::splat<V> (tenth);
#endif
        return x;
    }

    /** step (i, T {}) for i = 0..n−1, a vector of V at a time and its last values as floats, for
        steps that read or write buffers that end where the run does. */
    template <typename V, typename Step>
    inline void alongTime (int n, Step&& step) noexcept
    {
        int i = 0;
        for (; i + lanes::widthOf<V> <= n; i += lanes::widthOf<V>)
            step (i, V {});
        for (; i < n; ++i)
            step (i, float {});
    }
}

ReverbNetwork::ReverbNetwork()
{
    setParameters (Parameters());
    setSampleRate (44100.0);
}

void ReverbNetwork::setParameters (const Parameters& p) noexcept
{
    constexpr float wetScaleFactor = 3.0f, dryScaleFactor = 2.0f;
    constexpr float roomScaleFactor = 0.28f, roomOffset = 0.7f, dampScaleFactor = 0.4f;
    constexpr float inputGain = 0.015f;
    const bool frozen = p.freezeMode >= freezeThreshold;

    const float wet = p.wetLevel * wetScaleFactor;
    dryGain.setTargetValue (p.dryLevel * dryScaleFactor);
    wetGain1.setTargetValue (0.5f * wet * (1.0f + p.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - p.width));

    gain = frozen ? 0.0f : inputGain;
    parameters = p;
    damping.setTargetValue (frozen ? 0.0f : p.damping * dampScaleFactor);
    feedback.setTargetValue (frozen ? 1.0f : p.roomSize * roomScaleFactor + roomOffset);
}

double ReverbNetwork::usableRate (double sampleRate) noexcept
{
    return sampleRate >= 1.0 ? std::min (sampleRate, highestRate) : 1.0;
}

ReverbNetwork::Layout ReverbNetwork::layoutFor (double sampleRate) noexcept
{
    const auto intRate = (std::int64_t) usableRate (sampleRate);
    Layout layout;
    const auto place = [&layout] (Line& line, int size)
    {
        line = { layout.length, size, 0 };
        layout.length += size + linePadding;
    };
    for (int c = 0; c < numChannels; ++c)
    {
        const int spread = c * stereoSpread;
        for (int i = 0; i < numCombs; ++i)
            place (layout.combs[c * numCombs + i], lineSize (intRate, combTunings[i] + spread));
        for (int i = 0; i < numAllPasses; ++i)
        {
            place (layout.allPasses[c][i], lineSize (intRate, allPassTunings[i] + spread));
            layout.shortestAllPass = std::min (layout.shortestAllPass, layout.allPasses[c][i].size);
        }
    }
    return layout;
}

std::size_t ReverbNetwork::floatsFor (double sampleRate) noexcept
{
    return LineMemory::floatsFor (1, (std::size_t) layoutFor (sampleRate).length);
}

void ReverbNetwork::setSampleRate (double sampleRate)
{
    const double rate = usableRate (sampleRate);
    const auto layout = layoutFor (rate);
    std::copy (std::begin (layout.combs), std::end (layout.combs), std::begin (combs));
    for (int c = 0; c < numChannels; ++c)
        std::copy (std::begin (layout.allPasses[c]), std::end (layout.allPasses[c]), std::begin (allPasses[c]));

    stretchLimit = std::min ((int) longestStretch, layout.shortestAllPass);
    if (stretchLimit >= lanes::wideWidth)
        stretchLimit -= stretchLimit % lanes::wideWidth;
    lines.prepare (1, (size_t) layout.length);
    reset();

    for (auto* value : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        value->reset (rate, smoothTime);
}

void ReverbNetwork::reset() noexcept
{
    lines.clear();
    for (auto& channel : last)
        std::fill (std::begin (channel), std::end (channel), 0.0f);
}

void ReverbNetwork::processStereo (float* left, float* right, int numSamples) noexcept
{
    float* const io[] = { left, right };
    lanes::withWidest ([&] (auto v) { runBlock<decltype (v), 2> (io, numSamples); });
}

void ReverbNetwork::processMono (float* samples, int numSamples) noexcept
{
    float* const io[] = { samples };
    lanes::withWidest ([&] (auto v) { runBlock<decltype (v), 1> (io, numSamples); });
}

/** The smoothed value's next n values into the run, as n calls of getNextValue() give them,
    and whether the run changed: one that holds still fills the whole run once and is left as
    it is after that. */
bool ReverbNetwork::take (juce::SmoothedValue<float>& value, GainRun& run, int n) noexcept
{
    if (! value.isSmoothing())
    {
        const float target = value.getTargetValue();
        if (run.steady && std::memcmp (run.values, &target, sizeof target) == 0)
            return false;
        std::fill (std::begin (run.values), std::end (run.values), target);
        run.steady = true;
        return true;
    }
    for (int i = 0; i < n; ++i)
        run.values[i] = value.getNextValue();
    run.steady = false;
    return true;
}

template <typename Each>
void ReverbNetwork::alongLines (Line* set, int count, int n, Each&& each) noexcept
{
    for (int from = 0; from < n;)
    {
        int m = n - from;
        for (int i = 0; i < count; ++i)
            m = std::min (m, set[i].size - set[i].pos);
        each (from, m);
        for (int i = 0; i < count; ++i)
            if ((set[i].pos += m) == set[i].size)
                set[i].pos = 0;
        from += m;
    }
}

template <int channels>
void ReverbNetwork::takeGains (int n) noexcept
{
    // Mono leaves the second wet gain where it is, as JUCE's mono processing does.
    if (take (damping, runs.damping, n))
    {
        const int changed = runs.damping.steady ? Runs::length : n;
        for (int i = 0; i < changed; ++i)
            runs.keep[i] = 1.0f - runs.damping.values[i];
    }
    take (feedback, runs.feedback, n);
    take (dryGain, runs.dry, n);
    take (wetGain1, runs.wet1, n);
    if (channels == 2)
        take (wetGain2, runs.wet2, n);
}

template <typename V, int channels>
void ReverbNetwork::runBlock (float* const* io, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        const int n = std::min (numSamples - done, stretchLimit);
        takeGains<channels> (n);

        float* const l = io[0] + done;
        float* const r = io[channels - 1] + done;
        alongTime<V> (n, [&] (int i, auto t) {
            using T = decltype (t);
            auto x = lanes::load<T> (l + i);
            if (channels == 2)
                x = x + lanes::load<T> (r + i);
            lanes::store (runs.input + i, x * lanes::splat<T> (gain));
        });

        alongLines (combs, channels * numCombs, n, [this] (int from, int m) { runCombs<V, channels> (from, m); });
        for (int c = 0; c < channels; ++c)
            alongLines (allPasses[c], numAllPasses, n, [this, c] (int from, int m) { runAllPasses<V> (c, from, m); });

        alongTime<V> (n, [&] (int i, auto t) {
            using T = decltype (t);
            const auto load = [i] (const float* p) { return lanes::load<T> (p + i); };
            const T outL = load (runs.out[0]), wet1 = load (runs.wet1.values), dry = load (runs.dry.values);
            if (channels == 2)
            {
                const T outR = load (runs.out[1]), wet2 = load (runs.wet2.values);
                lanes::store (l + i, outL * wet1 + outR * wet2 + load (l) * dry);
                lanes::store (r + i, outR * wet1 + outL * wet2 + load (r) * dry);
            }
            else
                lanes::store (l + i, outL * wet1 + load (l) * dry);
        });

        done += n;
    }
}

template <typename V, int channels>
void ReverbNetwork::runCombs (int from, int n) noexcept
{
    // The combs go into vectors of `w` lanes, `groups` per channel; each group's lines are read
    // `w` samples at a time, one vector per line, and turned over so that each vector holds one
    // moment of all of the group's lines.
    constexpr int w = lanes::widthOf<V>;
    constexpr int groups = numCombs / w, chains = channels * groups;

    float* heads[chains][w];
    V filtered[chains];
    for (int c = 0; c < channels; ++c)
        for (int g = 0; g < groups; ++g)
        {
            for (int k = 0; k < w; ++k)
            {
                const auto& comb = combs[c * numCombs + g * w + k];
                heads[c * groups + g][k] = lines.data() + comb.start + comb.pos;
            }
            filtered[c * groups + g] = lanes::load<V> (last[c] + g * w);
        }

    const float* const input = runs.input + from;
    const float* const damp = runs.damping.values + from;
    const float* const keep = runs.keep + from;
    const float* const feedbackLevel = runs.feedback.values + from;
    for (int at = 0; at < n; at += w)
    {
        V moments[chains][w];
        for (int c = 0; c < channels; ++c)
        {
            V sum = lanes::splat<V> (0.0f);
            for (int g = 0; g < groups; ++g)
            {
                auto& m = moments[c * groups + g];
                for (int k = 0; k < w; ++k)
                {
                    m[k] = lanes::load<V> (heads[c * groups + g][k] + at);
                    sum += m[k];
                }
                lanes::transpose (m);
            }
            lanes::store (runs.out[c] + from + at, sum);
        }

        const auto step = [&] (int t)
        {
            const int i = at + t;
            const V d = lanes::splat<V> (damp[i]), k = lanes::splat<V> (keep[i]);
            const V f = lanes::splat<V> (feedbackLevel[i]), x = lanes::splat<V> (input[i]);
            for (int chain = 0; chain < chains; ++chain)
            {
                filtered[chain] = undenormalised (moments[chain][t] * k + filtered[chain] * d);
                moments[chain][t] = undenormalised (x + filtered[chain] * f);
            }
        };
        // Moments past the run keep what the lines held, and so write it back unchanged.
        if (at + w <= n)
        {
#pragma GCC unroll 8
            for (int t = 0; t < w; ++t)
                step (t);
        }
        else
            for (int t = 0; t < n - at; ++t)
                step (t);

        for (int i = 0; i < chains; ++i)
        {
            lanes::transpose (moments[i]);
            for (int k = 0; k < w; ++k)
                lanes::store (heads[i][k] + at, moments[i][k]);
        }
    }

    for (int c = 0; c < channels; ++c)
        for (int g = 0; g < groups; ++g)
            lanes::store (last[c] + g * w, filtered[c * groups + g]);
}

template <typename V>
void ReverbNetwork::runAllPasses (int channel, int from, int n) noexcept
{
    // The four stages one after the other on each vector of samples; every sample reads what each
    // line held since before the stretch, as JUCE's stages do. The last vector's lanes past the
    // run keep their values, in the lines and in the stage's input.
    constexpr int w = lanes::widthOf<V>;
    const V coefficient = lanes::splat<V> (allPassFeedback);
    float* held[numAllPasses];
    for (int s = 0; s < numAllPasses; ++s)
        held[s] = lines.data() + allPasses[channel][s].start + allPasses[channel][s].pos;

    float* const x = runs.out[channel] + from;
    for (int i = 0; i < n; i += w)
    {
        V v = lanes::load<V> (x + i);
        if (i + w <= n)
        {
            for (auto* line : held)
            {
                const V before = lanes::load<V> (line + i);
                lanes::store (line + i, undenormalised (v + before * coefficient));
                v = before - v;
            }
        }
        else
        {
            const auto inRun = lanes::laneNumbers<V>() < n - i;
            for (auto* line : held)
            {
                const V before = lanes::load<V> (line + i);
                lanes::store (line + i, inRun ? undenormalised (v + before * coefficient) : before);
                v = inRun ? before - v : v;
            }
        }
        lanes::store (x + i, v);
    }
}

} // namespace pm
