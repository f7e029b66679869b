/*
 * Holds the phaser effect against JUCE's own phaser, set directly to the values the effect should
 * derive from its three settings. One test compares the finished half mix, another rebuilds that
 * mix from the dry input and a fully wet render, and the last covers channel counts and block
 * lengths beyond the prepared ones. The reference phasers take their input in one long block,
 * while the effect mostly runs in short ones.
 */
#include "fx/PhaserFx.h"
#include "tests/fx/FxHarness.h"
#include "tests/fx/TestBuffers.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

namespace
{
using namespace pmtest;

struct Setting { float rateHz, depth, centreHz, feedback; };

/** JUCE's phaser set directly, the way the effect drives it. */
void configure (juce::dsp::Phaser<float>& phaser, double rate, int maxBlock, int channels, Setting s, float mix)
{
    phaser.setMix (mix);   // before prepare, so that the mix does not ramp from its default
    phaser.prepare ({ rate, (juce::uint32) maxBlock, (juce::uint32) channels });
    phaser.setRate (s.rateHz);
    phaser.setDepth (s.depth);
    phaser.setCentreFrequency (s.centreHz);
    phaser.setFeedback (s.feedback);
}

// The buffer is taken by value and processed in place, so the caller's input stays intact for the
// effect under test. The phaser keeps its state, so each comparison needs a fresh one.
juce::AudioBuffer<float> throughPhaser (juce::dsp::Phaser<float>& phaser, juce::AudioBuffer<float> b)
{
    juce::dsp::AudioBlock<float> block (b);
    phaser.process (juce::dsp::ProcessContextReplacing<float> (block));
    return b;
}

struct Case { float p0, p1, p2; Setting expected; };
const Case cases[] = {
    { 0.0f, 0.0f, 0.0f, { 0.1f, 0.5f, 400.0f, 0.2f } },
    { 1.0f, 1.0f, 1.0f, { 1.5f, 0.9f, 1500.0f, 0.7f } },
    { 0.25f, 0.5f, 0.75f, { 0.45f, 0.7f, 1077.9123f, 0.45f } },
    { 0.75f, 0.25f, 0.5f, { 1.15f, 0.6f, 400.0f * std::sqrt (3.75f), 0.325f } },
};

TEST (Phaser, SettingsMapToRateDepthCentreAndFeedbackAtHalfMix)
{
    for (const auto& c : cases)
        for (int channels : { 1, 2 })
        {
            juce::dsp::Phaser<float> reference;
            configure (reference, 44100.0, 16384, channels, c.expected, 0.5f);
            pm::PhaserFx fx;
            setUp (fx, 44100.0, c.p0, c.p1, c.p2, 512, channels);

            auto actual = noise (channels, 16384);
            // The reference must run first: the effect overwrites its input on the next line.
            const auto expected = throughPhaser (reference, actual);
            run (fx, actual, actual.getNumChannels());
            EXPECT_LT (maxAbsDifference (actual, expected), 1e-5f) << c.p0 << ", " << c.p1 << ", " << c.p2;
        }
}

TEST (Phaser, OutputIsHalfDryAndHalfFullyWet)
{
    for (const auto& c : cases)
    {
        juce::dsp::Phaser<float> fullyWet;
        // A mix of 1 gives the wet path alone, so averaging it with the input shows the effect's
        // balance without relying on JUCE's own half mix.
        configure (fullyWet, 48000.0, 8192, 2, c.expected, 1.0f);
        pm::PhaserFx fx;
        setUp (fx, 48000.0, c.p0, c.p1, c.p2, 512, 2);

        const auto dry = noise (2, 8192);
        const auto wet = throughPhaser (fullyWet, dry);
        auto actual = dry;
        run (fx, actual, actual.getNumChannels());

        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 8192; ++i)
                worst = juce::jmax (worst, std::abs (actual.getSample (ch, i) - 0.5f * (dry.getSample (ch, i) + wet.getSample (ch, i))));
        EXPECT_LT (worst, 1e-5f);
    }
}

TEST (Phaser, NeverWorksOnMoreChannelsThanPreparedAndAnyBlockLength)
{
    const Setting s = cases[2].expected;
    juce::dsp::Phaser<float> reference;
    configure (reference, 44100.0, 4096, 1, s, 0.5f);
    pm::PhaserFx fx;
    // These are the settings of cases[2], but prepared for a single channel and only 64 samples.
    setUp (fx, 44100.0, 0.25f, 0.5f, 0.75f, 64, 1);

    // Twice the prepared channels and far more than the prepared block at once: the effect works
    // through the whole block on the channel it has state for.
    auto b = noise (2, 3000);
    const auto untouched = b;
    juce::AudioBuffer<float> firstChannel (1, 3000);
    firstChannel.copyFrom (0, 0, b, 0, 0, 3000);
    const auto expected = throughPhaser (reference, firstChannel);
    fx.process (b.getArrayOfWritePointers(), 2, 3000);
    EXPECT_LT (maxAbsDifference (b.getReadPointer (0), expected.getReadPointer (0), 3000), 1e-6f);
    // The second channel must come back bit for bit, neither processed nor cleared.
    EXPECT_EQ (maxAbsDifference (b.getReadPointer (1), untouched.getReadPointer (1), 3000), 0.0f);

    // Neither prepared nor given settings: the call must return with the buffer as it was.
    pm::PhaserFx unprepared;
    auto x = noise (2, 600);
    const auto original = x;
    unprepared.process (x.getArrayOfWritePointers(), 2, 600);
    EXPECT_EQ (maxAbsDifference (x, original), 0.0f) << "nothing reaches an unprepared phaser";
}

} // namespace
