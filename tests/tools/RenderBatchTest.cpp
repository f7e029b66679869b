/*
 * Starts the render tool on real files in a scratch folder, then judges its exit code, the text it
 * prints and the files it leaves. The tests cover a batch shared among workers, several variations
 * of one input, and the progress display. In the first two, outputs are rendered a second time and
 * compared byte for byte, so a result may depend neither on the number of workers nor on how it
 * was requested.
 */
#include "tests/tools/RenderToolFixture.h"

namespace
{
using pmtest::runShell;
using pmtest::runTool;

struct RenderBatch : pmtest::RenderToolFixture {};

TEST_F (RenderBatch, RendersFilesAndFoldersOnWorkersAndCarriesOnPastAFailure)
{
    const auto songs = dir.getChildFile ("songs");
    songs.createDirectory();
    writeAudio ("songs/a.wav", 2, 44100.0, 9000);
    writeAudio ("songs/b.flac", 1, 22050.0, 7000);
    writeAudio ("songs/c.aiff", 2, 48000.0, 5000);
    songs.getChildFile ("broken.wav").replaceWithText ("not audio");
    songs.getChildFile ("notes.txt").replaceWithText ("not an input");
    writeAudio ("single.wav", 1, 44100.0, 3000);

    // The folder gives a.wav, b.flac, c.aiff and broken.wav, and single.wav makes five inputs. The
    // text file is passed over and not counted as a failure, hence "4 of 5 files (1 failed)"
    // below. One failure is enough for exit code 2, though the other four are written.
    const auto r = runTool ({ path ("songs"), path ("single.wav"), "-O", path ("out"), "-j", "3", "--seed", "1", "--tail", "0" });
    EXPECT_EQ (r.exitCode, 2) << r.output;
    for (const auto* name : { "a-pelmora.wav", "b-pelmora.flac", "c-pelmora.aiff", "single-pelmora.wav" })
    {
        EXPECT_TRUE (r.output.contains ("-> " + path (juce::String ("out/") + name))) << name << "\n" << r.output;
        auto reader = read (path (juce::String ("out/") + name));
        ASSERT_NE (reader, nullptr) << name;
    }
    // With a tail of 0 nothing is added: 7000 frames in, 7000 out, still at the input's own 22050
    // Hz.
    EXPECT_EQ (read (path ("out/b-pelmora.flac"))->lengthInSamples, 7000);
    EXPECT_EQ (read (path ("out/b-pelmora.flac"))->sampleRate, 22050.0);
    EXPECT_TRUE (r.output.contains ("FAILED " + path ("songs/broken.wav") + ": ")) << r.output;
    EXPECT_TRUE (r.output.contains ("Rendered 4 of 5 files (1 failed)")) << r.output;
    EXPECT_TRUE (r.output.contains ("on 3 workers")) << r.output;
    EXPECT_FALSE (dir.getChildFile ("out/notes-pelmora.txt").exists());
    EXPECT_FALSE (dir.getChildFile ("out/broken-pelmora.wav").exists());
    EXPECT_TRUE (leftovers().isEmpty());

    // The same seed on one worker gives the same files as on three.
    ASSERT_EQ (runTool ({ path ("songs/a.wav"), path ("songs/c.aiff"), "-q", "-O", path ("one"), "-j", "1", "--seed", "1", "--tail", "0" }).exitCode, 0);
    EXPECT_TRUE (dir.getChildFile ("one/a-pelmora.wav").hasIdenticalContentTo (dir.getChildFile ("out/a-pelmora.wav")));
    EXPECT_TRUE (dir.getChildFile ("one/c-pelmora.aiff").hasIdenticalContentTo (dir.getChildFile ("out/c-pelmora.aiff")));
}

TEST_F (RenderBatch, VariationsWriteTakesWithTheirPresetsAndReports)
{
    writeAudio ("loop.wav", 2, 44100.0, 12000);
    const auto r = runTool ({ path ("loop.wav"), "--variations", "3", "-O", path ("takes"), "--seed", "5" });
    ASSERT_EQ (r.exitCode, 0) << r.output;

    // Holds each different report once. Two takes with the same report would leave 2 entries
    // instead of 3.
    juce::StringArray chains;
    for (int take = 1; take <= 3; ++take)
    {
        const auto name = "takes/loop-take0" + juce::String (take);
        EXPECT_NE (read (path (name + ".wav")), nullptr) << name;
        const auto report = dir.getChildFile (name + ".txt").loadFileAsString();
        EXPECT_TRUE (report.startsWith ("Pull tier: ")) << name << "\n" << report;
        chains.addIfNotAlreadyThere (report);

        // The take's preset renders the take again, byte for byte.
        const auto again = runTool ({ path ("loop.wav"), "-q", "--preset", path (name + ".brixel"), "-o", path ("again.wav") });
        ASSERT_EQ (again.exitCode, 0) << again.output;
        EXPECT_TRUE (dir.getChildFile ("again.wav").hasIdenticalContentTo (dir.getChildFile (name + ".wav"))) << name;
    }
    EXPECT_EQ (chains.size(), 3) << "three pulls gave the same chain";
    EXPECT_TRUE (r.output.contains ("Rendered 3 of 3 files")) << r.output;
}

TEST_F (RenderBatch, ProgressShowsTheTimeElapsedAndLeftOnATerminalOnly)
{
    writeAudio ("a.wav", 2, 44100.0, 4000);
    writeAudio ("b.wav", 2, 44100.0, 4000);
    // script(1) gives the tool a terminal as its standard error.
    auto onTerminal = [&] (const juce::String& arguments) {
        // R and CHAIN are exported because the single-quoted command is expanded by the shell that
        // script starts. The -e flag hands on the tool's exit status, and the typescript goes to
        // /dev/null.
        return runShell ("export R CHAIN='" + juce::String (pmtest::slowChain) + "'\n"
                         "script -qec '\"$R\" --block 1 --tail 20 --chain \"$CHAIN\" " + arguments + "' /dev/null", dir);
    };
    const auto single = onTerminal ("-o one.wav");
    EXPECT_EQ (single.exitCode, 0) << single.output;
    // "0:0" leaves the last digit open, so any time from 0:00 to 0:09 matches.
    EXPECT_TRUE (single.output.contains ("elapsed 0:0")) << single.output;
    EXPECT_TRUE (single.output.contains ("left 0:0")) << single.output;
    EXPECT_TRUE (single.output.contains ("] 100%")) << single.output;

    const auto batch = onTerminal ("-O out -j 2 a.wav b.wav");
    EXPECT_EQ (batch.exitCode, 0) << batch.output;
    EXPECT_TRUE (batch.output.contains ("2/2 files [")) << batch.output;

    // Without a terminal, nothing but the report.
    const auto piped = runTool ({ path ("a.wav"), "-o", path ("two.wav") });
    EXPECT_FALSE (piped.output.contains ("elapsed")) << piped.output;
}

} // namespace
