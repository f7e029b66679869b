#include "fx/CompFx.h"
#include "fx/EqFx.h"
#include "tests/fx/TestBuffers.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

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
