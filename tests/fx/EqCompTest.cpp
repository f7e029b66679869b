#include "dsp/PreciseMaths.h"
#include "fx/CompFx.h"
#include "fx/EqFx.h"
#include "tests/fx/TestBuffers.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cstdio>

namespace
{
using namespace pmtest;

/** Steady-state gain in dB of an effect for a sine at `frequency`. */
double sineGainDb (pm::Fx& fx, double frequency, double rate, float amplitude = 0.1f)
{
    const int length = (int) rate;   // one second: the second half is measured
    juce::AudioBuffer<float> b (2, length);
    fillSine (b, frequency, rate, amplitude);
    const double in = rms (b, 0, length / 2, length / 2);
    inBlocks (b, 512, [&] (float* const* ch, int nc, int n) { fx.process (ch, nc, n); });
    return toDb (rms (b, 0, length / 2, length / 2) / in);
}

TEST (Eq, GainsAndFrequenciesFollowTheSettings)
{
    struct Case { float p0, p1, p2; double rate, probe, expectedDb, tolerance; const char* what; };
    const Case cases[] = {
        { 0.5f, 0.5f, 1.0f, 44100, 250.0 * std::sqrt (20.0), 9.0, 0.05, "peak +9 dB at its centre" },
        { 0.5f, 0.5f, 0.0f, 44100, 250.0 * std::sqrt (20.0), -9.0, 0.05, "peak -9 dB" },
        { 0.5f, 0.5f, 0.5f, 44100, 250.0 * std::sqrt (20.0), 3.0, 0.05, "p2 = 0.5 boosts 3 dB" },
        { 0.33f, 0.0f, 0.25f, 48000, 250.0, -6.0, 0.05, "0.33 is already the peak" },
        { 0.5f, 1.0f, 0.75f, 48000, 5000.0, 6.0, 0.05, "peak reaches 5 kHz" },
        { 0.5f, 0.5f, 1.0f, 44100, 20.0, 0.0, 0.1, "peak leaves far bands" },
        { 0.1f, 0.0f, 1.0f, 44100, 8.0, 9.0, 0.3, "low shelf boosts the lows" },
        { 0.3299f, 0.0f, 1.0f, 44100, 8000.0, 0.0, 0.1, "just below 0.33 is still the low shelf" },
        { 0.66f, 0.0f, 0.0f, 44100, 16000.0, -9.0, 0.4, "0.66 is the high shelf" },
        { 0.9f, 0.0f, 0.0f, 44100, 60.0, 0.0, 0.1, "high shelf leaves the lows" },
        { 0.9f, 1.0f, 1.0f, 192000, 70000.0, 9.0, 0.3, "high shelf at 10 kHz even at 192 kHz" },
    };

    for (const auto& c : cases)
    {
        pm::EqFx eq;
        eq.prepare (c.rate, 512, 2);
        eq.reset();
        const float p[3] = { c.p0, c.p1, c.p2 };
        eq.setParams (p);
        EXPECT_NEAR (sineGainDb (eq, c.probe, c.rate), c.expectedDb, c.tolerance) << c.what;
    }
}

TEST (Eq, FlatUntilConfiguredAndMonoUsesTheFirstFilterOnly)
{
    pm::EqFx eq;
    eq.prepare (44100, 512, 2);
    eq.reset();
    juce::AudioBuffer<float> b (2, 512);
    fillSine (b, 1000.0, 44100.0, 0.5f);
    const juce::AudioBuffer<float> original (b);
    eq.process (b.getArrayOfWritePointers(), 2, 512);
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR (b.getSample (1, i), original.getSample (1, i), 1e-6f);

    // A mono block must leave the second filter's history alone: afterwards the second channel
    // behaves exactly like a filter that never saw the mono audio.
    const float p[3] = { 0.5f, 0.5f, 1.0f };
    pm::EqFx a, fresh;
    for (auto* fx : { &a, &fresh })
    {
        fx->prepare (44100, 512, 2);
        fx->reset();
        fx->setParams (p);
    }
    juce::AudioBuffer<float> mono (1, 256);
    fillSine (mono, 300.0, 44100.0, 0.5f);
    a.process (mono.getArrayOfWritePointers(), 1, 256);

    juce::AudioBuffer<float> x (2, 256), y (2, 256);
    fillSine (x, 700.0, 44100.0, 0.5f);
    y.makeCopyOf (x);
    a.process (x.getArrayOfWritePointers(), 2, 256);
    fresh.process (y.getArrayOfWritePointers(), 2, 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (x.getSample (1, i), y.getSample (1, i));
}

TEST (Compressor, MakeupAndStaticCurve)
{
    struct Case { float p0, p1; float levelDb; double expectedDb; const char* what; };
    const Case cases[] = {
        { 0.0f, 0.0f, -60.0f, -60.0 + 7.5, "T -30, R 2: below threshold only the 7.5 dB makeup" },
        { 1.0f, 1.0f, -40.0f, -40.0 + 5.0, "T -12, R 6: 5 dB makeup" },
        { 0.0f, 0.0f, -6.0f, -30.0 + 24.0 / 2.0 + 7.5, "T -30, R 2 halves the excess" },
        { 0.0f, 1.0f, -6.0f, -30.0 + 24.0 / 6.0 + 12.5, "T -30, R 6: 12.5 dB makeup" },
    };
    for (const auto& c : cases)
    {
        pm::CompFx comp;
        comp.prepare (48000, 512, 2);
        comp.reset();
        const float p[3] = { c.p0, c.p1, 0.0f };
        comp.setParams (p);

        // A constant level settles the peak envelope exactly, which shows the static curve.
        const float level = juce::Decibels::decibelsToGain (c.levelDb);
        juce::AudioBuffer<float> b (2, 48000);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch), level, b.getNumSamples());
        inBlocks (b, 512, [&] (float* const* chans, int nc, int n) { comp.process (chans, nc, n); });
        EXPECT_NEAR (toDb (b.getSample (1, 47999)), c.expectedDb, 0.01) << c.what;
    }
}

TEST (Compressor, TheDescribedMakeupIsTheOneApplied)
{
    // Settings where the make-up in double precision rounds to another gain (the first: a pulled
    // chain's compressor) or to another tenth of a decibel (the second) than in single precision.
    const float settings[][3] = { { 0.643100739f, 0.350918919f, 0.0636281967f }, { 0.0874786749f, 0.444316715f, 0.5f } };
    for (const auto& p : settings)
    {
        double describedDb = 0.0;
        for (const auto& s : pm::CompFx::describe (p))
            if (juce::String (s.name) == "makeup")
                describedDb = s.value;
        const float gain = pm::precise::decibelsToGain ((float) describedDb);

        // Far below the threshold the compressor leaves the level alone: only the make-up acts.
        pm::CompFx comp;
        comp.prepare (48000, 512, 1);
        comp.reset();
        comp.setParams (p);
        constexpr float quiet = 0.001f;
        juce::AudioBuffer<float> b (1, 64);
        juce::FloatVectorOperations::fill (b.getWritePointer (0), quiet, 64);
        comp.process (b.getArrayOfWritePointers(), 1, 64);
        EXPECT_EQ (b.getSample (0, 63), quiet * gain) << p[0] << " " << p[1] << ": described " << describedDb << " dB";
    }
}

TEST (Compressor, FollowsJucesCompressorButForTheRoundingOfItsPowers)
{
    // The same envelope and gain computer as juce::dsp::Compressor, with powers and exponentials
    // that give the same bits on every CPU: within a few float steps of JUCE's on every sample,
    // where a wrong coefficient or order would be far off.
    const float settings[][3] = { { 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 1.0f }, { 0.3f, 0.6f, 0.9f }, { 0.643100739f, 0.350918919f, 0.0636281967f } };
    for (const auto& p : settings)
    {
        pm::CompFx ours;
        ours.prepare (48000, 512, 2);
        ours.reset();
        ours.setParams (p);

        juce::dsp::Compressor<float> juces;
        juces.prepare ({ 48000.0, 512, 2 });
        juces.setThreshold (-30.0f + 18.0f * p[0]);
        juces.setRatio (2.0f + 4.0f * p[1]);
        juces.setAttack (2.0f + 28.0f * p[2]);
        juces.setRelease (60.0f + 190.0f * p[2]);
        const float makeup = juce::Decibels::decibelsToGain (-0.5f * (-30.0f + 18.0f * p[0]) * (1.0f - 1.0f / (2.0f + 4.0f * p[1])));

        auto a = pmtest::noise (2, 48000, 0.9f, 3), b = a;
        inBlocks (a, 512, [&] (float* const* chans, int nc, int n) { ours.process (chans, nc, n); });
        inBlocks (b, 512, [&] (float* const* chans, int nc, int n) {
            juce::dsp::AudioBlock<float> block (chans, (size_t) nc, (size_t) n);
            juces.process (juce::dsp::ProcessContextReplacing<float> (block));
            block.multiplyBy (makeup);
        });
        EXPECT_LE (pmtest::maxAbsDifference (a, b), 2e-7f) << p[0] << " " << p[1] << " " << p[2];
        std::printf ("[ compressor ] %g %g %g: %.3g from JUCE's\n", p[0], p[1], p[2], maxAbsDifference (a, b));
    }
}

TEST (Compressor, SilenceStaysSilentAtTheLowestThreshold)
{
    // A document's threshold setting far below the range ends at −200 dB, a gain of 1e-10: the
    // envelope of silence (0) lies below it, and its inverse stays finite (JUCE floors −200 dB to
    // a gain of 0, whose inverse made 0 · ∞ = NaN of silence).
    pm::CompFx comp;
    comp.prepare (48000, 512, 2);
    comp.reset();
    const float p[3] = { -1e30f, 0.5f, 0.5f };
    comp.setParams (p);
    juce::AudioBuffer<float> b (2, 512);
    b.clear();
    comp.process (b.getArrayOfWritePointers(), 2, 512);
    EXPECT_EQ (b.getMagnitude (0, 512), 0.0f);
    EXPECT_TRUE (allFinite (b));
}

} // namespace
