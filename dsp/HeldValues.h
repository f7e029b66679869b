#pragma once

#include "dsp/Lanes.h"

#include <algorithm>
#include <type_traits>

namespace pm
{

/** Writes the holds of a run of n samples by a fixed count of four-sample stores apiece from each
    hold's start: hold m (of `renewals`) starts at startOf (m), the starts rising, none longer than
    `longest` and the last ending at the run's end. hold (m, stores) writes hold m, for each hold
    from the first whose stores stay within the run, `stores` (a std::integral_constant of 1 to
    mostStores) the fewest that cover the longest hold. A hold of a few samples costs a loop per
    value when written sample by sample; here no branch waits on a hold's length, and what a
    hold's stores spill past its end is written over by the next hold's. Returns the first hold
    not written (the last few, whose stores would pass the run's end, or all where the longest
    hold needs more than mostStores), which the caller writes its own way. The callables are taken
    by value, so that what they capture stays in registers across the stores, which may write
    anywhere. */
template <int mostStores, typename StartOf, typename Hold>
[[gnu::always_inline]] inline int writeHoldsByStores (int renewals, int n, int longest, StartOf startOf, Hold hold) noexcept
{
    constexpr int width = lanes::width;
    if (longest > mostStores * width)
        return 0;

    int whole = renewals;
    const auto write = [&] (auto stores) {
        while (whole > 0 && startOf (whole - 1) + decltype (stores)::value * width > n)
            --whole;
        for (int m = 0; m < whole; ++m)
            hold (m, stores);
    };
    static_assert (mostStores >= 1 && mostStores <= 3);
    const int needed = (longest + width - 1) / width;
    if (needed <= 1)
        write (std::integral_constant<int, 1> {});
    else if (needed == 2 || mostStores == 2)
        write (std::integral_constant<int, std::min (2, mostStores)> {});
    else
        write (std::integral_constant<int, mostStores> {});
    return whole;
}

/** Writes a run of n samples held in holds of `length` samples each: `before` up to `first`, then
    values[m] for `length` samples from first + m · length (the last hold cut at the run's end),
    for m < count. Holds of one or two samples are the values spread out, holds of up to twelve
    take a fixed count of stores each (writeHoldsByStores), longer ones four samples at a time. */
inline void holdValues (float* x, int n, int first, int length, const float* values, int count, float before) noexcept
{
    using lanes::width;
    std::fill (x, x + (count > 0 ? first : n), before);
    if (count == 0)
        return;

    float* const y = x + first;
    if (length == 1)
    {
        std::copy (values, values + count, y);
        return;
    }
    if (length == 2)
    {
        for (int m = 0; m < count - 1; ++m)
            y[2 * m] = y[2 * m + 1] = values[m];
        std::fill (y + 2 * (count - 1), x + n, values[count - 1]);
        return;
    }

    int m = writeHoldsByStores<3> (count, n - first, length, [length] (int hold) { return hold * length; },
                                   [y, length, values] (int hold, auto stores) {
                                       const auto v = lanes::splat (values[hold]);
                                       for (int s = 0; s < decltype (stores)::value; ++s)
                                           lanes::store (y + hold * length + s * width, v);
                                   });

    float* const end = x + n;
    for (; m < count; ++m)
    {
        float* p = y + m * length;
        float* const to = m + 1 < count ? p + length : end;
        const auto v = lanes::splat (values[m]);
        for (; p < to && end - p >= width; p += width)
            lanes::store (p, v);
        if (p < to)
            std::fill (p, to, values[m]);
    }
}

} // namespace pm
