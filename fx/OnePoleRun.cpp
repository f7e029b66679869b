#include "fx/OnePoleRun.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace pm
{

namespace
{
    /** Samples filtered at a time (the most an in-place run copies of its inputs). */
    constexpr int chunk = 256;

    /** Four floats in one register, where the compiler has vectors of them (GCC and Clang). */
    typedef float Lanes __attribute__ ((vector_size (16)));

    Lanes load (const float* p) noexcept { Lanes v; std::memcpy (&v, p, sizeof v); return v; }
    void store (float* p, Lanes v) noexcept { std::memcpy (p, &v, sizeof v); }
}

void OnePoleRun::setCoefficients (float newKeep, float newGain) noexcept
{
    if (newKeep == keep && newGain == gain)
        return;

    keep = newKeep;
    gain = newGain;

    // In double and rounded once, so that each tap is as close to its power as a float can be.
    double power = 1.0;
    for (auto& tap : taps)
    {
        tap = (float) ((double) gain * power);
        power *= (double) keep;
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

void OnePoleRun::sumInputs (int channel, const float* x, float* sums, int n) noexcept
{
    // Filtering in place, the sums would overwrite inputs that later sums still need.
    float copy[chunk];
    if (x == sums)
    {
        std::copy (x, x + n, copy);
        x = copy;
    }

    const float t0 = taps[0], t1 = taps[1], t2 = taps[2], t3 = taps[3];
    const int head = std::min (remembered, n);
    for (int i = 0; i < head; ++i)
        sums[i] = t0 * input (channel, x, i) + t1 * input (channel, x, i - 1)
                + t2 * input (channel, x, i - 2) + t3 * input (channel, x, i - 3);

    const float* __restrict from = x;
    float* __restrict to = sums;
    for (int i = remembered; i < n; ++i)
        to[i] = t0 * from[i] + t1 * from[i - 1] + t2 * from[i - 2] + t3 * from[i - 3];

    // The last three inputs of the old ones followed by this run's.
    float last[remembered];
    for (int j = 0; j < remembered; ++j)
        last[j] = input (channel, x, n - remembered + j);
    std::copy (last, last + remembered, inputs[channel]);
}

void OnePoleRun::runChains (float* const* y, int count, int n) noexcept
{
    // Four outputs at a time with the last four held in a register (through memory, each step
    // would wait on a store as well), both channels in one loop so that their chains overlap
    // too; the last few samples step alone by the same expression.
    const float back = keepToOrder;
    const int whole = n - n % order;
    if (count == 2)
    {
        Lanes a = load (outputs[0]), b = load (outputs[1]);
        for (int i = 0; i < whole; i += order)
        {
            a = load (y[0] + i) + back * a;
            b = load (y[1] + i) + back * b;
            store (y[0] + i, a);
            store (y[1] + i, b);
        }
    }
    else if (count == 1)
    {
        Lanes a = load (outputs[0]);
        for (int i = 0; i < whole; i += order)
        {
            a = load (y[0] + i) + back * a;
            store (y[0] + i, a);
        }
    }

    for (int k = 0; k < count; ++k)
    {
        const auto output = [&] (int i) { return i >= 0 ? y[k][i] : outputs[k][order + i]; };
        for (int i = whole; i < n; ++i)
            y[k][i] += back * output (i - order);

        float last[order];
        for (int j = 0; j < order; ++j)
            last[j] = output (n - order + j);
        std::copy (last, last + order, outputs[k]);
    }
}

void OnePoleRun::process (const float* const* in, float* const* out, int numChannels, int numSamples) noexcept
{
    const int count = std::min (numChannels, maxChannels);
    int done = 0;

    for (; singleSteps > 0 && done < numSamples; --singleSteps, ++done)
        for (int k = 0; k < count; ++k)
        {
            const float x = in[k][done];
            const float y = keep * outputs[k][order - 1] + gain * x;
            std::copy (outputs[k] + 1, outputs[k] + order, outputs[k]);
            std::copy (inputs[k] + 1, inputs[k] + remembered, inputs[k]);
            outputs[k][order - 1] = y;
            inputs[k][remembered - 1] = x;
            out[k][done] = y;
        }

    // The sums of inputs go straight into the output, where the chains then run over them.
    while (done < numSamples)
    {
        const int n = std::min (chunk, numSamples - done);
        float* y[maxChannels] = {};
        for (int k = 0; k < count; ++k)
        {
            y[k] = out[k] + done;
            sumInputs (k, in[k] + done, y[k], n);
        }
        runChains (y, count, n);
        done += n;
    }
}

} // namespace pm
