// The four-back one-pole against the filter it stands for, computed step by step in double: close
// to it for every coefficient the effects use, across coefficient changes between runs, in mono
// and stereo, bit for bit the same whichever run lengths a signal is cut into, whether it is
// filtered in place, whether its input is shaped on the way in and in four lanes or eight, and
// without a trace of its past after a reset.

#include "dsp/OnePoleRun.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{

using Signal = std::array<std::vector<float>, 2>;

constexpr int length = 6000;

Signal noise()
{
    juce::Random r (17);
    Signal s;
    for (auto& c : s)
        for (int i = 0; i < length; ++i)
            c.push_back (r.nextFloat() * 2.0f - 1.0f);
    return s;
}

struct Coefficients { float keep, gain; };

/** From the smoothest filter of the effects to nearly none. */
const Coefficients settings[] = { { 0.995f, 0.005f }, { 0.9f, 0.1f }, { 0.46f, 0.4f }, { 0.05f, 2.0f } };

enum class Into { otherArrays, sameArrays };

/** Runs `x` through `f` in runs of the given lengths, taking the next settings at each run. */
Signal run (pm::OnePoleRun& f, const Signal& x, int channels, const std::vector<int>& runs, bool changeEveryRun, Into into = Into::otherArrays)
{
    Signal y { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };
    if (into == Into::sameArrays)
        y = x;
    int done = 0;
    for (size_t r = 0; done < length; ++r)
    {
        if (changeEveryRun || r == 0)
        {
            const auto& c = settings[changeEveryRun ? r % std::size (settings) : 1];
            f.setCoefficients ({ c.keep, c.gain });
        }
        const int n = std::min (runs[r % runs.size()], length - done);
        const auto& source = into == Into::sameArrays ? y : x;
        const float* in[2] = { source[0].data() + done, source[1].data() + done };
        float* out[2] = { y[0].data() + done, y[1].data() + done };
        f.process (in, out, channels, n);
        done += n;
    }
    return y;
}

TEST (OnePoleRun, FollowsTheSerialFilterAcrossChangesOfCoefficients)
{
    const auto x = noise();
    const std::vector<int> runs { 509, 1, 3, 256, 700, 2, 5 };
    for (int channels : { 1, 2 })
    {
        pm::OnePoleRun f;
        const auto y = run (f, x, channels, runs, true);

        for (int k = 0; k < channels; ++k)
        {
            double state = 0.0;
            int done = 0;
            double worst = 0.0;
            for (size_t r = 0; done < length; ++r)
            {
                const auto& c = settings[r % std::size (settings)];
                const int n = std::min (runs[r % runs.size()], length - done);
                for (int i = done; i < done + n; ++i)
                {
                    state = (double) c.keep * state + (double) c.gain * (double) x[(size_t) k][(size_t) i];
                    worst = std::max (worst, std::abs ((double) y[(size_t) k][(size_t) i] - state) / std::max (1.0, (double) c.gain / (1.0 - c.keep)));
                }
                done += n;
            }
            // A few float roundings on each of the chains; a tap or state out of place errs by far more.
            EXPECT_LT (worst, 2e-6) << channels << " channels, channel " << k;
        }
    }
}

TEST (OnePoleRun, RunLengthsAndFilteringInPlaceNeverChangeTheOutput)
{
    const auto x = noise();
    const std::vector<int> cuts { 1, 2, 3, 4, 5, 333, 1024 };
    for (int channels : { 1, 2 })
    {
        pm::OnePoleRun whole, cut, inPlace;
        const auto a = run (whole, x, channels, { length }, false);
        const auto b = run (cut, x, channels, cuts, false);
        const auto c = run (inPlace, x, channels, cuts, false, Into::sameArrays);
        for (int k = 0; k < channels; ++k)
        {
            EXPECT_EQ (a[(size_t) k], b[(size_t) k]) << channels << " channels, channel " << k;
            EXPECT_EQ (a[(size_t) k], c[(size_t) k]) << channels << " channels in place, channel " << k;
        }
    }
}

TEST (OnePoleRun, AShapedInputIsTheShapeThenTheFilterAtEitherWidth)
{
    // A shape run by the filter on its input gives what the shape's values filtered alone give, bit
    // for bit, for every run length (the tails step alone) and in place, four lanes or eight.
    const auto x = noise();
    const auto cube = [] (auto v) { return v * v * v - v * 0.25f; };
    Signal shaped = x;
    for (auto& c : shaped)
        for (auto& v : c)
            v = cube (v);

    const std::vector<int> cuts { 1, 2, 3, 4, 5, 31, 33, 333, 1024 };
    for (const bool narrow : { false, true })
    {
        pm::lanes::forceNarrow (narrow);
        for (int channels : { 1, 2 })
        {
            pm::OnePoleRun plain, withShape;
            const auto expected = run (plain, shaped, channels, cuts, true);
            Signal y = x;
            int done = 0;
            for (size_t r = 0; done < length; ++r)
            {
                const auto& c = settings[r % std::size (settings)];
                withShape.setCoefficients ({ c.keep, c.gain });
                const int n = std::min (cuts[r % cuts.size()], length - done);
                float* io[2] = { y[0].data() + done, y[1].data() + done };
                withShape.process (io, io, channels, n, cube);
                done += n;
            }
            for (int k = 0; k < channels; ++k)
                EXPECT_EQ (expected[(size_t) k], y[(size_t) k]) << channels << " channels, channel " << k << (narrow ? ", four lanes" : "");
        }
    }
    pm::lanes::forceNarrow (false);
}

TEST (OnePoleRun, FourLanesAndEightGiveTheSameBits)
{
    if (! pm::lanes::wide())
        GTEST_SKIP() << "this machine runs four lanes only";
    const auto x = noise();
    const std::vector<int> cuts { 3, 509, 1, 64, 2000 };
    for (int channels : { 1, 2 })
    {
        pm::OnePoleRun wide, narrow;
        const auto a = run (wide, x, channels, cuts, true);
        pm::lanes::forceNarrow (true);
        const auto b = run (narrow, x, channels, cuts, true);
        pm::lanes::forceNarrow (false);
        for (int k = 0; k < channels; ++k)
            EXPECT_EQ (a[(size_t) k], b[(size_t) k]) << channels << " channels, channel " << k;
    }
}

TEST (OnePoleRun, ResetForgetsWhatCameBefore)
{
    const auto x = noise();
    pm::OnePoleRun shortPast, longPast;
    run (shortPast, x, 2, { 100 }, true);
    run (longPast, x, 2, { 3001 }, true);
    shortPast.reset();
    longPast.reset();
    EXPECT_EQ (run (shortPast, x, 2, { 77 }, false), run (longPast, x, 2, { 77 }, false));
}

} // namespace
