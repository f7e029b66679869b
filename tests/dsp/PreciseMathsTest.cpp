// The double-precision maths of the settings and the compressor against the C library's long
// double functions: within 3 ulp of double over the ranges the effects use and beyond, the edges
// and the special values as documented, and float results rounded as the exact value rounds.

#include "dsp/PreciseMaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

// Error of `got` in units of the gap between neighbouring doubles at the exact result. A result
// one double away from an exact 1.5 scores 1, and a correctly rounded one at most 0.5.
double ulpsBetween (double got, long double exact)
{
    const double nearest = (double) exact;
    // The gap is taken upwards from the magnitude, so the sign plays no part, and at zero it is
    // the smallest subnormal, which keeps the division below from dividing by zero.
    const double ulp = std::nextafter (std::abs (nearest), std::numeric_limits<double>::infinity()) - std::abs (nearest);
    // Subtracting in long double keeps the part of the error finer than a double wherever that
    // type is wider; using `nearest` here would round it away.
    return (double) (std::abs ((long double) got - exact) / (long double) ulp);
}

TEST (PreciseMaths, EveryFunctionIsWithinThreeUlpOfDouble)
{
    struct Function
    {
        const char* name;
        double (*f) (double);
        long double (*exact) (long double);
        double lo, hi;
        bool logarithmic;
    };
    // The low ends of exp2 and exp reach subnormal results (e^-740 is about 2^-1067.6), and their
    // high ends stay below 2^1024, so the results are finite. tan stops just short of π/2, where
    // it has grown to about 10^4.
    const Function functions[] = {
        { "exp2", pm::precise::exp2, [] (long double x) { return std::exp2 (x); }, -1070.0, 1023.0, false },
        { "exp2 near 0", pm::precise::exp2, [] (long double x) { return std::exp2 (x); }, -1.0, 1.0, false },
        { "exp", pm::precise::exp, [] (long double x) { return std::exp (x); }, -740.0, 709.0, false },
        { "exp of a coefficient", pm::precise::exp, [] (long double x) { return std::exp (x); }, -7.0, 0.0, false },
        { "log2", pm::precise::log2, [] (long double x) { return std::log2 (x); }, 1e-310, 1e300, true },
        { "log2 near 1", pm::precise::log2, [] (long double x) { return std::log2 (x); }, 0.5, 2.0, false },
        { "sin", pm::precise::sin, [] (long double x) { return std::sin (x); }, -7.0, 7.0, false },
        { "cos", pm::precise::cos, [] (long double x) { return std::cos (x); }, -7.0, 7.0, false },
        { "tan", pm::precise::tan, [] (long double x) { return std::tan (x); }, 1e-5, 1.5707, false },
        { "sin of a large argument", pm::precise::sin, [] (long double x) { return std::sin (x); }, 1e3, 1.5e6, false },
    };
    constexpr int count = 400000;
    for (const auto& f : functions)
    {
        double worst = 0.0, at = 0.0;
        for (int i = 0; i < count; ++i)
        {
            // Midpoints of equal shares: the first is 0.5 / 400000 = 1.25e-6, so neither end of a
            // range is itself tried.
            const double share = (i + 0.5) / count;
            const double x = f.logarithmic ? f.lo * std::pow (f.hi / f.lo, share) : f.lo + (f.hi - f.lo) * share;
            const double u = ulpsBetween (f.f (x), f.exact ((long double) x));
            if (u > worst)
            {
                // Keeping only the worst error and its argument gives one message per function
                // instead of one per sample.
                worst = u;
                at = x;
            }
        }
        EXPECT_LE (worst, 3.0) << f.name << " at " << at;
    }

    // pow takes two arguments and so doesn't fit the table above. Both sides start from the same
    // doubles, so the rounding of 0.3 itself doesn't count as error.
    const double powers[][2] = { { 3.75, 0.3 }, { 10.0, -0.125 }, { 31.6, -0.83 }, { 1.0000001, -0.5 }, { 1e6, -0.75 } };
    for (const auto& p : powers)
        EXPECT_LE (ulpsBetween (pm::precise::pow (p[0], p[1]), std::pow ((long double) p[0], (long double) p[1])), 3.0) << p[0] << "^" << p[1];
}

TEST (PreciseMaths, EdgesAndSpecialValues)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ (pm::precise::exp2 (-2000.0), 0.0);
    EXPECT_EQ (pm::precise::exp2 (2000.0), inf);
    // 2^-1074 is the smallest subnormal, so a result flushed to zero would fail here.
    EXPECT_EQ (pm::precise::exp2 (-1074.0), std::numeric_limits<double>::denorm_min());
    EXPECT_EQ (pm::precise::exp2 (10.0), 1024.0);
    // e^-800 is about 2^-1154, below half the smallest subnormal, and e^800 is about 2^1154,
    // beyond the largest double.
    EXPECT_EQ (pm::precise::exp (-800.0), 0.0);
    EXPECT_EQ (pm::precise::exp (800.0), inf);
    EXPECT_EQ (pm::precise::exp (0.0), 1.0);
    EXPECT_EQ (pm::precise::log2 (0.0), -inf);
    EXPECT_EQ (pm::precise::log2 (inf), inf);
    EXPECT_EQ (pm::precise::log2 (8.0), 3.0);
    EXPECT_EQ (pm::precise::sin (0.0), 0.0);
    EXPECT_EQ (pm::precise::cos (0.0), 1.0);
    for (const double x : { nan, inf, -inf })
    {
        // NaN compares unequal even to itself, so these need isnan rather than EXPECT_EQ.
        EXPECT_TRUE (std::isnan (pm::precise::sin (x))) << x;
        EXPECT_TRUE (std::isnan (pm::precise::cos (x))) << x;
    }
    for (const double x : { nan, -1.0 })
        EXPECT_TRUE (std::isnan (pm::precise::log2 (x))) << x;
    EXPECT_TRUE (std::isnan (pm::precise::exp2 (nan)));
    EXPECT_TRUE (std::isnan (pm::precise::exp (nan)));
}

TEST (PreciseMaths, FloatResultsAreTheNearestFloats)
{
    // The filters' coefficients, e^(−2π f / rate), over every frequency a setting or a rate gives.
    int off = 0;
    for (int i = 0; i < 1000000; ++i)
    {
        // Every i here is below 2^24 and so exact as a float; x runs from zero down to just above
        // -7, with i = 500000 giving -3.5.
        const float x = -7.0f * (float) i / 1e6f;
        // Adds one for each mismatch; equality is exact here, with no ulp allowance.
        off += pm::precise::exp (x) != (float) std::exp ((long double) x);
    }
    EXPECT_EQ (off, 0);
}

} // namespace
