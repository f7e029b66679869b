// The render tool as users run it, on a file that holds one bad sample: the chain recovers, and
// the output after the bad sample is finite again.

#include "tests/tools/RenderToolFixture.h"

#include <limits>

namespace
{
using pmtest::runTool;

struct RenderBadSample : pmtest::RenderToolFixture
{
    /** A second of a quiet stereo sine as 32-bit float samples, one of them replaced by `bad`. */
    void writeFloatWav (const juce::String& name, float bad, int at)
    {
        juce::AudioBuffer<float> b (2, 44100);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (c, i, 0.3f * std::sin (0.02f * (float) i * (float) (c + 1)));
        b.setSample (0, at, bad);
        const auto file = dir.getChildFile (name);
        file.deleteFile();   // a file output stream appends
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 2, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
    }
};

TEST_F (RenderBadSample, TheOutputAfterABadSampleIsFiniteAgain)
{
    const float bads[] = { 3e38f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity() };
    constexpr int at = 1000;
    // Well past the end of any block the bad sample can fall in.
    constexpr int cleanFrom = 22050;
    for (const float bad : bads)
    {
        const auto name = "in" + juce::String (&bad - bads) + ".wav", outName = "out" + juce::String (&bad - bads) + ".wav";
        writeFloatWav (name, bad, at);
        const auto result = runTool ({ path (name), "-o", path (outName), "--float", "--chain", "EQ, Tape Delay, Hall Reverb, Phaser" });
        ASSERT_EQ (result.exitCode, 0) << bad << ": " << result.output;

        auto reader = read (path (outName));
        ASSERT_NE (reader, nullptr) << bad;
        juce::AudioBuffer<float> out (2, (int) reader->lengthInSamples);
        reader->read (&out, 0, out.getNumSamples(), 0, true, true);
        int unclean = 0;
        for (int c = 0; c < 2; ++c)
            for (int i = cleanFrom; i < out.getNumSamples(); ++i)
                unclean += std::isfinite (out.getSample (c, i)) ? 0 : 1;
        EXPECT_EQ (unclean, 0) << bad << ": samples not finite after the bad one";
        EXPECT_GT (out.getMagnitude (cleanFrom, out.getNumSamples() - cleanFrom), 0.01f) << bad << ": the chain sounds";
    }
}

} // namespace
