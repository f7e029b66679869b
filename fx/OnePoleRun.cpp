#include "fx/OnePoleRun.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace pm
{

namespace
{
    /** Samples filtered at a time. */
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

    const float t0 = taps[0], t1 = taps[1], t2 = taps[2], t3 = taps[3], back = keepToOrder;
    while (done < numSamples)
    {
        const int n = std::min (chunk, numSamples - done);

        // Each channel's outputs after its last four, its inputs after its last three.
        float y[maxChannels][order + chunk];
        for (int k = 0; k < count; ++k)
        {
            float x[remembered + chunk];
            std::copy (inputs[k], inputs[k] + remembered, x);
            std::copy (in[k] + done, in[k] + done + n, x + remembered);
            std::copy (outputs[k], outputs[k] + order, y[k]);
            for (int i = 0; i < n; ++i)
                y[k][order + i] = t0 * x[i + 3] + t1 * x[i + 2] + t2 * x[i + 1] + t3 * x[i];
            std::copy (x + n, x + n + remembered, inputs[k]);
        }

        // Four outputs at a time with the last four held in a register (through memory, each
        // step would wait on a store as well), both channels in one loop so that their chains
        // overlap too; the last few samples step alone by the same expression.
        const int whole = n - n % order;
        if (count == 2)
        {
            Lanes a = load (y[0]), b = load (y[1]);
            for (int i = 0; i < whole; i += order)
            {
                a = load (y[0] + order + i) + back * a;
                b = load (y[1] + order + i) + back * b;
                store (y[0] + order + i, a);
                store (y[1] + order + i, b);
            }
        }
        else if (count == 1)
        {
            Lanes a = load (y[0]);
            for (int i = 0; i < whole; i += order)
            {
                a = load (y[0] + order + i) + back * a;
                store (y[0] + order + i, a);
            }
        }
        for (int k = 0; k < count; ++k)
            for (int i = whole; i < n; ++i)
                y[k][order + i] += back * y[k][i];

        for (int k = 0; k < count; ++k)
        {
            std::copy (y[k] + order, y[k] + order + n, out[k] + done);
            std::copy (y[k] + n, y[k] + n + order, outputs[k]);
        }
        done += n;
    }
}

} // namespace pm
