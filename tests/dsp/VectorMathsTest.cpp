// The vector maths the effects call per block, against the functions in double precision: every
// result within 4 ulp of float (7 for the rational tanh), the bound the accuracy of every effect
// builds on, and the same result for a value wherever it falls in a run and however many lanes
// the machine takes at once.

#include "dsp/ExpBelowZero.h"
#include "dsp/Lanes.h"
#include "dsp/Quantise.h"
#include "dsp/RatioPower.h"
#include "dsp/RationalTanh.h"
#include "dsp/SampleBounds.h"
#include "dsp/SineOfTurns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

/** The distance from a float to a double in units of the float's last place at that value. */
double ulpsBetween (float got, double exact)
{
    const float nearest = (float) exact;
    const double ulp = (double) std::nextafter (std::abs (nearest), std::numeric_limits<float>::infinity()) - (double) std::abs (nearest);
    return std::abs ((double) got - exact) / ulp;
}

struct Function
{
    const char* name;
    void (*vector) (const float*, float*, int);
    double (*exact) (double);
    float lo, hi;   // the arguments the effects give it
    double ulps;
};

double exactTanh (double x) { return std::tanh (x); }

/** sin (2π t), exactly 0 on the half turns, where the rounding of 2π would leave a trace. */
double exactSineOfTurns (double t)
{
    constexpr double twoPi = 6.283185307179586476925286766559;
    return std::floor (2.0 * t) == 2.0 * t ? 0.0 : std::sin (twoPi * t);
}

const Function functions[] = {
    // An oscillator's phases, and beyond them on either side.
    { "sine of turns", pm::sineOfTurns, exactSineOfTurns, -1.5f, 2.5f, 3.0 },
    { "rational tanh", pm::rationalTanh, exactTanh, -40.0f, 40.0f, 7.0 },
    { "rational tanh near zero", pm::rationalTanh, exactTanh, -1e-3f, 1e-3f, 7.0 },
    // Down to where it stops, the lowest exponent whose power is a normal float.
    { "exp below zero", pm::expBelowZero, [] (double x) { return std::exp (x); }, -87.0f, 0.0f, 4.0 },
    { "exp below zero near zero", pm::expBelowZero, [] (double x) { return std::exp (x); }, -1e-3f, 0.0f, 4.0 },
};

TEST (VectorMaths, EveryResultIsWithinItsUlpOfTheExactValue)
{
    constexpr int count = 200003;
    for (const auto& f : functions)
    {
        std::vector<float> x ((size_t) count), y ((size_t) count);
        for (int i = 0; i < count; ++i)
            x[(size_t) i] = f.lo + (f.hi - f.lo) * (float) i / (float) (count - 1);
        f.vector (x.data(), y.data(), count);

        double worst = 0.0;
        for (int i = 0; i < count; ++i)
            worst = std::max (worst, ulpsBetween (y[(size_t) i], f.exact ((double) x[(size_t) i])));
        EXPECT_LE (worst, f.ulps) << f.name;
    }
}

TEST (VectorMaths, AValueGivesTheSameResultWhereverItFallsInARun)
{
    // Runs of 1 to 9 values over the same data: the tail of a run goes through the same call.
    std::vector<float> x (64);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = -3.0f + 0.0937f * (float) i;
    for (const auto& f : functions)
    {
        std::vector<float> whole (x.size());
        f.vector (x.data(), whole.data(), (int) x.size());
        for (int run = 1; run <= 9; ++run)
            for (int start = 0; start + run <= (int) x.size(); start += run)
            {
                float part[9];
                f.vector (x.data() + start, part, run);
                for (int k = 0; k < run; ++k)
                    ASSERT_EQ (part[k], whole[(size_t) (start + k)]) << f.name << " run " << run;
            }
    }
}

TEST (VectorMaths, LimitsAndNaN)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float in[] = { inf, -inf, nan, 1e30f, -1e30f };
    float r[5];
    pm::rationalTanh (in, r, 5);
    for (int i : { 0, 1, 3, 4 })
        EXPECT_LE (ulpsBetween (r[i], std::copysign (1.0, (double) in[i])), 7.0) << in[i];
    EXPECT_TRUE (std::isnan (r[2]));

    // Below its range the exp below zero stays at its lowest normal value, where 1 − exp is 1 as
    // for the true value.
    const float below[] = { -87.5f, -1e30f, -inf, nan };
    float b[4];
    pm::expBelowZero (below, b, 4);
    for (int i : { 0, 1, 2 })
    {
        EXPECT_GE (b[i], std::numeric_limits<float>::min()) << below[i];
        EXPECT_EQ (1.0f - b[i], 1.0f) << below[i];
    }
    EXPECT_TRUE (std::isnan (b[3]));

    // Whole turns and beyond 2^22 turns (whole numbers too) give 0; NaN and the infinities NaN.
    const float turns[] = { 1.0f, -3.0f, 4194304.5f, 1e30f, inf, -inf, nan };
    float t[7];
    pm::sineOfTurns (turns, t, 7);
    for (int i : { 0, 1, 3 })
        EXPECT_EQ (std::abs (t[i]), 0.0f) << turns[i];
    EXPECT_LE (std::abs (t[2]), 1e-6f);
    for (int i : { 4, 5, 6 })
        EXPECT_TRUE (std::isnan (t[i])) << turns[i];
}

TEST (VectorMaths, TheOneValueExpBelowZeroGivesTheBitsOfTheFourLaneOne)
{
    // What a machine without SSE2 runs must sound the same.
    constexpr int count = 20001;
    std::vector<float> x ((size_t) count), y ((size_t) count);
    for (int i = 0; i < count; ++i)
        x[(size_t) i] = -90.0f * (float) i / (float) (count - 1);
    pm::expBelowZero (x.data(), y.data(), count);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ (pm::expBelowZero (x[(size_t) i]), y[(size_t) i]) << x[(size_t) i];
}

TEST (VectorMaths, TheRatioPowerIsWithinTwoUlpOnEveryWidth)
{
    // A compressor's gains: envelopes from the threshold to 120 dB above it, exponents from
    // 1:1 to far beyond 6:1. The run (eight or four lanes) and the one-value form agree bit for
    // bit, at every place in a run.
    constexpr int count = 20003;
    std::vector<float> x ((size_t) count), y ((size_t) count);
    for (int i = 0; i < count; ++i)
        x[(size_t) i] = std::exp2 (20.0f * (float) i / (float) (count - 1));
    for (const float e : { 0.0f, -0.1f, -0.5f, -0.6666667f, -0.8333333f, -0.99f, -1.0f })
    {
        pm::ratioPower (x.data(), e, y.data(), count);
        double worst = 0.0;
        for (int i = 0; i < count; ++i)
        {
            const float v = x[(size_t) i], one = pm::ratioPower (v, e);
            ASSERT_EQ (std::memcmp (&y[(size_t) i], &one, sizeof one), 0) << v << "^" << e;
            worst = std::max (worst, ulpsBetween (y[(size_t) i], std::pow ((double) v, (double) e)));
        }
        EXPECT_LE (worst, 2.0) << "exponent " << e;
    }
}

TEST (VectorMaths, TheBoundCheckFindsEveryBadSampleWhereverItFalls)
{
    // Runs of every length up to a few strides of four running maxima of eight, the bad sample at
    // every place, eight lanes and four: the unrolled part, the single vectors and the rest must
    // all see it; samples at the bound itself are not bad.
    const float inf = std::numeric_limits<float>::infinity();
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(), inf, -inf,
                          std::numeric_limits<float>::max(), std::nextafter (pm::sampleBound, inf), -std::nextafter (pm::sampleBound, inf) };
    for (const bool narrow : { false, true })
    {
        pm::lanes::forceNarrow (narrow);
        for (int n = 1; n <= 72; ++n)
        {
            std::vector<float> x ((size_t) n);
            for (int i = 0; i < n; ++i)
                x[(size_t) i] = i % 2 == 0 ? pm::sampleBound : -pm::sampleBound;
            const float* clean[] = { x.data() };
            const auto bounds = pm::boundsOf (clean, 1, n);
            ASSERT_FALSE (bounds.damaged) << n;
            ASSERT_EQ (bounds.largestBits, pm::lanes::bitsOf (pm::sampleBound)) << n;
            for (int at = 0; at < n; ++at)
                for (const float b : bad)
                {
                    auto y = x;
                    y[(size_t) at] = b;
                    const float* damaged[] = { y.data() };
                    ASSERT_TRUE (pm::boundsOf (damaged, 1, n).damaged) << b << " at " << at << " of " << n << (narrow ? ", four lanes" : "");
                }
        }
    }
    pm::lanes::forceNarrow (false);
}

TEST (VectorMaths, WideAndNarrowRunsGiveTheSameBits)
{
    // Machines with AVX2 take the runs eight values at a time, the others four: every value must
    // come out the same on both, including the extremes, NaN and the values either side of the
    // clamps and of the whole floats.
    if (! pm::lanes::wide())
        GTEST_SKIP() << "this machine runs four lanes only";

    struct Narrow
    {
        Narrow() { pm::lanes::forceNarrow (true); }
        ~Narrow() { pm::lanes::forceNarrow (false); }
    };
    struct Case
    {
        const char* name;
        void (*run) (const float*, float*, int);
        float lo, hi;
    };
    const Case cases[] = {
        { "rational tanh", pm::rationalTanh, -12.0f, 12.0f },
        { "exp below zero", pm::expBelowZero, -90.0f, 0.0f },
        { "quantiser", [] (const float* in, float* out, int n) {
              std::copy (in, in + n, out);
              pm::quantiseBlock (out, n, 37.5f);
          }, -3.0e5f, 3.0e5f },
        { "sine of turns", pm::sineOfTurns, -3.0f, 3.0f },
        { "ratio power", [] (const float* in, float* out, int n) { pm::ratioPower (in, -0.6666667f, out, n); }, 1.0f, 1.0e6f },
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float extremes[] = { inf, -inf, std::numeric_limits<float>::quiet_NaN(), 0.0f, -0.0f, 1e-30f, -1e-30f,
                               9.1f, std::nextafter (9.1f, inf), -87.0f, std::nextafter (-87.0f, -inf),
                               8388608.0f / 37.5f, -8388608.0f / 37.5f, 0.5f / 37.5f, -0.5f / 37.5f,
                               0.25f, 0.5f, 0.75f, 1.0f, 4194304.5f, 1e30f };
    constexpr int count = 400000;
    for (const auto& c : cases)
    {
        std::vector<float> x (std::begin (extremes), std::end (extremes));
        for (int i = 0; i < count; ++i)
            x.push_back (c.lo + (c.hi - c.lo) * (float) i / (float) (count - 1));
        std::vector<float> wide (x.size()), narrow (x.size());
        c.run (x.data(), wide.data(), (int) x.size());
        {
            const Narrow fourLanes;
            c.run (x.data(), narrow.data(), (int) x.size());
        }
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ (std::memcmp (&wide[i], &narrow[i], sizeof (float)), 0) << c.name << " of " << x[i];
    }
}

} // namespace
