#include "fx/DelayFx.h"
#include "fx/TapeDelayFx.h"
#include "tests/fx/FxHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace pmtest;

const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

/** Sum of |y| over a channel outside the listed samples. */
float energyElsewhere (const juce::AudioBuffer<float>& b, int channel, std::initializer_list<int> taps)
{
    float sum = 0.0f;
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (std::find (taps.begin(), taps.end(), i) == taps.end())
            sum += std::abs (b.getSample (channel, i));
    return sum;
}

TEST (Delay, EchoesAtExactOffsetsWithFeedbackGains)
{
    struct Case { float p0, p1; double rate; int delay; float feedback; };
    const Case cases[] = {
        { 0.0f, 0.0f, 44100, 5292, 0.2f },     // 0.12 s
        { 1.0f, 1.0f, 44100, 22050, 0.55f },   // 0.5 s
        { 0.5f, 0.5f, 48000, 14880, 0.375f },  // 0.31 s
        { 1.0f, 0.0f, 8000, 4000, 0.2f },
        { 1.0f, 1.0f, 192000, 96000, 0.55f },
    };

    for (const auto& c : cases)
        for (int channels : { 1, 2 })
        {
            pm::DelayFx fx;
            setUp (fx, c.rate, c.p0, c.p1, 0.0f);
            auto b = impulse (channels, 3 * c.delay + 10);
            run (fx, b, channels);

            const auto what = ::testing::Message() << c.rate << " Hz, p0 " << c.p0 << ", " << channels << " ch";
            EXPECT_FLOAT_EQ (b.getSample (0, c.delay), 1.0f) << what;
            EXPECT_FLOAT_EQ (b.getSample (0, 2 * c.delay), c.feedback) << what;
            EXPECT_FLOAT_EQ (b.getSample (0, 3 * c.delay), c.feedback * c.feedback) << what;
            EXPECT_EQ (energyElsewhere (b, 0, { c.delay, 2 * c.delay, 3 * c.delay }), 0.0f) << what;
            if (channels == 2)
            {
                EXPECT_EQ (energyElsewhere (b, 1, {}), 0.0f) << what;
            }
        }
}

TEST (Delay, FractionalTimesInterpolateAcrossTheLineEnd)
{
    // 0.215 s is 9481.5 samples: the first tap is read between the line's last and first sample.
    {
        pm::DelayFx fx;
        setUp (fx, 44100, 0.25f, 0.0f, 0.0f);
        auto b = impulse (1, 20000);
        run (fx, b, 1);
        EXPECT_FLOAT_EQ (b.getSample (0, 9481), 0.5f);
        EXPECT_FLOAT_EQ (b.getSample (0, 9482), 0.5f);
        EXPECT_FLOAT_EQ (b.getSample (0, 18962), 0.25f * 0.2f);
        EXPECT_FLOAT_EQ (b.getSample (0, 18963), 0.5f * 0.2f);
        EXPECT_FLOAT_EQ (b.getSample (0, 18964), 0.25f * 0.2f);
        EXPECT_EQ (energyElsewhere (b, 0, { 9481, 9482, 18962, 18963, 18964 }), 0.0f);
    }

    // A time just above a whole number of samples makes the read position round up to the line's
    // length; the echo must still be the impulse, not a spike.
    {
        pm::DelayFx fx;
        setUp (fx, 44100, 1e-7f, 0.0f, 0.0f);
        auto b = impulse (1, 6000);
        run (fx, b, 1);
        EXPECT_FLOAT_EQ (b.getSample (0, 5292), 1.0f);
        EXPECT_NEAR (b.getSample (0, 5293), 0.0015f, 0.0005f);
        EXPECT_EQ (energyElsewhere (b, 0, { 5292, 5293 }), 0.0f);
    }
}

TEST (Delay, PingPongCrossesTheFeedbackOnlyInStereo)
{
    struct Case { float p2; int channels; bool crosses; };
    const Case cases[] = {
        { 0.5f, 2, false },
        { std::nextafter (0.5f, 1.0f), 2, true },
        { 1.0f, 2, true },
        { 1.0f, 1, false },
    };

    constexpr int d = 5292;
    const float fb = 0.2f;
    for (const auto& c : cases)
    {
        pm::DelayFx fx;
        setUp (fx, 44100, 0.0f, 0.0f, c.p2);
        auto b = impulse (2, 4 * d + 1);
        run (fx, b, c.channels);

        // Left input enters the left line; crossed feedback alternates it between the sides.
        const float left[] = { 1.0f, c.crosses ? 0.0f : fb, fb * fb };
        const float right[] = { 0.0f, c.crosses ? fb : 0.0f, 0.0f };
        for (int n = 0; n < 3; ++n)
        {
            EXPECT_FLOAT_EQ (b.getSample (0, (n + 1) * d), left[n]) << "p2 " << c.p2 << ", echo " << n + 1;
            if (c.channels == 2)
            {
                EXPECT_FLOAT_EQ (b.getSample (1, (n + 1) * d), right[n]) << "p2 " << c.p2 << ", echo " << n + 1;
            }
        }
        if (c.channels == 1)
        {
            EXPECT_EQ (energyElsewhere (b, 1, {}), 0.0f) << "mono leaves channel 1 alone";
        }
    }
}

TEST (Delay, TimesBeyondTheLineAreHeldAtItsEnds)
{
    // At 44.1 kHz the lines hold 88208 samples, so the longest readable time is 88206 samples.
    struct Case { float p0; double rate; int delay; };
    const Case cases[] = {
        { -1.0f, 44100, 1 },
        { -inf, 44100, 1 },
        { 10.0f, 44100, 88206 },
        { inf, 44100, 88206 },
        { 1e30f, 8000, 16006 },
        { nan, 44100, 13671 },   // NaN acts as the middle setting: 0.31 s
    };

    for (const auto& c : cases)
    {
        pm::DelayFx fx;
        setUp (fx, c.rate, c.p0, 0.0f, 0.0f);
        auto b = impulse (1, 2 * c.delay + 1);
        run (fx, b, 1);
        EXPECT_FLOAT_EQ (b.getSample (0, c.delay), 1.0f) << "p0 " << c.p0;
        EXPECT_FLOAT_EQ (b.getSample (0, 2 * c.delay), 0.2f) << "p0 " << c.p0;
        EXPECT_EQ (energyElsewhere (b, 0, { c.delay, 2 * c.delay }), 0.0f) << "p0 " << c.p0;
    }
}

/** The level a constant input of 1 settles at in the tape loop: y = 1 + fb · tanh(1.2 y). */
float tapeFixedPoint (float fb)
{
    float y = 1.0f;
    for (int i = 0; i < 200; ++i)
        y = 1.0f + fb * std::tanh (1.2f * y);
    return y;
}

TEST (TapeDelay, SaturationBoundsTheRepeats)
{
    // Without the saturation a gain of 0.65 would settle at 1 / 0.35 = 2.86.
    struct Case { float p1; float feedback; };
    const Case cases[] = { { 0.0f, 0.35f }, { 1.0f, 0.65f }, { 1e30f, 0.99f }, { inf, 0.99f } };

    for (const auto& c : cases)
    {
        pm::TapeDelayFx fx;
        setUp (fx, 44100, 1.0f, c.p1, 0.5f);
        auto b = makeBuffer (2, 5 * 44100, [] (int, int) { return 1.0f; });
        run (fx, b, 2);

        const float expected = tapeFixedPoint (c.feedback);
        float peak = 0.0f;
        for (int i = 0; i < b.getNumSamples(); ++i)
            peak = std::max (peak, std::abs (b.getSample (0, i)));
        EXPECT_NEAR (b.getSample (0, b.getNumSamples() - 1), expected, 1e-4f) << "p1 " << c.p1;
        EXPECT_NEAR (b.getSample (1, b.getNumSamples() - 1), expected, 1e-4f) << "p1 " << c.p1;
        EXPECT_LE (peak, expected + 1e-4f) << "p1 " << c.p1;
    }
}

/** Where the echo of sample 0 arrives under the wow: the first i with i − d(i) ≥ 0. */
double wowArrival (double base, double rate, double from)
{
    const double depth = 0.0015 * rate, increment = juce::MathConstants<double>::twoPi * 0.6 / rate;
    for (double i = std::floor (from); ; ++i)
        if (i - (base + depth * std::sin (i * increment)) >= from)
            return i;
}

TEST (TapeDelay, WowMovesTheEchoAndTheToneDarkensOnlyTheFeedback)
{
    // A small impulse keeps tanh linear (slope 1.2), so the second echo is the low-passed first
    // one times 1.2 · feedback: its area shows the loop gain, its decay the tone coefficient.
    struct Case { float p2; float tone; };
    const Case cases[] = { { 0.0f, 0.15f }, { 1.0f, 0.35f } };
    constexpr double rate = 44100;
    const float height = 0.001f, fb = 0.35f;
    const double base = 0.2 * rate;   // p0 = 0

    for (const auto& c : cases)
    {
        pm::TapeDelayFx fx;
        setUp (fx, rate, 0.0f, 0.0f, c.p2);
        auto b = impulse (1, 20000, height);
        run (fx, b, 1);
        const auto* y = b.getReadPointer (0);

        const int first = (int) wowArrival (base, rate, 0.0);
        EXPECT_GT (first, base + 0.5 * 0.0015 * rate) << "the wow delays the first echo at this phase";
        EXPECT_NEAR (y[first - 1] + y[first], height, 0.01f * height) << "first echo unfiltered";
        EXPECT_EQ (y[first - 2], 0.0f);
        EXPECT_EQ (y[first + 1], 0.0f);

        const int second = (int) wowArrival (base, rate, first - 1);
        float area = 0.0f;
        for (int i = second - 2; i < second + 400; ++i)
            area += y[i];
        EXPECT_NEAR (area, 1.2f * fb * height, 0.03f * 1.2f * fb * height);
        for (int i = second + 3; i < second + 12; ++i)
            EXPECT_NEAR (y[i + 1] / y[i], 1.0f - c.tone, 0.01f) << "tone " << c.tone << " at " << i;
    }
}

TEST (TapeDelay, TheWowKeepsItsPaceWhereverBlocksBeginAndWithoutChannels)
{
    // Past the wow's wrap (1/0.6 s) and through every binade of its phase; at 22.05 kHz its
    // stride is too long for the series, at 96 kHz short. A stretch without channels in the
    // middle must advance the wow exactly as much as one with them.
    for (double rate : { 22050.0, 48000.0, 96000.0 })
    {
        const int length = (int) (3.6 * rate), silentFrom = (int) (1.1 * rate), silentTo = silentFrom + 4000;
        const auto input = noise (2, length, 3);

        const auto render = [&] (int block) {
            pm::TapeDelayFx fx;
            setUp (fx, rate, 0.4f, 0.8f, 0.6f, 4096);
            auto b = input;
            int start = 0;
            inBlocks (b, block, [&] (float* const* channels, int, int n) {
                // Cut every block at the silent stretch's ends, so that it has no channels throughout.
                for (int from = start; from < start + n;)
                {
                    const int to = std::min (start + n, from < silentFrom ? silentFrom : (from < silentTo ? silentTo : start + n));
                    float* at[2] = { channels[0] + (from - start), channels[1] + (from - start) };
                    fx.process (at, from >= silentFrom && from < silentTo ? 0 : 2, to - from);
                    from = to;
                }
                start += n;
            });
            return b;
        };

        const auto reference = render (512);
        for (int block : { 1, 37, 333, 4096 })
        {
            const auto b = render (block);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ (b.getSample (c, i), reference.getSample (c, i)) << rate << " Hz, blocks of " << block << ", channel " << c << ", sample " << i;
        }
    }
}

TEST (TapeDelay, ATimeBeyondShortLinesReadsAsEachSampleAlone)
{
    // At a far too low rate the lines are shorter than a block, and a time beyond them (only a
    // setting far outside 0..1 gives one) is held at the longest the lines read: then a block's
    // later samples read what its earlier ones write, whatever the time asked for.
    struct Case { double rate; float p0; };
    for (const auto& c : { Case { 100.0, 10.0f }, Case { 100.0, 1e30f }, Case { 10.0, 1e30f } })
    {
        const auto input = noise (2, 3000, 5);
        const auto render = [&] (int block) {
            pm::TapeDelayFx fx;
            setUp (fx, c.rate, c.p0, 0.9f, 0.5f, 512);
            auto b = input;
            run (fx, b, 2, block);
            return b;
        };

        const auto bySample = render (1);
        const auto b = render (512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (b.getSample (ch, i), bySample.getSample (ch, i)) << c.rate << " Hz, p0 " << c.p0 << ", channel " << ch << ", sample " << i;
    }
}

TEST (TapeDelay, TheWowKeepsItsPaceWithoutChannels)
{
    // The stretch without channels begins within one of the wow's (which go 256 samples at a
    // time from the reset); an impulse right after it must echo where the wow's phase, counted
    // over every sample, puts it.
    constexpr int before = 1100, silent = 20000;
    for (double rate : { 22050.0, 44100.0, 96000.0 })
    {
        pm::TapeDelayFx fx;
        setUp (fx, rate, 0.0f, 0.0f, 0.5f);
        auto lead = makeBuffer (1, before, [] (int, int) { return 0.0f; });
        run (fx, lead, 1, 333);
        for (int done = 0; done < silent; done += 512)
            fx.process (lead.getArrayOfWritePointers(), 0, std::min (512, silent - done));

        const float height = 0.001f;
        auto b = impulse (1, (int) (0.3 * rate), height);
        run (fx, b, 1);
        const int first = (int) wowArrival (0.2 * rate, rate, before + silent) - (before + silent);
        EXPECT_NEAR (b.getSample (0, first - 1) + b.getSample (0, first), height, 0.01f * height) << rate << " Hz";
        EXPECT_EQ (b.getSample (0, first - 2), 0.0f) << rate << " Hz";
        EXPECT_EQ (b.getSample (0, first + 1), 0.0f) << rate << " Hz";
    }
}

TEST (Delay, MonoLeavesTheSecondLineAlone)
{
    pm::DelayFx used, fresh;
    for (auto* fx : { &used, &fresh })
        setUp (*fx, 44100, 0.0f, 1.0f, 0.0f);

    auto mono = makeBuffer (2, 3000, [] (int c, int i) { return c == 0 ? std::sin (0.01f * (float) i) : 7.0f; });
    run (used, mono, 1);
    for (int i = 0; i < mono.getNumSamples(); ++i)
        ASSERT_EQ (mono.getSample (1, i), 7.0f);

    auto x = makeBuffer (2, 12000, [] (int c, int i) { return std::sin (0.02f * (float) (i + c)); });
    juce::AudioBuffer<float> y (x);
    run (used, x, 2);
    run (fresh, y, 2);
    for (int i = 0; i < x.getNumSamples(); ++i)
        ASSERT_EQ (x.getSample (1, i), y.getSample (1, i)) << i;
}

} // namespace
