#pragma once

#include "dsp/Lanes.h"
#include "dsp/OnePole.h"

#include <algorithm>

namespace pm
{

/** A one-pole low-pass (OnePole), y[n] = keep · y[n−1] + gain · x[n], over runs of up to two
    channels.

    Step by step, every output waits on the one before it: a multiply and an add of latency per
    sample, however fast the rest of the loop is. Here each output is found from the one four
    samples back instead,

        y[n] = keep⁴ · y[n−4] + (gain · x[n] + gain · keep · x[n−1] + gain · keep² · x[n−2] + gain · keep³ · x[n−3]),

    the same filter, whose four interleaved chains run side by side in one vector (both channels'
    in eight lanes where the machine has them) while the sums of inputs stay off the chains.
    Every output is the same expression of the samples before it, wherever a block begins, so no
    block split changes the output. After a change of coefficients the three outputs whose sums
    would reach back over the change take the single step from the last output, and the
    four-back form resumes from there.

    While the chains wait on each other most of the machine is idle, so a shaping of the input
    done within the filter's own loop (process() with a shape) overlaps them. */
class OnePoleRun
{
public:
    static constexpr int maxChannels = 2;

    void setCoefficients (OnePole filter) noexcept;
    void reset() noexcept;

    /** Filters `numSamples` samples of each of `numChannels` channels (at most two) from in[k] into
        out[k], which may be the same (but not another channel's input). */
    void process (const float* const* in, float* const* out, int numChannels, int numSamples) noexcept;

    /** The same for the filter's input shape (in[k][i]): `shape` is a kernel of any value type
        (float, lanes::Lanes, lanes::WideLanes), written once with the operations of
        dsp/Lanes.h, so that each value gets the same bits at any width. */
    template <typename Shape>
    void process (const float* const* in, float* const* out, int numChannels, int numSamples, Shape shape) noexcept;

private:
    static constexpr int order = 4;

    /** One sample of channel k whose input is x, by the single step (after a change of
        coefficients) or the four-back form from the remembered values. */
    void singleStep (int k, float x, float& y) noexcept;
    void fourBackStep (int k, float x, float& y) noexcept;

    /** The whole fours of a run, four samples of each channel a step, in `units` vectors of V:
        one channel to a vector of four lanes, or both side by side in eight. */
    template <typename V, int units, typename Shape>
    int fours (const float* const* in, float* const* out, int n, const Shape& shape) noexcept;

    OnePole pole;
    float keepToOrder = 0.0f;   // keep⁴
    float taps[order] {};       // gain · keep^j
    // The last four outputs and inputs, oldest first (the oldest input is never read).
    float outputs[maxChannels][order] {};
    float inputs[maxChannels][order] {};
    int singleSteps = 0;
};

template <typename V, int units, typename Shape>
int OnePoleRun::fours (const float* const* in, float* const* out, int n, const Shape& shape) noexcept
{
    using lanes::load, lanes::store;
    // Eight lanes hold both channels, four lanes one: `units` vectors a step.
    constexpr bool bothInOne = lanes::widthOf<V> == 2 * lanes::width;
    static_assert (! bothInOne || units == 1);
    constexpr int channels = bothInOne ? 2 : units;

    const V t0 = lanes::splat<V> (taps[0]), t1 = lanes::splat<V> (taps[1]), t2 = lanes::splat<V> (taps[2]), t3 = lanes::splat<V> (taps[3]);
    const float back = keepToOrder;

    // The channels' pointers in locals: the stores could otherwise reach the arrays holding them.
    const float* const x[maxChannels] = { in[0], in[channels - 1] };
    float* const y[maxChannels] = { out[0], out[channels - 1] };
    const auto fourOf = [] (const auto& values, int unit, int i) {
#if PM_WIDE_LANES
        if constexpr (bothInOne)
            return lanes::joined (load (values[0] + i), load (values[1] + i));
        else
#endif
            return load<V> (values[unit] + i);
    };
    const auto putFour = [] (const auto& values, int unit, int i, V v) {
#if PM_WIDE_LANES
        if constexpr (bothInOne)
        {
            store (values[0] + i, lanes::lowerHalf (v));
            store (values[1] + i, lanes::upperHalf (v));
        }
        else
#endif
            store (values[unit] + i, v);
    };
    float* const inputsOf[maxChannels] = { inputs[0], inputs[1] };
    float* const outputsOf[maxChannels] = { outputs[0], outputs[1] };

    V before[units], chain[units];
    for (int k = 0; k < units; ++k)
    {
        before[k] = fourOf (inputsOf, k, 0);
        chain[k] = fourOf (outputsOf, k, 0);
    }

    const auto filterStep = [&] (int k, int i, V u) {
        const V sums = t0 * u + t1 * lanes::shiftedIn<1> (before[k], u) + t2 * lanes::shiftedIn<2> (before[k], u) + t3 * lanes::shiftedIn<3> (before[k], u);
        chain[k] = sums + back * chain[k];
        before[k] = u;
        putFour (y, k, i, chain[k]);
    };

    // The shape runs `ahead` steps ahead of the filter, each step's filter beside the shape of the
    // step that far on: the shape's long chain of operations for one step is then done long
    // before the filter needs it, and neither holds up the other. A step's input is read before
    // any output in its place is written, so a run may be filtered in place.
    constexpr int ahead = 8;
    const int steps = (n - n % order) / order;
    V u[ahead][units];
    for (int j = 0; j < std::min (ahead, steps); ++j)
        for (int k = 0; k < units; ++k)
            u[j][k] = shape (fourOf (x, k, order * j));
    int s = 0;
    for (; s + 2 * ahead <= steps; s += ahead)
        for (int j = 0; j < ahead; ++j)
            for (int k = 0; k < units; ++k)
            {
                const V now = u[j][k];
                u[j][k] = shape (fourOf (x, k, order * (s + ahead + j)));
                filterStep (k, order * (s + j), now);
            }
    for (; s < steps; s += ahead)
        for (int j = 0; j < std::min (ahead, steps - s); ++j)
            for (int k = 0; k < units; ++k)
            {
                const V now = u[j][k];
                if (s + ahead + j < steps)
                    u[j][k] = shape (fourOf (x, k, order * (s + ahead + j)));
                filterStep (k, order * (s + j), now);
            }

    for (int k = 0; k < units; ++k)
    {
        putFour (inputsOf, k, 0, before[k]);
        putFour (outputsOf, k, 0, chain[k]);
    }
    return order * steps;
}

template <typename Shape>
void OnePoleRun::process (const float* const* in, float* const* out, int numChannels, int numSamples, Shape shape) noexcept
{
    const int count = std::min (numChannels, maxChannels);
    if (count < 1)
        return;

    int done = 0;
    for (; singleSteps > 0 && done < numSamples; --singleSteps, ++done)
        for (int k = 0; k < count; ++k)
            singleStep (k, shape (in[k][done]), out[k][done]);

    if (done < numSamples)
    {
        const float* x[maxChannels] = { in[0] + done, in[count - 1] + done };
        float* y[maxChannels] = { out[0] + done, out[count - 1] + done };
        lanes::withWidest ([&] (auto v) {
            using V = decltype (v);
            if (count == 1)
                done += fours<lanes::Lanes, 1> (x, y, numSamples - done, shape);
            else if constexpr (lanes::widthOf<V> == lanes::width)
                done += fours<V, 2> (x, y, numSamples - done, shape);
            else
                done += fours<V, 1> (x, y, numSamples - done, shape);
        });
    }

    for (; done < numSamples; ++done)
        for (int k = 0; k < count; ++k)
            fourBackStep (k, shape (in[k][done]), out[k][done]);
}

} // namespace pm
