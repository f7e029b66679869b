/*
 * Holds the render tool to giving identical bytes for identical requests. The first test renders
 * each chain twice by command and once from the preset saved on the first run; the second repaints
 * the pictures in the docs folder and compares them with the files there.
 */
#include "tests/tools/RenderToolFixture.h"

namespace
{
using pmtest::runShell;
using pmtest::runTool;

struct RenderDeterminism : pmtest::RenderToolFixture {};

TEST_F (RenderDeterminism, TheSameCommandOrItsPresetGivesTheSameBytes)
{
    // Lo-Fi and Glitch draw random numbers while they run; the pulled chains of the seeds cover
    // the rest of the catalogue.
    writeAudio ("in.wav", 2, 44100.0, 60000);
    std::vector<juce::StringArray> chains { { "--chain", "Lo-Fi, Glitch" }, { "--chain", "glitch,,LO-FI, Tape Delay" } };
    for (int seed = 1; seed <= 6; ++seed)
        chains.push_back ({ "--seed", juce::String (seed), "--tier", "SSR" });

    for (const auto& chain : chains)
    {
        auto render = [&] (const char* out, juce::StringArray extra) {
            // Pulled chains bring a --seed of their own, which then follows the 3 given here. Both
            // runs pass the options in the same order.
            juce::StringArray args { path ("in.wav"), "-q", "--seed", "3", "-o", path (out) };
            args.addArray (chain);
            args.addArray (extra);
            const auto r = runTool (args);
            EXPECT_EQ (r.exitCode, 0) << args.joinIntoString (" ") << "\n" << r.output;
        };
        // Only the first run saves a preset, so a.wav equal to b.wav also shows that saving one
        // leaves the audio alone.
        render ("a.wav", { "--save-preset", path ("p") });
        render ("b.wav", {});
        const auto fromPreset = runTool ({ path ("in.wav"), "-q", "--preset", path ("p.brixel"), "-o", path ("c.wav") });
        ASSERT_EQ (fromPreset.exitCode, 0) << fromPreset.output;

        const auto a = dir.getChildFile ("a.wav");
        EXPECT_TRUE (a.hasIdenticalContentTo (dir.getChildFile ("b.wav"))) << chain.joinIntoString (" ");
        EXPECT_TRUE (a.hasIdenticalContentTo (dir.getChildFile ("c.wav"))) << chain.joinIntoString (" ") << " from its preset";
    }
}

TEST_F (RenderDeterminism, TheDocumentedRecipeRepaintsTheCommittedSnapshots)
{
    // The recipe of docs/README.md, step by step.
    const juce::File docs (PELMORA_DOCS_DIR);
    // Run without an input. The file it writes is the input of all four pictures, so a change in
    // it can change them too.
    ASSERT_EQ (runTool ({ "-q", "--seed", "7", "-o", path ("demo.wav") }).exitCode, 0);
    for (const char* tier : { "N", "R", "SR", "SSR" })
    {
        const auto name = juce::String ("snapshot-") + tier + ".png";
        const auto r = runTool ({ "-q", "--seed", "3", "--tier", tier, "--snapshot", path (name), path ("demo.wav") });
        ASSERT_EQ (r.exitCode, 0) << r.output;
        // Compares the PNG bytes, not just the look: one changed pixel, or another encoding of the
        // same pixels, fails.
        EXPECT_TRUE (dir.getChildFile (name).hasIdenticalContentTo (docs.getChildFile (name))) << name << " differs from the committed picture";
    }
    // Ties the command in the README to the arguments used above, so neither can change alone.
    EXPECT_TRUE (docs.getChildFile ("README.md").loadFileAsString().contains ("--seed 3 --tier $t --snapshot docs/snapshot-$t.png /tmp/demo.wav"));
}

} // namespace
