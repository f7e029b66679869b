#include "dsp/SweptDelay.h"

#include "dsp/Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pm
{

namespace
{
    using lanes::load, lanes::store;

    /** How long a change of depth or feedback glides. */
    constexpr double glideSeconds = 0.05;

    constexpr float shortestCentreMs = 1.0f, longestCentreMs = 100.0f;
    /** The delay swings by this much at the sine's peaks, times the depth's gain. */
    constexpr float swingMs = 20.0f;
    /** The sine's gain is half the depth. */
    constexpr float gainPerDepth = 0.5f;
    /** However deep the sweep, the delay stays at least this long. */
    constexpr float shortestDelayMs = 1.0f;
    constexpr double msPerSecond = 1000.0;
    /** Up to this many kilohertz, a delay in ms (24 bits) times the rate (the kilohertz's bits and
        1000's odd 7) and times the kilohertz fit a double's 53 bits exactly. */
    constexpr double largestWholeKilohertz = 0x1p22;
    constexpr int shortestLine = 4;

    /** Room for the deepest sweep around the longest centre, with the sample being written. */
    int lineLength (double rate) noexcept
    {
        const auto longest = std::ceil ((swingMs * gainPerDepth + longestCentreMs) * rate / msPerSecond);
        return juce::jmax (shortestLine, (int) longest + 1);
    }

    int channelsFor (int count) noexcept { return juce::jlimit (1, SweptDelay::maxChannels, count); }

    template <typename V> constexpr int lanesOf = (int) (sizeof (V) / sizeof (float));
    template <typename V> using IntsOf = typename lanes::IntsOf<V>::type;

    template <typename V>
    IntsOf<V> loadInts (const int* p) noexcept
    {
        IntsOf<V> v;
        std::memcpy (&v, p, sizeof v);
        return v;
    }

    /** Lanes of consecutive ints from `first` on. */
    template <typename V>
    IntsOf<V> countingFrom (int first) noexcept
    {
        if constexpr (lanesOf<V> == 4)
            return IntsOf<V> { 0, 1, 2, 3 } + first;
        else
            return IntsOf<V> { 0, 1, 2, 3, 4, 5, 6, 7 } + first;
    }
}

SweptDelay::SweptDelay (float wetShare) noexcept : wet (wetShare), dry (1.0f - wetShare) {}

void SweptDelay::setRate (float hz) noexcept
{
    rateHz = hz;
    update();
}

void SweptDelay::setDepth (float newDepth) noexcept
{
    depth = newDepth;
    update();
}

void SweptDelay::setCentreDelay (float ms) noexcept
{
    centreMs = juce::jlimit (shortestCentreMs, longestCentreMs, ms);
}

void SweptDelay::setFeedback (float share) noexcept
{
    feedback = share;
    update();
}

void SweptDelay::update() noexcept
{
    lfo.setRate (rateHz);
    depthGain.setTargetValue (depth * gainPerDepth);
    for (auto& c : channels)
        c.feedback.setTargetValue (feedback);
}

std::size_t SweptDelay::floatsFor (double rate, int count) noexcept
{
    return LineMemory::floatsFor ((std::size_t) channelsFor (count), (std::size_t) lineLength (rate) + 1);
}

void SweptDelay::prepare (double rate, int count)
{
    sampleRate = rate;
    length = lineLength (rate);
    longestDelay = (float) (length - 1);
    const double kilohertz = rate / msPerSecond;
    wholeKilohertz = kilohertz == std::floor (kilohertz) && kilohertz <= largestWholeKilohertz ? (float) kilohertz : 0.0f;

    numChannels = channelsFor (count);
    memory.prepare ((std::size_t) numChannels, (std::size_t) length + 1);

    lfo.prepare (rate);
    update();
    reset();
}

void SweptDelay::reset() noexcept
{
    for (int c = 0; c < maxChannels; ++c)
        channels[(size_t) c].line = c < numChannels ? memory.line ((size_t) c) : FloatRun {};
    memory.clear();

    for (auto& c : channels)
    {
        c.at = 0;
        c.lastOutput = 0.0f;
        c.feedback.reset (sampleRate, glideSeconds);
    }
    lfo.reset();
    depthGain.reset (sampleRate, glideSeconds);
}

void SweptDelay::process (float* const* x, int count, int numSamples) noexcept
{
    count = juce::jmin (count, numChannels);
    for (int start = 0; start < numSamples; start += run)
    {
        const int n = juce::jmin (run, numSamples - start);
        lanes::atWidest ([&] (auto v) {
            using V = decltype (v);
            sweep<V> (n);
            for (int c = 0; c < count; ++c)
                delayChannel<V> (channels[(size_t) c], x[c] + start, n);
        });
    }
}

template <typename V>
void SweptDelay::sweep (int n) noexcept
{
    constexpr int w = lanesOf<V>;
    lfo.fill (delays, n);

    // The sine's gain, unless it glides, is applied below; x · 1 is x.
    float gain = depthGain.getTargetValue();
    if (depthGain.isSmoothing())
    {
        depthGain.applyGain (delays, n);
        gain = 1.0f;
    }

    // The delay in samples is worked out in double precision and rounded back, as JUCE does. It
    // is at least a millisecond's worth, so never NaN or negative, and its conversion to int is
    // its floor.
    const float centre = centreMs, longest = longestDelay;
    const auto msOf = [=] (auto sine) {
        using U = decltype (sine);
        return lanes::most (swingMs * (sine * gain) + centre, lanes::splat<U> (shortestDelayMs));
    };
    float lo = longest, hi = 0.0f;
    const auto findDelays = [&] (auto samplesOf) {
        const auto delayOf = [&] (auto sine) {
            using U = decltype (sine);
            return lanes::least (samplesOf (msOf (sine)), lanes::splat<U> (longest));
        };
        V shortest = lanes::splat<V> (longest), farthest = lanes::splat<V> (0.0f);
        int i = 0;
        for (; i + w <= n; i += w)
        {
            const V d = delayOf (load<V> (delays + i));
            const IntsOf<V> whole = __builtin_convertvector (d, IntsOf<V>);
            std::memcpy (wholes + i, &whole, sizeof whole);
            store (fractions + i, d - __builtin_convertvector (whole, V));
            shortest = lanes::least (shortest, d);
            farthest = lanes::most (farthest, d);
        }
        for (int l = 0; l < w; ++l)
        {
            lo = std::min (lo, shortest[l]);
            hi = std::max (hi, farthest[l]);
        }
        for (; i < n; ++i)
        {
            const float d = delayOf (delays[i]);
            wholes[i] = (int) d;
            fractions[i] = d - (float) wholes[i];
            lo = std::min (lo, d);
            hi = std::max (hi, d);
        }
    };

    // At a rate of whole kilohertz the product and the quotient in double precision are exact, so
    // the delay in samples is the float product of the delay in ms and the kilohertz, rounded
    // once as the cast back rounds it.
    const double rate = sampleRate;
    if (wholeKilohertz > 0.0f)
        findDelays ([k = wholeKilohertz] (auto ms) { return ms * k; });
    else
        findDelays ([rate] (auto ms) {
            using U = decltype (ms);
            return lanes::toFloats<U> (lanes::toDoubles (ms) * rate / msPerSecond);
        });

    // A stretch's sample i reads from i samples before its first on, so only the first sample's
    // input needs writing before the reads while i stays within the shortest delay. At the
    // longest delay the older of the two samples read is the one just written, so there each
    // sample is written before it is read, one at a time.
    stretch = (int) hi < length - 1 ? (int) lo + 1 : 1;
}

template <typename V>
void SweptDelay::delayChannel (Channel& c, float* x, int n) noexcept
{
    constexpr int w = lanesOf<V>;
    if (c.feedback.isSmoothing())
        for (int i = 0; i < n; ++i)
            gains[i] = c.feedback.getNextValue();
    else
        std::fill (gains, gains + n, c.feedback.getTargetValue());

    // The line's samples, and after its last the first again, so that every pair read lies side
    // by side.
    float* const line = c.line.data();
    const int size = length;
    const V wetShare = lanes::splat<V> (wet), dryShare = lanes::splat<V> (dry);
    int at = c.at;
    float lastOutput = c.lastOutput;
    for (int s = 0; s < n; s += stretch)
    {
        const int count = std::min (stretch, n - s);
        line[at] = x[s] - lastOutput;
        line[size] = line[0];

        // Sample i of the stretch is written at slot at + i, less the line's length once that
        // wraps: its two parts, each written and read from a slot of its own on.
        const int wrapsAt = size - at;
        for (const int part : { 0, 1 })
        {
            const int from = part == 0 ? 0 : std::max (0, wrapsAt), to = part == 0 ? std::min (count, wrapsAt) : count;

            // What sample i reads d samples behind is at its slot less d, wrapped into the line;
            // the older sample it moves towards is the one before. Where w samples' delays have
            // one whole part and their slots do not wrap, their samples lie side by side.
            const int oldest = at - part * size + size - 1;
            const auto wrap = [size] (int slot) { return slot - (slot >= size ? size : 0); };
            int i = from;
            for (; i + w <= to; i += w)
            {
                V older, newer;
                const IntsOf<V> whole = loadInts<V> (wholes + s + i);
                const int first = wrap (oldest + i - wholes[s + i]);
                if (lanes::allSet (whole == wholes[s + i]) && first + w <= size)
                {
                    older = load<V> (line + first);
                    newer = load<V> (line + first + 1);
                }
                else
                {
                    IntsOf<V> taps = countingFrom<V> (oldest + i) - whole;
                    taps -= (taps >= size) & size;
                    int index[w];
                    std::memcpy (index, &taps, sizeof taps);
                    lanes::loadNeighbours (line, index, older, newer);
                }
                store (delayed + s + i, newer + load<V> (fractions + s + i) * (older - newer));
            }
            for (; i < to; ++i)
            {
                const float* first = line + wrap (oldest + i - wholes[s + i]);
                delayed[s + i] = first[1] + fractions[s + i] * (first[0] - first[1]);
            }
        }

        // The stretch's other inputs, each less the output before it scaled for feedback, and
        // its outputs, the delayed and the dry signal mixed.
        x[s] = delayed[s] * wet + x[s] * dry;
        for (const int part : { 0, 1 })
        {
            const int from = part == 0 ? 1 : std::max (1, wrapsAt), to = part == 0 ? std::min (count, wrapsAt) : count;
            float* const slots = line + at - part * size;
            int k = from;
            for (; k + w <= to; k += w)
            {
                const V dryInput = load<V> (x + s + k);
                store (slots + k, dryInput - load<V> (delayed + s + k - 1) * load<V> (gains + s + k - 1));
                store (x + s + k, load<V> (delayed + s + k) * wetShare + dryInput * dryShare);
            }
            for (; k < to; ++k)
            {
                slots[k] = x[s + k] - delayed[s + k - 1] * gains[s + k - 1];
                x[s + k] = delayed[s + k] * wet + x[s + k] * dry;
            }
        }
        line[size] = line[0];

        lastOutput = delayed[s + count - 1] * gains[s + count - 1];
        at += count;
        at -= at >= size ? size : 0;
    }
    c.at = at;
    c.lastOutput = lastOutput;
}

} // namespace pm
