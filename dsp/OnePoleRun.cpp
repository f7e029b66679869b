#include "dsp/OnePoleRun.h"

#include "dsp/Lanes.h"

#include <algorithm>
#include <iterator>

namespace pm
{

namespace
{
    /** The most samples of a run filtered in place that are copied at a time. */
    constexpr int chunk = 256;

    using lanes::Lanes, lanes::load, lanes::store;
}

void OnePoleRun::setCoefficients (OnePole filter) noexcept
{
    if (filter.keep == pole.keep && filter.gain == pole.gain)
        return;

    pole = filter;

    // In double and rounded once, so that each tap is as close to its power as a float can be.
    double power = 1.0;
    for (auto& tap : taps)
    {
        tap = (float) ((double) pole.gain * power);
        power *= (double) pole.keep;
    }
    keepToOrder = (float) power;

    // From a silent past the four-back form is exact at once, and a filter that was reset gives
    // the same bits whatever coefficients it had before.
    const auto silent = [] (const auto& values) {
        return std::all_of (std::begin (values), std::end (values), [] (float v) { return v == 0.0f; });
    };
    const bool pastIsSilent = std::all_of (std::begin (outputs), std::end (outputs), silent)
                           && std::all_of (std::begin (inputs), std::end (inputs), silent);
    singleSteps = pastIsSilent ? 0 : order - 1;
}

void OnePoleRun::reset() noexcept
{
    for (auto& o : outputs)
        std::fill (std::begin (o), std::end (o), 0.0f);
    for (auto& i : inputs)
        std::fill (std::begin (i), std::end (i), 0.0f);
    singleSteps = 0;
}

float OnePoleRun::input (int channel, const float* x, int i) const noexcept
{
    return i >= 0 ? x[i] : inputs[channel][remembered + i];
}

float OnePoleRun::sumAt (int channel, const float* x, int i) const noexcept
{
    return taps[0] * input (channel, x, i) + taps[1] * input (channel, x, i - 1)
         + taps[2] * input (channel, x, i - 2) + taps[3] * input (channel, x, i - 3);
}

void OnePoleRun::filterRun (const float* const* x, float* const* y, int count, int n) noexcept
{
    // Each step of four finds its sums of inputs and its outputs in one go, so that the work on
    // the sums fills the time each chain waits on its step before; both channels in one loop, so
    // that their chains overlap too. The first step's sums reach back before the run and the last
    // few samples step alone, by the same expressions.
    const Lanes t0 = Lanes {} + taps[0], t1 = Lanes {} + taps[1], t2 = Lanes {} + taps[2], t3 = Lanes {} + taps[3];
    const float back = keepToOrder;
    const int whole = n - n % order;

    Lanes chain[maxChannels];
    for (int k = 0; k < count; ++k)
    {
        chain[k] = load (outputs[k]);
        if (whole > 0)
        {
            float first[order];
            for (int i = 0; i < order; ++i)
                first[i] = sumAt (k, x[k], i);
            chain[k] = load (first) + back * chain[k];
            store (y[k], chain[k]);
        }
    }

    const auto sumsAt = [&] (const float* from) {
        return t0 * load (from) + t1 * load (from - 1) + t2 * load (from - 2) + t3 * load (from - 3);
    };
    // The channels' pointers in locals: the stores could otherwise reach the arrays holding them.
    const float* const x0 = x[0];
    const float* const x1 = count > 1 ? x[1] : x0;
    float* const y0 = y[0];
    float* const y1 = count > 1 ? y[1] : y0;
    if (count == 2)
        for (int i = order; i < whole; i += order)
        {
            chain[0] = sumsAt (x0 + i) + back * chain[0];
            chain[1] = sumsAt (x1 + i) + back * chain[1];
            store (y0 + i, chain[0]);
            store (y1 + i, chain[1]);
        }
    else if (count == 1)
        for (int i = order; i < whole; i += order)
        {
            chain[0] = sumsAt (x0 + i) + back * chain[0];
            store (y0 + i, chain[0]);
        }

    for (int k = 0; k < count; ++k)
    {
        const auto output = [&] (int i) { return i >= 0 ? y[k][i] : outputs[k][order + i]; };
        for (int i = whole; i < n; ++i)
            y[k][i] = sumAt (k, x[k], i) + back * output (i - order);

        // The last four outputs and the last three inputs, of the old ones followed by this run's.
        float last[order];
        for (int j = 0; j < order; ++j)
            last[j] = output (n - order + j);
        std::copy (last, last + order, outputs[k]);
        for (int j = 0; j < remembered; ++j)
            last[j] = input (k, x[k], n - remembered + j);
        std::copy (last, last + remembered, inputs[k]);
    }
}

void OnePoleRun::process (const float* const* in, float* const* out, int numChannels, int numSamples) noexcept
{
    const int count = std::min (numChannels, maxChannels);
    if (count < 1)
        return;
    int done = 0;

    for (; singleSteps > 0 && done < numSamples; --singleSteps, ++done)
        for (int k = 0; k < count; ++k)
        {
            const float x = in[k][done];
            const float y = pole.step (outputs[k][order - 1], x);
            std::copy (outputs[k] + 1, outputs[k] + order, outputs[k]);
            std::copy (inputs[k] + 1, inputs[k] + remembered, inputs[k]);
            outputs[k][order - 1] = y;
            inputs[k][remembered - 1] = x;
            out[k][done] = y;
        }

    // Filtering in place, the outputs would overwrite inputs that later sums still need: such a
    // run goes a chunk at a time from a copy of its inputs, any other in one piece.
    bool inPlace = false;
    for (int k = 0; k < count; ++k)
        inPlace = inPlace || in[k] == out[k];

    while (done < numSamples)
    {
        const int n = inPlace ? std::min (chunk, numSamples - done) : numSamples - done;
        const float* x[maxChannels] = {};
        float* y[maxChannels] = {};
        float copies[maxChannels][chunk];
        for (int k = 0; k < count; ++k)
        {
            x[k] = in[k] + done;
            y[k] = out[k] + done;
            if (x[k] == y[k])
            {
                std::copy (y[k], y[k] + n, copies[k]);
                x[k] = copies[k];
            }
        }
        filterRun (x, y, count, n);
        done += n;
    }
}

} // namespace pm
