/*
 * Pins the distortion and the bitcrusher to worked numbers: the drive curves with their level
 * compensation and tone filter, then the rounding steps and the sample hold. Inputs are chosen so
 * that one stage shows at a time, such as a constant that lets the filter settle or a ramp that
 * rounding leaves unchanged. Several tests split a signal over process calls, some without
 * channels or samples, because filter memory and the hold counter must carry on from one call to
 * the next.
 */
#include "fx/CrushFx.h"
#include "fx/DistFx.h"
#include "tests/fx/FxHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace pmtest;

/** The output an effect settles to for a constant input, after the tone filter has converged. */
float settled (pm::Fx& fx, float input)
{
    // The filter's remaining error shrinks by a constant factor per sample. At 44.1 kHz and 6000
    // Hz that factor is about 0.425, so nothing measurable is left by sample 399.
    auto b = makeBuffer (2, 400, [input] (int, int) { return input; });
    run (fx, b, 2);
    return b.getSample (0, 399);
}

TEST (Distortion, DriveCurveAndLevelCompensationFollowTheSettings)
{
    // Reference values of the curves at the drive ends: 12 dB (3.981), 21 dB and 30 dB (31.62).
    struct Case { float p0, p1, input, expected; const char* what; };
    // Each expected value is 0.3 · f(drive · input) / f(0.3 · drive), which is why an input of 0.3
    // comes out as 0.3 on every curve. For the soft curve at 12 dB and input 0.05 that is 0.3 ·
    // tanh(0.199) / tanh(1.194) = 0.0708. The pairs around 0.4 and 0.7 fix the side on which each
    // curve limit falls.
    const Case cases[] = {
        { 0.0f, 0.0f,     0.3f, 0.3f,       "0.3 keeps its level: soft" },
        { 0.5f, 0.5f,     0.3f, 0.3f,       "0.3 keeps its level: hard" },
        { 1.0f, 0.9f,     0.3f, 0.3f,       "0.3 keeps its level: asymmetric" },
        { 0.5f, 0.9f,    -0.3f, -0.2155945f, "the negative half bends more gently" },
        { 0.0f, 0.0f,    10.0f, 0.3606141f, "soft ceiling 1 / tanh (0.3 · 3.981) · 0.3" },
        { 0.0f, 0.3999f, -10.0f, -0.3606141f, "still soft just below 0.4" },
        { 0.0f, 0.4f,    10.0f, 0.3f,       "0.4 is the hard clip: its scale is 0.3" },
        { 0.0f, 0.6999f, -10.0f, -0.3f,      "still hard just below 0.7" },
        { 0.0f, 0.7f,    10.0f, 0.4303601f, "0.7 is the asymmetric curve" },
        { 0.0f, 1.0f,   -10.0f, -0.3442881f, "asymmetric: the negative rail is 0.8 of the positive" },
        { 0.0f, 0.0f,    0.05f, 0.0708483f, "12 dB of drive on the soft curve" },
        { 0.5f, 0.0f,    0.05f, 0.1529820f, "21 dB" },
        { 1.0f, 0.0f,    0.05f, 0.2756339f, "30 dB" },
        { 0.0f, 0.5f,    0.05f, 0.0597161f, "hard clip below the rail is linear gain" },
    };

    for (const auto& c : cases)
    {
        // A new effect per case keeps the filter memory of the last input out of the next result.
        pm::DistFx fx;
        setUp (fx, 44100, c.p0, c.p1, 0.5f);
        EXPECT_NEAR (settled (fx, c.input), c.expected, 2e-6f) << c.what;
    }
}

TEST (Distortion, ToneIsAOnePoleWhoseCutoffStaysWithTheRateItWasSetFor)
{
    // 0.3 leaves the curve as 0.3 and silence as silence, so an impulse of 0.3 shows the filter:
    // the output is 0.3 · c, then 0.3 · c · (1 − c).
    struct Case { double setRate, runRate; float p2; double coeff; const char* what; };
    // The coefficient is 1 − exp(−2π · cutoff / rate): 4000 Hz at 44.1 kHz gives 1 − exp(−0.570) =
    // 0.4344. The cutoff runs geometrically from 4000 to 9000 Hz, so the middle setting is 6000
    // Hz, not 6500.
    const Case cases[] = {
        { 44100, 44100, 0.0f, 0.4344199, "4000 Hz" },
        { 44100, 44100, 1.0f, 0.7225967, "9000 Hz" },
        { 8000, 8000, 0.5f, 0.9910167, "6000 Hz at 8 kHz" },
        { 192000, 192000, 1.0f, 0.2551142, "9000 Hz at 192 kHz" },
        { 44100, 96000, 0.0f, 0.4344199, "a new rate without new settings keeps the old cut-off" },
    };

    for (const auto& c : cases)
        for (float p1 : { 0.0f, 0.5f, 0.9f })
        {
            pm::DistFx fx;
            setUp (fx, c.setRate, 0.3f, p1, c.p2);
            // Preparing again without setParams must leave the coefficient alone. Only the last
            // row changes the rate here, and it still expects the 44.1 kHz value.
            fx.prepare (c.runRate, 512, 2);
            fx.reset();
            auto b = impulse (2, 4, 0.3f);
            run (fx, b, 2);
            EXPECT_NEAR (b.getSample (0, 0), 0.3 * c.coeff, 1e-6) << c.what << ", p1 " << p1;
            EXPECT_NEAR (b.getSample (0, 1), 0.3 * c.coeff * (1.0 - c.coeff), 1e-6) << c.what << ", p1 " << p1;
        }
}

TEST (Distortion, EmptyCallsKeepTheFilterMemory)
{
    pm::DistFx fx, reference;
    setUp (fx, 44100, 0.2f, 0.2f, 0.2f);
    setUp (reference, 44100, 0.2f, 0.2f, 0.2f);
    // The step down falls at sample 32, just where the calls are split. From there on the output
    // is only the filter's decaying tail, so memory lost in the empty calls would show at once.
    auto a = makeBuffer (2, 64, [] (int, int i) { return i < 32 ? 0.5f : 0.0f; });
    auto b = a;

    fx.process (a.getArrayOfWritePointers(), 2, 32);
    fx.process (a.getArrayOfWritePointers(), 0, 32);
    fx.process (a.getArrayOfWritePointers(), 2, 0);
    float* rest[2] = { a.getWritePointer (0, 32), a.getWritePointer (1, 32) };
    fx.process (rest, 2, 32);
    reference.process (b.getArrayOfWritePointers(), 2, 64);

    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << "sample " << i;
}

/** A ramp whose every sample quantises to a different value at any scale of 8 or more. */
juce::AudioBuffer<float> ramp (int samples)
{
    // Multiples of 0.25 are whole steps at scales 8, 64 and 512, so rounding returns them
    // unchanged and a held sample tells exactly which index it was taken from. The ramp runs well
    // past 1, up to 24.75 at 100 samples, so the hold test also needs the crusher not to clip.
    return makeBuffer (2, samples, [] (int c, int i) { return (c == 0 ? 0.25f : -0.25f) * (float) i; });
}

TEST (Bitcrusher, RoundsToTheBitDepthHalvesAwayFromZero)
{
    struct Case { float p0, input, expected; };
    // The scale is 2^(bits − 1), and the input is multiplied, rounded and divided: at 4 bits 0.3 ·
    // 8 = 2.4 gives 2 / 8 = 0.25. The inputs 0.0625, 0.0078125 and 0.0009765625 are exact half
    // steps at 4, 7 and 10 bits and must round outwards.
    const Case cases[] = {
        { 0.0f, 0.0625f, 0.125f }, { 0.0f, -0.0625f, -0.125f }, { 0.0f, 0.06f, 0.0f }, { 0.0f, 0.3f, 0.25f },
        { 0.0f, -0.99f, -1.0f },                                    // 4 bits: steps of 1 / 8
        { 0.5f, 0.1f, 0.09375f }, { 0.5f, 0.0078125f, 0.015625f },  // 7 bits: steps of 1 / 64
        { 1.0f, 0.001f, 1.0f / 512.0f }, { 1.0f, 0.0009765625f, 1.0f / 512.0f }, { 1.0f, 0.0009f, 0.0f },
    };

    for (const auto& c : cases)
    {
        pm::CrushFx fx;
        setUp (fx, 44100, c.p0, 0.0f, 0.5f);
        auto b = makeBuffer (2, 3, [&c] (int ch, int) { return ch == 0 ? c.input : -c.input; });
        run (fx, b, 2);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (b.getSample (0, i), c.expected) << "p0 " << c.p0 << ", input " << c.input;
            // Where the expected value is 0, a result of either zero sign passes, since −0 equals
            // 0.
            EXPECT_EQ (b.getSample (1, i), -c.expected) << "p0 " << c.p0 << ", input " << -c.input;
        }
    }
}

TEST (Bitcrusher, HoldsEachValueForItsLengthAcrossBlocks)
{
    struct Case { float p1; int length; };
    // The length is 1 + 9 · p1 cut down to a whole number: 0.111 gives 1.999 and so 1, 0.112 gives
    // 2.008 and so 2. A setting below the range is held at length 1.
    const Case cases[] = { { 0.0f, 1 }, { 0.111f, 1 }, { 0.112f, 2 }, { 0.5f, 5 }, { 0.99999988f, 9 }, { 1.0f, 10 }, { -3.0f, 1 } };

    for (const auto& c : cases)
        for (int block : { 512, 1, 4, 7 })
        {
            pm::CrushFx fx;
            setUp (fx, 44100, 1.0f, c.p1, 0.5f);
            auto b = ramp (100);
            run (fx, b, 2, block);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 100; ++i)
                    ASSERT_EQ (b.getSample (ch, i), (ch == 0 ? 0.25f : -0.25f) * (float) (i - i % c.length))
                        << "p1 " << c.p1 << ", blocks of " << block << ", channel " << ch << ", sample " << i;
        }
}

TEST (Bitcrusher, ShorterHoldWrapsTheRunningCounterAndTimeRunsWithoutChannels)
{
    pm::CrushFx fx;
    setUp (fx, 44100, 1.0f, 1.0f, 0.5f);   // holds of 10
    auto b = ramp (20);
    fx.process (b.getArrayOfWritePointers(), 2, 6);   // the counter stands at 6

    const float shorter[3] = { 1.0f, 0.25f, 0.5f };   // holds of 3
    fx.setParams (shorter);
    float* rest[2] = { b.getWritePointer (0, 6), b.getWritePointer (1, 6) };
    fx.process (rest, 2, 14);

    // Sample 6 still belongs to the old hold, on which the counter wraps; 7 starts a new one.
    const int holdStart[] = { 0, 0, 0, 0, 0, 0, 0, 7, 7, 7, 10, 10, 10, 13, 13, 13, 16, 16, 16, 19 };
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (b.getSample (0, i), 0.25f * (float) holdStart[i]) << "sample " << i;

    // Four samples without channels move the shared counter on, so sample 5 of the ramp starts
    // a new hold of 5 on both channels.
    pm::CrushFx silent;
    setUp (silent, 44100, 1.0f, 0.5f, 0.5f);
    auto c = ramp (10);
    float* none[2] = { nullptr, nullptr };
    // One mono sample and four without channels bring the counter through a full hold of 5. If the
    // silent stretch were not counted, the tail would begin inside the old hold, and channel 1 has
    // captured nothing from this ramp.
    silent.process (c.getArrayOfWritePointers(), 1, 1);
    // With a channel count of 0 the null entries must not be read.
    silent.process (none, 0, 4);
    float* tail[2] = { c.getWritePointer (0, 5), c.getWritePointer (1, 5) };
    silent.process (tail, 2, 5);
    for (int i = 5; i < 10; ++i)
    {
        EXPECT_EQ (c.getSample (0, i), 1.25f) << "sample " << i;
        EXPECT_EQ (c.getSample (1, i), -1.25f) << "sample " << i;
    }
}

} // namespace
