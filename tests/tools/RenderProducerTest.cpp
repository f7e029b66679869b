/*
 * Runs the render tool the way a user at a shell would, from JSON output and folder batches to
 * dither, loudness, shards and shell completion. Each test prepares inputs in the fixture's
 * folder, runs the tool and then judges the exit code, the printed text, or the samples and bytes
 * of the result. Runs whose files are compared byte for byte are given the same seed. In these
 * tests a mistaken command line ends with 1, and a file or preset that cannot be used ends with 2.
 */
#include "tests/tools/RenderToolFixture.h"

#include <csignal>
#include <sys/wait.h>

namespace
{
using pmtest::runShell;
using pmtest::runTool;

struct RenderProducer : pmtest::RenderToolFixture
{
    /** A file's samples as floats, every channel. */
    juce::AudioBuffer<float> samples (const juce::String& name)
    {
        // A file that cannot be read gives an empty buffer instead of a crash, so callers notice
        // it through their checks on the length.
        auto reader = read (path (name));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&b, 0, b.getNumSamples(), 0, true, true);
        return b;
    }

    /** Runs a shell script and returns what it wrote to standard output alone. */
    juce::String stdoutOf (const juce::String& script)
    {
        // The redirection is appended to the text, so it applies to the last command only. Pass a
        // single command, or the error output of earlier ones is mixed into the result.
        const auto r = runShell (script + " 2> stderr.txt", dir);
        // A failed run is recorded with the error text saved in the file, but the function still
        // returns, so the caller goes on with whatever was printed.
        EXPECT_EQ (r.exitCode, 0) << script << "\n" << r.output << dir.getChildFile ("stderr.txt").loadFileAsString();
        return r.output;
    }
};

TEST_F (RenderProducer, JsonHoldsStandardOutputAloneWithNumbersAndUnits)
{
    writeAudio ("in.wav", 2, 44100.0, 6000);
    writeAudio ("b.wav", 1, 22050.0, 3000);

    // --amount counts slots from 1, while the JSON array below counts from 0: 1=37.9 is looked up
    // in slots[0].
    const auto single = stdoutOf ("\"$R\" in.wav --seed 7 --tail 0 --chain 'Tape Delay, EQ' --amount 1=37.9 -o out.wav --json");
    juce::var record;
    ASSERT_TRUE (juce::JSON::parse (single, record).wasOk()) << single;
    EXPECT_EQ (single.trim().indexOfChar ('\n'), -1) << "one object on one line\n" << single;
    EXPECT_EQ (record["input"].toString(), "in.wav");
    EXPECT_EQ (record["output"].toString(), "out.wav");
    // With --tail 0 the length is the input's alone, 6000 frames at 44100 Hz or about 0.136 s.
    EXPECT_NEAR ((double) record["seconds"], 6000.0 / 44100.0, 1.0e-6);
    EXPECT_EQ ((int) record["rate"], 44100);
    EXPECT_EQ ((int) record["channels"], 2);
    EXPECT_EQ ((int) record["bits"], 24);
    EXPECT_EQ ((juce::int64) record["seed"], 7);
    EXPECT_TRUE (record["tier"].isString());
    const auto& slot = record["chain"]["slots"][0];
    EXPECT_EQ (slot["effect"].toString(), "Tape Delay");
    // Compared as text because parsing would hide how the number was written, such as 37.9 coming
    // out with stray float digits.
    EXPECT_TRUE (single.contains ("\"amount\":{\"value\":37.9,\"unit\":\"%\",\"text\":\"37.9%\"}")) << single;
    const auto time = slot["settings"]["time"];
    // A whole number may be parsed as an integer, so both types are accepted; a string with the
    // unit inside it is not.
    EXPECT_TRUE (time["value"].isDouble() || time["value"].isInt()) << single;
    EXPECT_EQ (time["unit"].toString(), "ms");
    EXPECT_EQ (time["text"].toString(), juce::String (juce::roundToInt ((double) time["value"])) + " ms");

    // A batch: one record per line, failures included, and nothing else.
    dir.getChildFile ("broken.wav").replaceWithText ("not audio");
    // Error output goes to a file of its own, so any progress or summary text on standard output
    // would show up below as a line that is not JSON.
    const auto r = runShell ("\"$R\" in.wav b.wav broken.wav -O out --json --seed 2 2> stderr.txt", dir);
    EXPECT_EQ (r.exitCode, 2) << r.output;
    juce::StringArray lines;
    lines.addLines (r.output.trim());
    ASSERT_EQ (lines.size(), 3) << r.output;
    juce::StringArray inputs;
    for (const auto& line : lines)
    {
        juce::var v;
        ASSERT_TRUE (juce::JSON::parse (line, v).wasOk()) << line;
        inputs.add (v["input"].toString());
        EXPECT_EQ ((bool) v["ok"], v["input"].toString() != "broken.wav") << line;
    }
    // Sorted so that the check does not depend on the order in which the files finish.
    inputs.sort (false);
    EXPECT_EQ (inputs.joinIntoString (" "), "b.wav broken.wav in.wav");
    // With --json the summary moves to the error output, which keeps standard output to the
    // records.
    EXPECT_TRUE (dir.getChildFile ("stderr.txt").loadFileAsString().contains ("Rendered 2 of 3 files (1 failed)"));

    // What else it is asked prints JSON too, and audio cannot share standard output with it.
    juce::var effects;
    ASSERT_TRUE (juce::JSON::parse (stdoutOf ("\"$R\" --list-effects --json"), effects).wasOk());
    ASSERT_EQ (effects.size(), 19);
    EXPECT_EQ (effects[18]["effect"].toString(), "8-Bit");
    // Standard output is thrown away here, so the message can only have come through the error
    // output.
    const auto both = runShell ("\"$R\" in.wav --json -o - > /dev/null", dir);
    EXPECT_EQ (both.exitCode, 1) << both.output;
    EXPECT_TRUE (both.output.contains ("--json puts JSON alone on standard output")) << both.output;
}

TEST_F (RenderProducer, ShowsAChainOrListsPresetsWithoutWritingAudio)
{
    const auto text = stdoutOf ("\"$R\" --seed 3 --tier SR --show-chain");
    EXPECT_TRUE (text.startsWith ("Pull tier: SR")) << text;
    juce::var v;
    // The same seed and tier as the text form, now as JSON. No input is named in either command,
    // so a chain can be shown without one.
    ASSERT_TRUE (juce::JSON::parse (stdoutOf ("\"$R\" --seed 3 --tier SR --show-chain --json"), v).wasOk());
    EXPECT_EQ (v["tier"].toString(), "SR");
    EXPECT_EQ (v["chain"]["slots"].size(), 4);

    // HOME is pointed at this folder for the listing, which keeps the presets of whoever runs the
    // test out of the result. The listing must drop the extension and pass over notes.txt.
    const auto presets = dir.getChildFile ("home/Documents/Pelmora Presets");
    presets.createDirectory();
    presets.getChildFile ("Warm Room.brixel").replaceWithText ("<Pelmora/>");
    presets.getChildFile ("notes.txt").replaceWithText ("not a preset");
    EXPECT_EQ (stdoutOf ("HOME=\"$PWD/home\" \"$R\" --list-presets"), "Warm Room\n");
    EXPECT_EQ (dir.findChildFiles (juce::File::findFiles, false, "*.wav").size(), 0) << "nothing was rendered";
}

TEST_F (RenderProducer, FoldersAreSearchedThroughInAnyCaseAndRenderedIntoThemselvesAgain)
{
    for (const auto* name : { "lib/A.WAV", "lib/sub/b.Flac", "lib/sub/deeper/c.aiff" })
    {
        dir.getChildFile (name).getParentDirectory().createDirectory();
        writeAudio (name, 1, 44100.0, 2000);
    }
    // This holds text, so if the search picked it up the batch would have a failed file and could
    // not end with 0.
    dir.getChildFile ("lib/.hidden.wav").replaceWithText ("a hidden file");

    // Paths below the searched folder are kept under -O, and so is the spelling of the extension:
    // lib/sub/b.Flac becomes out/sub/b-pelmora.Flac.
    const auto kept = runTool ({ path ("lib"), "-q", "--tail", "0", "--seed", "1", "-O", path ("out") });
    ASSERT_EQ (kept.exitCode, 0) << kept.output;
    for (const auto* name : { "out/A-pelmora.WAV", "out/sub/b-pelmora.Flac", "out/sub/deeper/c-pelmora.aiff" })
        EXPECT_NE (read (path (name)), nullptr) << name;

    // In place, twice: the second run reads the originals again, never the first run's outputs.
    for (int run = 0; run < 2; ++run)
    {
        // Without -O the outputs land beside the originals. On the second pass the folder holds
        // six visible audio files, and the count must still be 3.
        const auto r = runShell ("\"$R\" lib --tail 0 --seed 1", dir);
        EXPECT_EQ (r.exitCode, 0) << r.output;
        EXPECT_TRUE (r.output.contains ("Rendered 3 of 3 files")) << r.output;
        EXPECT_FALSE (r.output.contains ("-pelmora-pelmora")) << r.output;
    }
    // The folder was given as an absolute path before and as a relative one here, so the seeded
    // result must not depend on how the folder was named.
    EXPECT_TRUE (dir.getChildFile ("lib/sub/b-pelmora.Flac").hasIdenticalContentTo (dir.getChildFile ("out/sub/b-pelmora.Flac")));

    // A batch that was stopped resumes: what exists is left out.
    dir.getChildFile ("lib/sub/b-pelmora.Flac").deleteFile();
    // Skipped files are left out of the total: of three originals one is rendered, giving 1 of 1
    // with 2 skipped. -v is what names them.
    const auto resumed = runShell ("\"$R\" lib --tail 0 --seed 1 --skip-existing -v", dir);
    EXPECT_EQ (resumed.exitCode, 0) << resumed.output;
    EXPECT_TRUE (resumed.output.contains ("Rendered 1 of 1 files, 2 skipped as their output exists")) << resumed.output;
    EXPECT_TRUE (resumed.output.contains ("skipped 'lib/A.WAV'")) << resumed.output;
}

TEST_F (RenderProducer, OptionsTakeTheGnuFormsAndMistakesGetSuggestions)
{
    writeAudio ("in.wav", 1, 44100.0, 3000);
    dir.getChildFile ("in.wav").copyFileTo (dir.getChildFile ("-dash.wav"));
    dir.getChildFile ("home/Documents/Pelmora Presets").createDirectory();
    // The preset has to exist before the table runs, because the row asking for 'dark plat'
    // expects a suggestion drawn from the presets under HOME.
    ASSERT_EQ (runTool ({ path ("in.wav"), "-q", "--save-preset", path ("home/Documents/Pelmora Presets/Dark Plate") }).exitCode, 0);

    // --name=value, -j2 and bundled flags, a value that starts with '-', "--" before an input that does.
    const auto forms = runShell ("\"$R\" --tail=0 -qj2 --seed=-5 --chain '-, EQ' -O out -- in.wav -dash.wav", dir);
    // Exit code 0 covers all the forms at once, since one misread option would have been refused.
    // The file -dash.wav is reachable only because of the -- before it.
    EXPECT_EQ (forms.exitCode, 0) << forms.output;
    EXPECT_EQ (forms.output, "") << "-q was bundled";
    EXPECT_NE (read (path ("out/-dash-pelmora.wav")), nullptr);

    struct Case { const char* command; int exitCode; const char* message; };
    // Most of the option mistakes are given without an input, so they must be reported before a
    // missing input is. The script command supplies a terminal as standard output and needs R
    // exported for its inner shell. taskset pins the tool to one processor, which must bring the
    // default number of workers down to 1.
    const Case cases[] = {
        { "\"$R\" --tial 2", 1, "unknown option --tial (did you mean '--tail'?)" },
        { "\"$R\" --chain 'Tape Dealy'", 1, "no effect is called 'Tape Dealy' (did you mean 'Tape Delay'?)" },
        { "HOME=\"$PWD/home\" \"$R\" --preset 'dark plat' in.wav", 2, "did you mean 'Dark Plate'?" },
        { "\"$R\" --tail 1-2", 1, "--tail needs 'auto' or seconds from 0 to 60, not '1-2'" },
        { "\"$R\" --mix 50x", 1, "--mix needs a percentage from 0 to 100, not '50x'" },
        { "\"$R\" -j 4.5", 1, "--jobs needs a whole number from 1 to 256, not '4.5'" },
        { "\"$R\" --seed 12abc", 1, "--seed needs a whole number, not '12abc'" },
        { "\"$R\" --bits 20", 1, "--bits needs 16, 24 or 32, not '20'" },
        { "\"$R\" --seed", 1, "--seed needs a value" },
        { "\"$R\" --quiet=yes", 1, "option --quiet takes no value" },
        { "\"$R\" --help=x", 1, "option --help takes no value" },
        { "\"$R\" in.wav -o /dev/null --tail 0", 0, "to /dev/null" },
        { "export R; script -qec '\"$R\" in.wav -o -' /dev/null", 1, "standard output is a terminal" },
        { "taskset -c 0 \"$R\" --tail 0 -O one -- in.wav -dash.wav", 0, "on 1 worker" },
    };
    for (const auto& c : cases)
    {
        const auto r = runShell (c.command, dir);
        EXPECT_EQ (r.exitCode, c.exitCode) << c.command << "\n" << r.output;
        EXPECT_TRUE (r.output.contains (c.message)) << c.command << "\n" << r.output;
    }

    // The summary goes to standard output whether a file failed or not.
    dir.getChildFile ("broken.wav").replaceWithText ("not audio");
    // Error output is discarded, so finding the summary proves that it went to standard output.
    const auto summary = runShell ("\"$R\" in.wav broken.wav -O two --tail 0 2> /dev/null", dir);
    EXPECT_TRUE (summary.output.contains ("Rendered 1 of 2 files (1 failed)")) << summary.output;
}

TEST_F (RenderProducer, TheAutomaticTailRendersUntilTheOutputHasDiedAway)
{
    writeAudio ("in.wav", 2, 44100.0, 8000);
    const auto threshold = juce::Decibels::decibelsToGain (-90.0f);
    // hold is 100 ms at 44100 Hz, the quiet stretch that ends an automatic tail. longest is 4 s,
    // the most such a tail may last.
    const int hold = 4410, longest = 4 * 44100;

    // A dry render is silent right after the input: the tail is the hold time alone.
    ASSERT_EQ (runTool ({ path ("in.wav"), "-q", "--dry", "--float", "-o", path ("dry.wav") }).exitCode, 0);
    EXPECT_EQ (samples ("dry.wav").getNumSamples(), 8000 + hold);

    for (const auto* effect : { "Plate Reverb", "Tape Delay" })
    {
        // Full amount makes the effect ring clearly, and --float keeps levels near -90 dBFS free
        // of rounding.
        ASSERT_EQ (runTool ({ path ("in.wav"), "-q", "--float", "--seed", "1", "--chain", effect, "--amount", "1=100", "-o", path ("wet.wav") }).exitCode, 0);
        const auto wet = samples ("wet.wav");
        const int n = wet.getNumSamples();
        ASSERT_GT (n, 8000 + hold) << effect << " rings after the input";
        ASSERT_LE (n, 8000 + longest) << effect;
        // A render that reached the limit of 8000 + 176400 frames was cut off there, so its end
        // need not be quiet and the checks below do not apply.
        if (n == 8000 + longest)
            continue;   // rang for the whole of the plug-in's tail
        for (int c = 0; c < 2; ++c)
            EXPECT_LT (wet.getMagnitude (c, n - hold, hold), threshold) << effect << ": the last 100 ms are below -90 dBFS";
        // The frame just before the quiet stretch must still reach the threshold in at least one
        // channel. If both were below it, the stretch would have begun a frame earlier and the
        // file would be a frame too long.
        EXPECT_GE (juce::jmax (std::abs (wet.getSample (0, n - hold - 1)), std::abs (wet.getSample (1, n - hold - 1))), threshold)
            << effect << ": and the tail ends as soon as they are";
    }

    // A fixed tail ignores silence: 0.5 s adds 22050 frames even though the dry output is quiet at
    // once.
    ASSERT_EQ (runTool ({ path ("in.wav"), "-q", "--tail", "0.5", "--dry", "-o", path ("fixed.wav") }).exitCode, 0);
    EXPECT_EQ (samples ("fixed.wav").getNumSamples(), 8000 + 22050);
}

TEST_F (RenderProducer, SixteenBitsAreDitheredTheSameWayEveryTime)
{
    // Digital silence through a dry chain: without dither it stays zero, with TPDF dither it is
    // noise of one step either way, centred, and the same bytes on every run.
    {
        // The block ends the writer's life before the tool runs; its destructor completes the
        // header and closes the file. The writer also owns the stream passed to it.
        juce::AudioBuffer<float> silence (1, 44100);
        silence.clear();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (new juce::FileOutputStream (dir.getChildFile ("silence.wav")), 44100.0, 1, 16, {}, 0));
        w->writeFromAudioSampleBuffer (silence, 0, 44100);
    }
    for (const auto* name : { "a.wav", "b.wav" })
        ASSERT_EQ (runTool ({ path ("silence.wav"), "-q", "--seed", "1", "--dry", "--tail", "0", "--bits", "16", "-o", path (name) }).exitCode, 0);
    // The control: the same silence at 24 bits must stay exactly zero, so the noise found below
    // comes from the 16-bit output and not from the chain.
    ASSERT_EQ (runTool ({ path ("silence.wav"), "-q", "--dry", "--tail", "0", "--bits", "24", "-o", path ("plain.wav") }).exitCode, 0);
    EXPECT_TRUE (dir.getChildFile ("a.wav").hasIdenticalContentTo (dir.getChildFile ("b.wav")));
    EXPECT_EQ (read (path ("a.wav"))->bitsPerSample, 16u);
    EXPECT_EQ (samples ("plain.wav").getMagnitude (0, 0, 44100), 0.0f);

    const auto dithered = samples ("a.wav");
    double sum = 0.0, squares = 0.0;
    for (int i = 0; i < dithered.getNumSamples(); ++i)
    {
        // One 16-bit step is 1/32768, so multiplying turns each sample into a whole number of
        // steps, exactly in floating point.
        const double steps = dithered.getSample (0, i) * 32768.0;
        ASSERT_TRUE (steps == -1.0 || steps == 0.0 || steps == 1.0) << "sample " << i << ": " << steps;
        sum += steps;
        squares += steps * steps;
    }
    // Triangular noise between -1 and 1 steps goes beyond half a step with a chance of 1/8 on each
    // side. After rounding, the squares therefore average 1/8 + 1/8 = 0.25 around a mean of 0.
    // Over 44100 samples the chance error of the mean is about 0.0024, well inside the tolerance.
    const double mean = sum / dithered.getNumSamples(), variance = squares / dithered.getNumSamples() - mean * mean;
    EXPECT_NEAR (mean, 0.0, 0.02);
    EXPECT_NEAR (variance, 0.25, 0.03) << "triangular over two steps, then rounded";
}

TEST_F (RenderProducer, FloatsReadCleanlyRatesConvertAndLoudnessMatches)
{
    writeAudio ("in.wav", 2, 44100.0, 44100);
    // sox warns of float WAVs whose format chunk lacks the extension size.
    const auto sox = runShell ("\"$R\" -q --float --tail 0 in.wav -o f.wav && sox f.wav -n stat 2>&1 && \"$R\" -q --float --tail 0 in.wav -o - | sox - -n stat 2>&1", dir);
    // sox prints its statistics and warnings to the error output, so both runs merge it into what
    // is searched for WARN. The first reads a finished file and the second a pipe, where the tool
    // cannot go back to fill in a header.
    EXPECT_EQ (sox.exitCode, 0) << sox.output;
    EXPECT_FALSE (sox.output.contains ("WARN")) << sox.output;

    for (const auto* name : { "r1.wav", "r2.wav" })
        ASSERT_EQ (runTool ({ path ("in.wav"), "-q", "--seed", "4", "--tail", "0", "--rate", "48000", "-o", path (name) }).exitCode, 0);
    auto converted = read (path ("r1.wav"));
    ASSERT_NE (converted, nullptr);
    EXPECT_EQ (converted->sampleRate, 48000.0);
    // One second of input should become 48000 frames; two are allowed for rounding in the
    // converter.
    EXPECT_NEAR ((double) converted->lengthInSamples, 48000.0, 2.0);
    EXPECT_TRUE (dir.getChildFile ("r1.wav").hasIdenticalContentTo (dir.getChildFile ("r2.wav")));

    // Measured again through a dry render, the result has the loudness asked for.
    auto gainToReach = [&] (const char* file, const char* target) {
        // Returns the gain the tool reports for bringing a file to the target, which makes the
        // tool its own loudness meter. The audio goes to /dev/null as only the JSON record
        // matters.
        const auto out = stdoutOf ("\"$R\" -q --dry --tail 0 --json --loudness " + juce::String (target) + " " + file + " -o /dev/null");
        return (double) juce::JSON::parse (out)["gain"]["value"];
    };
    ASSERT_EQ (runTool ({ path ("in.wav"), "-q", "--seed", "4", "--tail", "0", "--loudness", "-30", "-o", path ("l.wav") }).exitCode, 0);
    // A file already at the target needs no change, so the reported gain is near 0.
    EXPECT_NEAR (gainToReach ("l.wav", "-30"), 0.0, 0.1);
    ASSERT_EQ (runTool ({ path ("in.wav"), "-q", "--seed", "4", "--tail", "0", "--loudness", "input", "--float", "-o", path ("m.wav") }).exitCode, 0);
    // Both files are measured against the same target. Equal gains mean equal loudness, whatever
    // the input's own level was.
    EXPECT_NEAR (gainToReach ("m.wav", "-30"), gainToReach ("in.wav", "-30"), 0.1);
}

TEST_F (RenderProducer, AKilledRunsLeftoverGoesAndALiveWritersStays)
{
    writeAudio ("in.wav", 1, 44100.0, 3000);
    const auto target = dir.getChildFile ("out.wav");

    // SIGKILL gives no chance to clean up.
    const auto pid = startSlowRender (target);
    // Must come before the kill: a process id of 0 would send the signal to the test's own process
    // group.
    ASSERT_NE (pid, 0);
    ::kill (pid, SIGKILL);
    // Waiting ensures that the process is gone before its leftovers are counted, and leaves no
    // zombie behind.
    int status = 0;
    ::waitpid (pid, &status, 0);
    // The killed run has to leave its partial file, or the cleanup checked below would have
    // nothing to remove.
    ASSERT_EQ (leftovers().size(), 1);

    // One held by a writer that is still running stays.
    const auto r = runShell ("touch .out.wav.part-live00 && (flock .out.wav.part-live00 sleep 5 > /dev/null 2>&1 & echo $! > holder) && sleep 0.3"
                             " && \"$R\" -q in.wav -o out.wav --tail 0; kill $(cat holder) 2> /dev/null; true", dir);
    EXPECT_EQ (r.exitCode, 0) << r.output;
    // The partial file of the killed run is gone, while the one flock holds a lock on survives.
    // The short sleep in the script gives flock time to take that lock before the tool looks.
    EXPECT_EQ (leftovers().joinIntoString (" "), ".out.wav.part-live00");
    EXPECT_NE (read (target.getFullPathName()), nullptr);
}

TEST_F (RenderProducer, ShardsShareABatchOutAsOneMachineWould)
{
    // Byte order: upper case before lower case, whatever the locale.
    for (const auto* name : { "lib/b.wav", "lib/B.wav", "lib/a.wav", "lib/C.wav", "lib/sub/d.wav" })
    {
        dir.getChildFile (name).getParentDirectory().createDirectory();
        writeAudio (name, 1, 44100.0, 1500);
    }
    // The unsharded run is the reference that each file from the shards is compared with.
    ASSERT_EQ (runTool ({ path ("lib"), "-q", "--seed", "9", "-O", path ("whole") }).exitCode, 0);
    // The shards run under different locales on purpose. They share nothing but the folder and the
    // arguments, so each must arrive at the same order by itself, or a file could be rendered
    // twice or not at all.
    const auto first = runShell ("LC_ALL=C.UTF-8 \"$R\" lib --seed 9 --shard 0/2 -O parts", dir);
    const auto second = runShell ("LC_ALL=en_US.UTF-8 \"$R\" lib --seed 9 --shard 1/2 -O parts", dir);
    ASSERT_EQ (first.exitCode, 0) << first.output;
    ASSERT_EQ (second.exitCode, 0) << second.output;

    // B, C, a, b, sub/d: the even places on shard 0, the odd ones on shard 1.
    for (const auto* name : { "B", "a", "sub/d" })
        EXPECT_TRUE (first.output.contains ("lib/" + juce::String (name) + ".wav ->")) << name << "\n" << first.output;
    for (const auto* name : { "C", "b" })
        EXPECT_TRUE (second.output.contains ("lib/" + juce::String (name) + ".wav ->")) << name << "\n" << second.output;
    // What a file gets from the seed must not depend on its place within the shard: C is second in
    // the whole batch but first on shard 1, and both results must be identical.
    for (const auto* name : { "B", "C", "a", "b", "sub/d" })
    {
        const auto file = juce::String (name) + "-pelmora.wav";
        EXPECT_TRUE (dir.getChildFile ("parts/" + file).hasIdenticalContentTo (dir.getChildFile ("whole/" + file))) << file;
    }
    // Shards count from 0, so with two of them 1/2 is the last valid one.
    EXPECT_EQ (runTool ({ "--shard", "2/2" }).exitCode, 1);
}

TEST_F (RenderProducer, TheCompletionComesFromTheOptionsTheToolTakes)
{
    dir.getChildFile ("home/Documents/Pelmora Presets").createDirectory();
    dir.getChildFile ("home/Documents/Pelmora Presets/Dark Plate.brixel").replaceWithText ("<Pelmora/>");
    // Plays the part of bash: it loads the generated script, fills COMP_WORDS and COMP_CWORD with
    // the last word as the one being completed, calls the function and prints the candidates one
    // to a line. PATH and HOME are set so that the tool and the test's presets are found. Double
    // quotes in words keep a value with spaces together as one word.
    auto complete = [&] (const juce::String& words) {
        return runShell ("\"$R\" --bash-completion > completion.bash && PATH=\"$(dirname \"$R\"):$PATH\" HOME=\"$PWD/home\" bash -c '"
                         "source ./completion.bash; COMP_WORDS=(pelmora-render " + words + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1));"
                         " _pelmora_render; printf \"%s\\n\" \"${COMPREPLY[@]}\"'", dir).output;
    };
    EXPECT_EQ (complete ("--sha"), "--shard\n");
    // Only the part after the last comma is completed, in any case, but the earlier effects are
    // repeated in the candidate because bash replaces the whole word.
    EXPECT_EQ (complete ("--chain \"Tape Delay,pl\""), "Tape Delay,Plate Reverb\n");
    EXPECT_EQ (complete ("--chain \"EQ, Tape Delay, h\""), "EQ, Tape Delay,Hall Reverb\n");
    EXPECT_EQ (complete ("--preset D"), "Dark Plate\n");
    EXPECT_EQ (complete ("--tier S"), "SR\nSSR\n");
    // Bash splits --bits= at the equals sign, so the option and the sign arrive as separate words
    // and the values must still be offered.
    EXPECT_EQ (complete ("--bits = ''"), "16\n24\n32\n");

    // Every option the help names completes, and the parser takes each one.
    const auto help = runTool ({ "--help" }).output;
    const auto all = complete ("-");
    // The help text is cut at spaces, line breaks and commas. Only plain lower-case option names
    // are kept, so --name=value or a name with a full stop attached is passed over, and so is a
    // bare --.
    for (const auto& word : juce::StringArray::fromTokens (help, " \n,", ""))
        if (word.startsWith ("--") && word.length() > 2 && word.containsOnly ("-abcdefghijklmnopqrstuvwxyz"))
        {
            // The line break stops a name from matching as the start of a longer option, as --bit
            // would in --bits.
            EXPECT_TRUE (all.contains (word + "\n")) << word;
            // The 1 serves as a value for options that take one. It may be refused as a value, so
            // only the complaint about an unknown option counts as a failure.
            EXPECT_FALSE (runTool ({ word, "1", "--version" }).output.contains ("unknown option")) << word;
        }
}

} // namespace
