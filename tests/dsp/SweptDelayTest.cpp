#include "dsp/SweptDelay.h"
#include "tests/dsp/SideBySide.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using namespace pmtest;

/** JUCE's chorus and ours, given the same calls. */
struct ChorusPair
{
    juce::dsp::Chorus<float> juce;
    pm::SweptDelay ours;

    explicit ChorusPair (float wetShare) : ours (wetShare)
    {
        juce.setMix (wetShare);   // before prepare(), which ends the mix's glide
    }
    void prepare (double rate, int maxBlock, int channels)
    {
        juce.prepare ({ rate, (juce::uint32) maxBlock, (juce::uint32) channels });
        ours.prepare (rate, channels);
    }
    void reset()
    {
        juce.reset();
        ours.reset();
    }
    void set (Sweep s)
    {
        juce.setRate (s.rateHz);
        juce.setDepth (s.depth);
        juce.setCentreDelay (s.centre);
        juce.setFeedback (s.feedback);
        ours.setRate (s.rateHz);
        ours.setDepth (s.depth);
        ours.setCentreDelay (s.centre);
        ours.setFeedback (s.feedback);
    }
    void process (float* const* a, float* const* b, int channels, int at, int n)
    {
        float* theirs[2] = { a[0] + at, channels > 1 ? a[1] + at : nullptr };
        float* mine[2] = { b[0] + at, channels > 1 ? b[1] + at : nullptr };
        juce::dsp::AudioBlock<float> block (theirs, (size_t) channels, (size_t) n);
        juce.process (juce::dsp::ProcessContextReplacing<float> (block));
        ours.process (mine, channels, n);
    }
};

std::function<std::unique_ptr<ChorusPair>()> chorusWith (float wetShare)
{
    return [wetShare] { return std::make_unique<ChorusPair> (wetShare); };
}

TEST (SweptDelay, GivesJuceChorusBitsWhateverTheBlocksAndChanges)
{
    const Script scripts[] = {
        // The chorus's and the flanger's ranges, their depth and feedback ramping, at the rates
        // hosts run.
        { 44100.0, 2, { 1.15f, 0.4f, 11.0f, 0.15f }, { 0.05f, 0.02f, 0.5f, 0.01f } },
        { 48000.0, 2, { 0.3f, 0.6f, 15.0f, 0.3f }, { 0.0f, -0.03f, -0.4f, -0.02f } },
        { 96000.0, 1, { 0.1f, 0.3f, 1.5f, 0.5f }, { 0.02f, 0.02f, 0.05f, 0.01f } },
        { 192000.0, 2, { 0.5f, 0.7f, 3.0f, 0.8f }, { -0.01f, -0.02f, 0.0f, 0.01f } },
        // A slow host rate, where the shortest delay is 8 samples; negative feedback.
        { 8000.0, 2, { 2.0f, 0.5f, 1.0f, -0.7f }, { 1.0f, 0.04f, 0.2f, 0.1f } },
        // The fastest sweep, full feedback, and a centre below the shortest delay.
        { 44100.0, 2, { 99.0f, 1.0f, 0.5f, 1.0f }, { -3.0f, -0.05f, 0.0f, -0.05f }, 4096, 0.5 },
        // Prepared for stereo, given mono a while; and mono throughout.
        { 44100.0, 2, { 1.0f, 0.5f, 7.0f, 0.2f }, { 0.1f, 0.01f, 0.1f, 0.02f }, 512, 1.0, true },
        { 44100.0, 1, { 0.7f, 0.2f, 2.0f, 0.6f }, { 0.0f, 0.01f, 0.0f, 0.0f }, 333 },
    };
    expectSameBits<ChorusPair> (chorusWith (0.5f), scripts, std::size (scripts));
    expectSameBits<ChorusPair> (chorusWith (0.3f), scripts, 1);
}

TEST (SweptDelay, AtTheLongestDelayReadsTheSampleJustWrittenAsJuceDoes)
{
    // The deepest sweep around the longest centre reaches the line's longest delay exactly where
    // the sine rounds to 1 (at 1 kHz, 110 ms are whole samples), and there the older of the two
    // samples read is the one just written, at a weight of 0. An infinity written there turns
    // that read into NaN; read from anywhere else it would pass the infinity on through the dry
    // half.
    constexpr double rate = 1000.0;
    constexpr float hz = 0.02f;
    constexpr int searched = 100000;
    const std::function<float (float)> sineOf = [] (float x) { return std::sin (x); };
    juce::dsp::Oscillator<float> sine (sineOf);
    sine.prepare ({ rate, (juce::uint32) searched, 1 });
    sine.setFrequency (hz, true);
    juce::AudioBuffer<float> sweep (1, searched);
    sweep.clear();
    juce::dsp::AudioBlock<float> sweepBlock (sweep);
    sine.process (juce::dsp::ProcessContextReplacing<float> (sweepBlock));
    const float* s = sweep.getReadPointer (0);
    const int peak = (int) (std::find (s, s + searched, 1.0f) - s);
    ASSERT_LT (peak, searched);

    ChorusPair pair (0.5f);
    pair.set ({ hz, 1.0f, 100.0f, 0.0f });   // before prepare(), so that nothing glides
    pair.prepare (rate, 4096, 1);
    auto theirs = juce::AudioBuffer<float> (1, peak + 8);
    juce::Random random (1);
    for (int i = 0; i < theirs.getNumSamples(); ++i)
        theirs.setSample (0, i, random.nextFloat() - 0.5f);
    theirs.setSample (0, peak, std::numeric_limits<float>::infinity());
    auto ours = theirs;
    for (int at = 0; at < theirs.getNumSamples(); at += 4096)
        pair.process (theirs.getArrayOfWritePointers(), ours.getArrayOfWritePointers(), 1, at, juce::jmin (4096, theirs.getNumSamples() - at));

    EXPECT_TRUE (std::isnan (theirs.getSample (0, peak)));
    EXPECT_EQ (firstDifference (theirs, ours), "");
}

} // namespace
