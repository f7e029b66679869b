#include "dsp/SweptDelay.h"

#include "dsp/Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pm
{

namespace
{
    using lanes::Lanes, lanes::IntLanes, lanes::load, lanes::store, lanes::width;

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
    constexpr int shortestLine = 4;

    /** Lanes of consecutive ints from `first` on. */
    IntLanes countingFrom (int first) noexcept { return IntLanes { 0, 1, 2, 3 } + first; }

    IntLanes loadInts (const int* p) noexcept
    {
        IntLanes v;
        std::memcpy (&v, p, sizeof v);
        return v;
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

void SweptDelay::prepare (double rate, int count)
{
    sampleRate = rate;
    // Room for the deepest sweep around the longest centre, with the sample being written.
    const auto longest = std::ceil ((swingMs * gainPerDepth + longestCentreMs) * rate / msPerSecond);
    length = juce::jmax (shortestLine, (int) longest + 1);
    longestDelay = (float) (length - 1);

    numChannels = juce::jlimit (1, maxChannels, count);
    for (int c = 0; c < maxChannels; ++c)
        channels[(size_t) c].line.assign (c < numChannels ? (size_t) (2 * length) : 0, 0.0f);

    lfo.prepare (rate);
    update();
    reset();
}

void SweptDelay::reset() noexcept
{
    for (auto& c : channels)
    {
        std::fill (c.line.begin(), c.line.end(), 0.0f);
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
        sweep (n);
        for (int c = 0; c < count; ++c)
            delayChannel (channels[(size_t) c], x[c] + start, n);
    }
}

void SweptDelay::sweep (int n) noexcept
{
    lfo.fill (delays, n);
    depthGain.applyGain (delays, n);

    // The delay in samples is worked out in double precision and rounded back, as JUCE does.
    // Its floor (at least a millisecond, so never NaN or negative) is 1 before the longest line
    // clamps it.
    const float centre = centreMs, longest = longestDelay;
    const double rate = sampleRate;
    lanes::run (delays, delays, n, [=] (auto sine) {
        using V = decltype (sine);
        const V ms = lanes::most (swingMs * sine + centre, lanes::splat<V> (shortestDelayMs));
        const V samples = lanes::toFloats<V> (lanes::toDoubles (ms) * rate / msPerSecond);
        return lanes::least (samples, lanes::splat<V> (longest));
    });

    // Positive delays: their conversions to int are their floors.
    IntLanes shortest = IntLanes {} + length, farthest = IntLanes {};
    int i = 0;
    for (; i + width <= n; i += width)
    {
        const Lanes d = load (delays + i);
        const IntLanes whole = __builtin_convertvector (d, IntLanes);
        std::memcpy (wholes + i, &whole, sizeof whole);
        store (fractions + i, d - __builtin_convertvector (whole, Lanes));
        shortest = whole < shortest ? whole : shortest;
        farthest = whole > farthest ? whole : farthest;
    }
    int lo = std::min ({ shortest[0], shortest[1], shortest[2], shortest[3] });
    int hi = std::max ({ farthest[0], farthest[1], farthest[2], farthest[3] });
    for (; i < n; ++i)
    {
        wholes[i] = (int) delays[i];
        fractions[i] = delays[i] - (float) wholes[i];
        lo = std::min (lo, wholes[i]);
        hi = std::max (hi, wholes[i]);
    }

    // Where the four delays from i on share their whole part.
    i = 0;
    for (; i + 2 * width - 1 <= n; i += width)
    {
        const IntLanes w0 = loadInts (wholes + i), w1 = loadInts (wholes + i + 1), w2 = loadInts (wholes + i + 2), w3 = loadInts (wholes + i + 3);
        const IntLanes same = (w0 == w1) & (w1 == w2) & (w2 == w3);
        std::memcpy (steadyFrom + i, &same, sizeof same);
    }
    for (; i + width <= n; ++i)
        steadyFrom[i] = wholes[i] == wholes[i + 1] && wholes[i + 1] == wholes[i + 2] && wholes[i + 2] == wholes[i + 3] ? -1 : 0;

    // A stretch's sample i reads from i samples before its first on, so only the first sample's
    // input needs writing before the reads while i stays within the shortest delay. At the
    // longest delay the older of the two samples read is the one just written, so there each
    // sample is written before it is read, one at a time.
    stretch = hi < length - 1 ? lo + 1 : 1;
}

void SweptDelay::delayChannel (Channel& c, float* x, int n) noexcept
{
    if (c.feedback.isSmoothing())
        for (int i = 0; i < n; ++i)
            gains[i] = c.feedback.getNextValue();
    else
        std::fill (gains, gains + n, c.feedback.getTargetValue());

    float* const line = c.line.data();
    const int size = length, oldest = length - 1;
    const auto slotOf = [size] (int at) { return at - (at >= size ? size : 0); };
    const auto write = [line, size] (int slot, float input) {
        line[slot] = input;
        line[slot + size] = input;
    };

    int at = c.at;
    float lastOutput = c.lastOutput;
    const Lanes wetShare = lanes::splat (wet), dryShare = lanes::splat (dry);
    for (int s = 0; s < n; s += stretch)
    {
        const int count = std::min (stretch, n - s);
        write (at, x[s] - lastOutput);

        // Sample i of the stretch is written at slot w, so what it reads d samples behind is at
        // w − d, in the second copy at w + length − d; the older sample it moves towards is the
        // one before. Where four samples' delays have one whole part and their slots do not
        // wrap, their samples lie side by side.
        int i = 0;
        for (; i + width <= count; i += width)
        {
            const int slot = slotOf (at + i);
            Lanes older, newer;
            if (steadyFrom[s + i] != 0 && slot + width <= size)
            {
                const float* first = line + slot + oldest - wholes[s + i];
                older = load (first);
                newer = load (first + 1);
            }
            else
            {
                IntLanes slots = countingFrom (slot);
                slots -= (slots >= size) & size;
                const IntLanes from = slots + oldest - loadInts (wholes + s + i);
                int index[width];
                std::memcpy (index, &from, sizeof from);
                lanes::loadNeighbours (line, index, older, newer);
            }
            store (delayed + s + i, newer + load (fractions + s + i) * (older - newer));
        }
        for (; i < count; ++i)
        {
            const int from = slotOf (at + i) + oldest - wholes[s + i];
            delayed[s + i] = line[from + 1] + fractions[s + i] * (line[from] - line[from + 1]);
        }

        // The stretch's other inputs, each less the output before it scaled for feedback, and
        // its outputs, the delayed and the dry signal mixed.
        x[s] = delayed[s] * wet + x[s] * dry;
        int k = 1;
        for (; k + width <= count; k += width)
        {
            const int slot = slotOf (at + k);
            const Lanes dry = load (x + s + k);
            const Lanes inputs = dry - load (delayed + s + k - 1) * load (gains + s + k - 1);
            store (x + s + k, load (delayed + s + k) * wetShare + dry * dryShare);
            if (slot + width <= size)
            {
                store (line + slot, inputs);
                store (line + slot + size, inputs);
            }
            else
                for (int l = 0; l < width; ++l)
                    write (slotOf (slot + l), inputs[l]);
        }
        for (; k < count; ++k)
        {
            write (slotOf (at + k), x[s + k] - delayed[s + k - 1] * gains[s + k - 1]);
            x[s + k] = delayed[s + k] * wet + x[s + k] * dry;
        }

        lastOutput = delayed[s + count - 1] * gains[s + count - 1];
        at = slotOf (at + count);
    }
    c.at = at;
    c.lastOutput = lastOutput;
}

} // namespace pm
