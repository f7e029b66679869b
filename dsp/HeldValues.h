#pragma once

#include "dsp/Lanes.h"

#include <algorithm>
#include <type_traits>

namespace pm
{

/** Writes a run of n held values: `before` up to at[0], then values[m] from at[m] up to at[m + 1],
    with at[renewals] = n, the positions rising and no hold longer than `longest`.

    A hold of a few samples costs a loop per value when filled value by value. Here each value is
    written four at a time from its start: a write that reaches past the value's end lands where a
    later value is written afterwards, and none reaches past the run's end. Holds of up to twelve
    samples take a fixed count of writes each, without a test per write. */
inline void holdValues (float* x, int n, const int* at, const float* values, int renewals, float before, int longest) noexcept
{
    std::fill (x, x + (renewals > 0 ? at[0] : n), before);

    using lanes::width;
    int m = 0;
    constexpr int mostWrites = 3;
    if (longest <= mostWrites * width)
    {
        const int writes = (longest + width - 1) / width;
        // The values whose fixed writes stay within the run.
        int whole = renewals;
        while (whole > 0 && at[whole - 1] + writes * width > n)
            --whole;
        const auto hold = [&] (auto count) {
            for (; m < whole; ++m)
            {
                const auto v = lanes::splat (values[m]);
                for (int w = 0; w < decltype (count)::value; ++w)
                    lanes::store (x + at[m] + w * width, v);
            }
        };
        if (writes <= 1)
            hold (std::integral_constant<int, 1> {});
        else if (writes == 2)
            hold (std::integral_constant<int, 2> {});
        else
            hold (std::integral_constant<int, 3> {});
    }

    float* const end = x + n;
    for (; m < renewals; ++m)
    {
        float* p = x + at[m];
        float* const to = x + at[m + 1];
        const auto v = lanes::splat (values[m]);
        for (; p < to && end - p >= width; p += width)
            lanes::store (p, v);
        if (p < to)
            std::fill (p, to, values[m]);
    }
}

} // namespace pm
