#include "dsp/ReverbNetwork.h"

#include "dsp/SafeNumbers.h"

#include <algorithm>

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
        x += lanes::splat<V> (0.1f);
        x -= lanes::splat<V> (0.1f);
#endif
        return x;
    }

    /** The smoothed value's next n values, as n calls of getNextValue() give them. */
    void take (juce::SmoothedValue<float>& value, float* out, int n) noexcept
    {
        if (! value.isSmoothing())
        {
            std::fill (out, out + n, value.getTargetValue());
            return;
        }
        for (int i = 0; i < n; ++i)
            out[i] = value.getNextValue();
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

    /** One all-pass stage along a stretch of its line (`held`) that does not wrap, in place on the
        stage's input `x`. Each sample reads what the line held since before the stretch, as JUCE's
        does. The last vector's lanes beyond the stretch keep their values. */
    template <typename V>
    inline void allPassAlong (float* held, float* x, int n) noexcept
    {
        constexpr int w = lanes::widthOf<V>;
        const V half = lanes::splat<V> (0.5f);
        for (int i = 0; i < n; i += w)
        {
            const V line = lanes::load<V> (held + i), in = lanes::load<V> (x + i);
            const V written = undenormalised (in + line * half);
            const V out = line - in;
            if (i + w <= n)
            {
                lanes::store (held + i, written);
                lanes::store (x + i, out);
            }
            else
            {
                const auto inStretch = lanes::laneNumbers<V>() < n - i;
                lanes::store (held + i, inStretch ? written : line);
                lanes::store (x + i, inStretch ? out : in);
            }
        }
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
    const bool frozen = p.freezeMode >= 0.5f;

    const float wet = p.wetLevel * wetScaleFactor;
    dryGain.setTargetValue (p.dryLevel * dryScaleFactor);
    wetGain1.setTargetValue (0.5f * wet * (1.0f + p.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - p.width));

    gain = frozen ? 0.0f : inputGain;
    parameters = p;
    damping.setTargetValue (frozen ? 0.0f : p.damping * dampScaleFactor);
    feedback.setTargetValue (frozen ? 1.0f : p.roomSize * roomScaleFactor + roomOffset);
}

void ReverbNetwork::setSampleRate (double sampleRate)
{
    const double rate = sampleRate >= 1.0 ? std::min (sampleRate, highestRate) : 1.0;
    const auto intRate = (std::int64_t) rate;

    int length = 0;
    const auto place = [&length] (Line& line, int size)
    {
        line = { length, size, 0 };
        length += size + linePadding;
    };
    shortestAllPass = std::numeric_limits<int>::max();
    for (int c = 0; c < numChannels; ++c)
    {
        const int spread = c * stereoSpread;
        for (int i = 0; i < numCombs; ++i)
            place (combs[c][i], lineSize (intRate, combTunings[i] + spread));
        for (int i = 0; i < numAllPasses; ++i)
        {
            place (allPasses[c][i], lineSize (intRate, allPassTunings[i] + spread));
            shortestAllPass = std::min (shortestAllPass, allPasses[c][i].size);
        }
    }
    lines.assign ((size_t) length, 0.0f);
    reset();

    for (auto* value : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        value->reset (rate, smoothTime);
}

void ReverbNetwork::reset() noexcept
{
    std::fill (lines.begin(), lines.end(), 0.0f);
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

template <int channels>
int ReverbNetwork::stretchLength (int remaining) const noexcept
{
    int n = std::min ({ remaining, (int) longestStretch, shortestAllPass });
    for (int c = 0; c < channels; ++c)
        for (const auto& comb : combs[c])
            n = std::min (n, comb.size - comb.pos);
    return n;
}

template <int channels>
void ReverbNetwork::takeGains (int n) noexcept
{
    // Mono leaves the second wet gain where it is, as JUCE's mono processing does.
    take (damping, runs.damping, n);
    take (feedback, runs.feedback, n);
    take (dryGain, runs.dry, n);
    take (wetGain1, runs.wet1, n);
    if (channels == 2)
        take (wetGain2, runs.wet2, n);
    for (int i = 0; i < n; ++i)
        runs.keep[i] = 1.0f - runs.damping[i];
}

template <typename V, int channels>
void ReverbNetwork::runBlock (float* const* io, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        const int n = stretchLength<channels> (numSamples - done);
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

        runCombs<V, channels> (n);
        for (int c = 0; c < channels; ++c)
            runAllPasses<V> (c, n);

        alongTime<V> (n, [&] (int i, auto t) {
            using T = decltype (t);
            const auto load = [i] (const float* p) { return lanes::load<T> (p + i); };
            const T outL = load (runs.out[0]), wet1 = load (runs.wet1), dry = load (runs.dry);
            if (channels == 2)
            {
                const T outR = load (runs.out[1]), wet2 = load (runs.wet2);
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
void ReverbNetwork::runCombs (int n) noexcept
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
                const auto& comb = combs[c][g * w + k];
                heads[c * groups + g][k] = lines.data() + comb.start + comb.pos;
            }
            filtered[c * groups + g] = lanes::load<V> (last[c] + g * w);
        }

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
            lanes::store (runs.out[c] + at, sum);
        }

        // Moments past the stretch keep what the lines held, and so write it back unchanged.
        const int steps = std::min (w, n - at);
        for (int t = 0; t < steps; ++t)
        {
            const V damp = lanes::splat<V> (runs.damping[at + t]), keep = lanes::splat<V> (runs.keep[at + t]);
            const V feedbackLevel = lanes::splat<V> (runs.feedback[at + t]), input = lanes::splat<V> (runs.input[at + t]);
            for (int i = 0; i < chains; ++i)
            {
                filtered[i] = undenormalised (moments[i][t] * keep + filtered[i] * damp);
                moments[i][t] = undenormalised (input + filtered[i] * feedbackLevel);
            }
        }

        for (int i = 0; i < chains; ++i)
        {
            lanes::transpose (moments[i]);
            for (int k = 0; k < w; ++k)
                lanes::store (heads[i][k] + at, moments[i][k]);
        }
    }

    for (int c = 0; c < channels; ++c)
    {
        for (int g = 0; g < groups; ++g)
            lanes::store (last[c] + g * w, filtered[c * groups + g]);
        for (auto& comb : combs[c])
            if ((comb.pos += n) == comb.size)
                comb.pos = 0;
    }
}

template <typename V>
void ReverbNetwork::runAllPasses (int channel, int n) noexcept
{
    float* const x = runs.out[channel];
    for (auto& stage : allPasses[channel])
    {
        // n is at most the line's size, so the stretch wraps around its end at most once.
        float* const line = lines.data() + stage.start;
        const int first = std::min (n, stage.size - stage.pos);
        allPassAlong<V> (line + stage.pos, x, first);
        allPassAlong<V> (line, x + first, n - first);
        stage.pos = first < n ? n - first : stage.pos + n;
        if (stage.pos == stage.size)
            stage.pos = 0;
    }
}

} // namespace pm
