/*
 * Feeds a constant 1 through the tremolo and the ring modulator, so that each output is the
 * effect's own gain curve. The curves are then held against a sine worked out in double precision,
 * against the other channel, or against a second instance that ran without interruption. Both
 * effects carry a phase from block to block, so the tests also pin down what moves that phase on
 * and what sends it back to the start.
 */
#include "dsp/SineOfTurns.h"
#include "fx/RingModFx.h"
#include "fx/TremoloFx.h"
#include "tests/fx/FxHarness.h"
#include "tests/fx/TestBuffers.h"

#include <gtest/gtest.h>

namespace
{
using namespace pmtest;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

/** The gain an effect applies, read off a constant input of 1. */
juce::AudioBuffer<float> gains (pm::Fx& fx, int channels, int samples, int block = 512)
{
    // The effect works in place, so after the run the buffer of ones holds the gains themselves.
    auto b = constant (channels, samples, 1.0f);
    run (fx, b, b.getNumChannels(), block);
    return b;
}

TEST (Tremolo, GainSwingsBetweenUnityAndOneMinusDepthAtTheRate)
{
    struct Case { float p0, p1; double rate, rateHz, depth; };
    // Rate runs linearly from 2 to 8 Hz with the first setting and depth from 0.3 to 0.9 with the
    // second: 0.25 gives 2 + 6 × 0.25 = 3.5 Hz, and 0.75 gives 0.3 + 0.6 × 0.75 = 0.75.
    const Case cases[] = {
        { 0.0f, 0.0f, 44100.0, 2.0, 0.3 },
        { 1.0f, 1.0f, 44100.0, 8.0, 0.9 },
        { 0.25f, 0.75f, 8000.0, 3.5, 0.75 },
        { 0.5f, 0.5f, 192000.0, 5.0, 0.6 },
    };
    for (const auto& c : cases)
    {
        pm::TremoloFx fx;
        setUp (fx, c.rate, c.p0, c.p1, 0.0f, 512, 1);
        // One second holds two whole cycles even at the slowest rate, so the minimum checked below
        // is really reached.
        const int length = (int) c.rate;
        const auto g = gains (fx, 1, length);

        float worst = 0.0f;
        for (int i = 0; i < length; ++i)
        {
            // The sine is moved into 0 to 1, so the gain 1 − depth × e dips below unity but never
            // rises above it. At i = 0, e is 0.5, and a depth of 0.3 starts at 0.85.
            const double e = 0.5 * std::sin (twoPi * c.rateHz * i / c.rate) + 0.5;
            worst = juce::jmax (worst, (float) std::abs (g.getSample (0, i) - (1.0 - c.depth * e)));
        }
        // The single-precision phase drifts by a few thousandths of a cycle over a second.
        EXPECT_LT (worst, 5e-3f) << c.rateHz << " Hz";
        EXPECT_FLOAT_EQ (g.getSample (0, 0), (float) (1.0 - 0.5 * c.depth)) << "the sine starts at phase 0";
        // Phase drift shifts when the minimum comes but not how deep it is, so this bound can be
        // tighter than the one on the curve.
        EXPECT_NEAR (juce::FloatVectorOperations::findMinimum (g.getReadPointer (0), length), 1.0 - c.depth, 1e-4);
        EXPECT_LE (juce::FloatVectorOperations::findMaximum (g.getReadPointer (0), length), 1.0f);
    }
}

TEST (Tremolo, StereoMovesTheChannelsInOppositePhaseAndMonoIgnoresIt)
{
    const auto stereoGains = [] (float p2, int channels)
    {
        pm::TremoloFx fx;
        setUp (fx, 44100.0, 0.3f, 0.4f, p2, 512, channels);
        return gains (fx, channels, 44100);
    };
    // A second setting of 0.4 gives a depth of 0.54, so opposite gains must sum to 1.46.
    const float depth = 0.3f + (0.9f - 0.3f) * 0.4f;

    // The smallest step past 0.5 that matters here: stereo is a switch that turns on strictly
    // above the middle.
    const auto apart = stereoGains (0.50001f, 2);
    float worstSum = 0.0f, widest = 0.0f;
    for (int i = 0; i < apart.getNumSamples(); ++i)
    {
        const float l = apart.getSample (0, i), r = apart.getSample (1, i);
        worstSum = juce::jmax (worstSum, std::abs (l + r - (2.0f - depth)));
        // The gap between the channels is depth × |sine|, so its widest point is the depth itself.
        widest = juce::jmax (widest, std::abs (l - r));
    }
    EXPECT_LT (worstSum, 1e-6f) << "opposite gains sum to 2 - depth";
    EXPECT_NEAR (widest, depth, 1e-4f);

    const auto together = stereoGains (0.5f, 2);
    EXPECT_EQ (maxAbsDifference (together.getReadPointer (1), together.getReadPointer (0), 44100), 0.0f)
        << "0.5 itself keeps the channels in phase";

    const auto mono = stereoGains (1.0f, 1);
    EXPECT_EQ (maxAbsDifference (mono, together), 0.0f)
        << "one channel moves as if stereo were off";
}

TEST (Tremolo, PhaseRunsOnThroughSettingsAndEmptyBlocksUntilReset)
{
    const float p[3] = { 0.6f, 0.8f, 0.9f };
    pm::TremoloFx reference, fx;
    setUp (reference, 48000.0, p[0], p[1], p[2], 512, 2);
    setUp (fx, 48000.0, p[0], p[1], p[2], 512, 2);
    const auto whole = gains (reference, 2, 3000);

    auto first = gains (fx, 2, 1000);
    // Setting the same values again must leave the phase alone; a restart here would show in the
    // third stretch.
    fx.setParams (p);
    // With no channels the pointer may be null, yet 1000 samples of time pass, so the next block
    // begins at sample 2000 of the reference.
    fx.process (nullptr, 0, 1000);
    auto third = gains (fx, 2, 1000);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (first.getSample (c, 999), whole.getSample (c, 999));
        EXPECT_EQ (third.getSample (c, 0), whole.getSample (c, 2000)) << "a block with no channels still advances";
        EXPECT_EQ (third.getSample (c, 999), whole.getSample (c, 2999));
    }

    fx.reset();
    const auto restarted = gains (fx, 2, 10);
    EXPECT_EQ (maxAbsDifference (restarted, whole), 0.0f) << "reset starts the sweep again";
}

TEST (RingModulator, CarrierFollowsTheFirstSettingOnly)
{
    struct Case { float p0, p1, p2; double rate, carrierHz; };
    // The carrier is 40 × 15^p0 Hz: 40 at 0, 600 at 1 and about 155 at 0.5. The last two cases
    // swap the other two settings and expect the same carrier, which shows that neither has a say
    // in it.
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f, 44100.0, 40.0 },
        { 1.0f, 1.0f, 1.0f, 44100.0, 600.0 },
        { 0.5f, 0.9f, 0.1f, 48000.0, 40.0 * std::sqrt (15.0) },
        { 0.5f, 0.1f, 0.9f, 8000.0, 40.0 * std::sqrt (15.0) },
    };
    for (const auto& c : cases)
    {
        pm::RingModFx fx;
        setUp (fx, c.rate, c.p0, c.p1, c.p2, 512, 2);
        const auto carrier = gains (fx, 2, 4096);

        float worst = 0.0f;
        for (int i = 0; i < 4096; ++i)
            worst = juce::jmax (worst, (float) std::abs (carrier.getSample (0, i) - std::sin (twoPi * c.carrierHz * i / c.rate)));
        EXPECT_LT (worst, 1e-3f) << c.carrierHz << " Hz";
        EXPECT_EQ (maxAbsDifference (carrier.getReadPointer (1), carrier.getReadPointer (0), 4096), 0.0f)
            << "both channels share the carrier";
    }
}

TEST (RingModulator, EachResetStartsTheCarrierAtZero)
{
    pm::RingModFx fx;
    setUp (fx, 44100.0, 0.7f, 0.5f, 0.5f, 512, 1);
    // At about 266 Hz, 777 samples end some 4.69 cycles in, well away from a phase of 0, so the
    // zero after reset cannot be chance.
    gains (fx, 1, 777);
    fx.reset();
    const auto carrier = gains (fx, 1, 2);
    EXPECT_EQ (carrier.getSample (0, 0), 0.0f);
    EXPECT_GT (carrier.getSample (0, 1), 0.0f);
}

TEST (RingModulator, APhaseOfExactlyOneWaitsForTheNextAdvanceToWrap)
{
    // 40 Hz at 100 Hz steps by 0.4 (as a float): the fifth step lands on a phase of exactly 1,
    // which is kept, so the next phase is (1 + 0.4) − 1, which rounds otherwise than 0.4 would,
    // had the phase wrapped to 0.
    pm::RingModFx fx;
    // Samples 0 to 6 take the phases 0, 0.4, 0.8, 0.2, 0.6, 1 and (1 + 0.4) − 1. Sample 5 is zero
    // for a phase of 1 as for 0, so only sample 6 tells the two apart.
    setUp (fx, 100.0, 0.0f, 0.0f, 0.0f, 512, 1);
    const auto carrier = gains (fx, 1, 8);
    const float step = 40.0f / 100.0f;
    const float kept = (1.0f + step) - 1.0f;
    // If both roundings agreed, the last two expectations would contradict each other, so the
    // premise is checked first.
    ASSERT_NE (kept, step);
    EXPECT_EQ (carrier.getSample (0, 5), 0.0f);
    EXPECT_EQ (carrier.getSample (0, 6), pm::sineOfTurns (kept));
    EXPECT_NE (carrier.getSample (0, 6), pm::sineOfTurns (step));
}

} // namespace
