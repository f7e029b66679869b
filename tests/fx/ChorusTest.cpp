#include "fx/ChorusFx.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

namespace
{
using namespace pmtest;

constexpr bool chorusMode = false, flangerMode = true;

/** A chorus or flanger, prepared, reset and set up as the slot does it. */
std::unique_ptr<pm::ChorusFx> makeChorus (bool mode, float p0, float p1, float p2, double rate = 44100.0, int block = 512)
{
    auto fx = std::make_unique<pm::ChorusFx> (mode);
    fx->prepare (rate, block, 2);
    fx->reset();
    const float p[3] = { p0, p1, p2 };
    fx->setParams (p);
    return fx;
}

/** A stereo test signal whose channels differ, so a channel mix-up shows. */
juce::AudioBuffer<float> testSignal (int length, double rate)
{
    juce::AudioBuffer<float> b (2, length);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        b.setSample (0, i, (float) (0.4 * std::sin (juce::MathConstants<double>::twoPi * 330.0 * t) + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 1770.0 * t)));
        b.setSample (1, i, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 910.0 * t)));
    }
    return b;
}

float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channels)
{
    float worst = 0.0f;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return worst;
}

TEST (Chorus, SettingsMapOntoTheJuceChorus)
{
    struct Case { bool mode; float p0, p1, p2; float rateHz, depth, centreMs, feedback; const char* what; };
    const Case cases[] = {
        { chorusMode, 0.0f, 0.0f, 0.0f, 0.3f, 0.2f, 7.0f, 0.0f, "chorus at its lower ends" },
        { chorusMode, 1.0f, 1.0f, 1.0f, 2.0f, 0.6f, 15.0f, 0.3f, "chorus at its upper ends" },
        { chorusMode, 1.0f, 0.0f, 0.5f, 2.0f, 0.2f, 11.0f, 0.15f, "chorus with every setting apart" },
        { chorusMode, 0.5f, 0.25f, 0.0f, 1.15f, 0.3f, 7.0f, 0.0f, "chorus in between" },
        { flangerMode, 0.0f, 0.0f, 0.0f, 0.1f, 0.3f, 1.5f, 0.5f, "flanger at its lower ends" },
        { flangerMode, 1.0f, 1.0f, 1.0f, 0.5f, 0.7f, 3.0f, 0.8f, "flanger at its upper ends, strongest resonance" },
        { flangerMode, 0.0f, 1.0f, 0.5f, 0.1f, 0.7f, 2.25f, 0.65f, "flanger with every setting apart" },
    };

    const double rate = 44100.0;
    const int length = 2 * 44100;   // long enough for the LFO rate to show
    for (const auto& c : cases)
    {
        auto fx = makeChorus (c.mode, c.p0, c.p1, c.p2);

        juce::dsp::Chorus<float> reference;
        reference.prepare ({ rate, 512, 2 });
        reference.setRate (c.rateHz);
        reference.setDepth (c.depth);
        reference.setCentreDelay (c.centreMs);
        reference.setFeedback (c.feedback);
        reference.setMix (0.5f);

        auto actual = testSignal (length, rate);
        auto expected = testSignal (length, rate);
        inBlocks (actual, 512, [&] (float* const* ch, int nc, int n) { fx->process (ch, nc, n); });
        inBlocks (expected, 512, [&] (float* const* ch, int nc, int n)
        {
            juce::dsp::AudioBlock<float> block (ch, (size_t) nc, (size_t) n);
            reference.process (juce::dsp::ProcessContextReplacing<float> (block));
        });
        EXPECT_LT (maxDifference (actual, expected, 2), 1e-5f) << c.what;
    }
}

/** The impulse response: the dry half at once, then the delayed wet half and its feedback echoes. */
TEST (Chorus, HalfDryThenDelayedEchoesScaledByTheFeedback)
{
    struct Case { bool mode; float p2; float centreMs, feedback; };
    const Case cases[] = {
        { chorusMode, 0.0f, 7.0f, 0.0f },
        { chorusMode, 1.0f, 15.0f, 0.3f },
        { flangerMode, 0.0f, 1.5f, 0.5f },
        { flangerMode, 1.0f, 3.0f, 0.8f },
    };

    const double rate = 48000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.mode ? "flanger" : "chorus") << " p2 " << c.p2);
        auto fx = makeChorus (c.mode, 0.0f, 0.0f, c.p2, rate);

        // Silence first, so that the depth and feedback ramps have settled (50 ms each).
        const int start = 4800;
        juce::AudioBuffer<float> b (2, start + 4800);
        b.clear();
        for (int ch = 0; ch < 2; ++ch)
            b.setSample (ch, start, 1.0f);
        inBlocks (b, 512, [&] (float* const* ch, int nc, int n) { fx->process (ch, nc, n); });
        const float* out = b.getReadPointer (1);

        EXPECT_EQ (out[start], 0.5f);   // half of the dry signal, untouched
        const auto nextEcho = [&] (int from)
        {
            while (from < b.getNumSamples() && out[from] == 0.0f)
                ++from;
            return from;
        };
        const auto echoSum = [&] (int at) { return out[at] + out[at + 1] + out[at + 2]; };

        // With the slowest, shallowest LFO the delay stays within a millisecond of the centre.
        const int first = nextEcho (start + 1);
        const double firstMs = (first - start) * 1000.0 / rate;
        EXPECT_NEAR (firstMs, c.centreMs, 1.0);
        EXPECT_NEAR (echoSum (first), 0.5f, 0.02f);   // the wet half

        const int second = nextEcho (first + 3);
        if (c.feedback == 0.0f)
        {
            EXPECT_EQ (second, b.getNumSamples()) << "no echo without feedback";
            continue;
        }
        EXPECT_NEAR (second - start, 2 * (first - start), 3);
        EXPECT_NEAR (echoSum (second) / echoSum (first), -c.feedback, 0.02f);
    }
}

TEST (Chorus, NeverWorksOnMoreChannelsThanPreparedAndAnyBlockLength)
{
    // Prepared for one channel of 64 samples, then called with two channels of 1000: the first
    // channel sounds as if the block had come in pieces, the second is left alone.
    auto fx = std::make_unique<pm::ChorusFx> (flangerMode);
    fx->prepare (44100.0, 64, 1);
    fx->reset();
    const float p[3] = { 0.5f, 0.5f, 0.5f };
    fx->setParams (p);
    auto pieces = makeChorus (flangerMode, 0.5f, 0.5f, 0.5f, 44100.0, 64);

    auto actual = testSignal (1000, 44100.0);
    const auto input = testSignal (1000, 44100.0);
    fx->process (actual.getArrayOfWritePointers(), 2, 1000);

    juce::AudioBuffer<float> expected (1, 1000);
    expected.copyFrom (0, 0, input, 0, 0, 1000);
    inBlocks (expected, 64, [&] (float* const* ch, int, int n) { pieces->process (ch, 1, n); });

    EXPECT_LT (maxDifference (actual, expected, 1), 1e-6f);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (actual.getSample (1, i), input.getSample (1, i));
}

} // namespace
