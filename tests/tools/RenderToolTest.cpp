/*
 * Checks the render tool from outside, by its exit code, its printed text and the files it leaves
 * behind. Each test that needs input writes it into the scratch folder first, runs the tool one or
 * more times, then reads the results back through JUCE. Nothing is shared between tests, because
 * the fixture makes a new folder for each.
 */
#include "tests/tools/RenderToolFixture.h"

namespace
{
using pmtest::runShell;
using pmtest::runTool;

struct RenderTool : pmtest::RenderToolFixture
{
    juce::File writeWav (const char* name, int channels, double rate, int samples) { return writeAudio (name, channels, rate, samples); }
};

TEST_F (RenderTool, RendersReproduciblyAndKeepsTheFileShape)
{
    // Mono at 22050 Hz, so a tool that forced stereo or 44100 Hz on its output would fail the
    // shape checks below.
    writeWav ("in.wav", 1, 22050.0, 30000);
    const auto a = runTool ({ path ("in.wav"), "--seed", "5", "--tail", "0", "-o", path ("a.wav") });
    // Same seed but another block size: the block size must not change what is pulled.
    const auto b = runTool ({ path ("in.wav"), "--seed", "5", "--tail", "0", "-o", path ("b.wav"), "--block", "77" });
    ASSERT_EQ (a.exitCode, 0) << a.output;
    ASSERT_EQ (b.exitCode, 0) << b.output;
    EXPECT_TRUE (a.output.contains ("Pull tier: ")) << a.output;
    EXPECT_TRUE (a.output.contains ("Slot 4: ")) << a.output;
    // Compares the report from the first "Pull" up to "Rendered"; the text outside that span may
    // differ between the two runs.
    EXPECT_EQ (a.output.fromFirstOccurrenceOf ("Pull", true, false).upToFirstOccurrenceOf ("Rendered", false, false),
               b.output.fromFirstOccurrenceOf ("Pull", true, false).upToFirstOccurrenceOf ("Rendered", false, false));

    auto reader = read (path ("a.wav"));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->sampleRate, 22050.0);
    EXPECT_EQ (reader->lengthInSamples, 30000);
    // The input has 16 bits, so 24 is the tool's own choice when --float is not given.
    EXPECT_EQ (reader->bitsPerSample, 24u);

    const auto flac = runTool ({ path ("in.wav"), "--seed", "5", "-o", path ("c.flac"), "--tail", "0.5" });
    ASSERT_EQ (flac.exitCode, 0) << flac.output;
    auto flacReader = read (path ("c.flac"));
    ASSERT_NE (flacReader, nullptr);
    // The tail adds to the input's length at the input's rate: 0.5 s at 22050 Hz is 11025 samples.
    EXPECT_EQ (flacReader->lengthInSamples, 30000 + 11025);
}

TEST_F (RenderTool, PresetsRoundTripThroughTheTool)
{
    writeWav ("in.wav", 2, 44100.0, 20000);
    // The preset name is given without an extension; the tool has to add ".brixel" itself.
    ASSERT_EQ (runTool ({ path ("in.wav"), "--seed", "8", "--pulls", "2", "--save-preset", path ("chain"), "-o", path ("a.wav"), "--float" }).exitCode, 0);
    const auto preset = dir.getChildFile ("chain.brixel");
    ASSERT_TRUE (preset.existsAsFile());
    const auto text = preset.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_TRUE (text.contains ("<SLOTS pull=")) << text;

    // No seed or pull count this time, so b.wav can match a.wav only if the preset holds all that
    // the sound depends on.
    ASSERT_EQ (runTool ({ path ("in.wav"), "--preset", preset.getFullPathName(), "-o", path ("b.wav"), "--float" }).exitCode, 0);
    auto ra = read (path ("a.wav")), rb = read (path ("b.wav"));
    ASSERT_TRUE (ra != nullptr && rb != nullptr);
    // Covers the 20000 samples of the input. Neither run sets --tail, so the files may be longer
    // than that.
    juce::AudioBuffer<float> x (2, 20000), y (2, 20000);
    ra->read (&x, 0, 20000, 0, true, true);
    rb->read (&y, 0, 20000, 0, true, true);
    // Exact equality, as both files are float. ASSERT stops at the first difference instead of
    // reporting up to 40000 of them.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 20000; ++i)
            ASSERT_EQ (x.getSample (c, i), y.getSample (c, i)) << "channel " << c << " sample " << i;
}

TEST_F (RenderTool, RefusesBadInputWithClearMessages)
{
    writeWav ("in.wav", 2, 44100.0, 1000);
    writeWav ("quad.wav", 4, 44100.0, 100);
    dir.getChildFile ("text.wav").replaceWithText ("hello");
    {
        // A header declaring 200 channels once drove JUCE's reader outside its channel types.
        juce::MemoryOutputStream h;
        // The header agrees with itself, so the channel count is what must be refused: 200
        // channels of 2 bytes make a 400-byte frame, and 36 bytes follow the RIFF size.
        h.write ("RIFF", 4); h.writeInt (36); h.write ("WAVEfmt ", 8); h.writeInt (16);
        h.writeShort (1); h.writeShort (200); h.writeInt (44100); h.writeInt (44100 * 400); h.writeShort (400); h.writeShort (16);
        h.write ("data", 4); h.writeInt (0);
        dir.getChildFile ("many.wav").replaceWithData (h.getData(), h.getDataSize());

        // A metadata chunk claiming 512 MB in a tiny file once cost gigabytes and minutes.
        juce::MemoryOutputStream m;
        m.write ("RIFF", 4); m.writeInt (60); m.write ("WAVEfmt ", 8); m.writeInt (16);
        m.writeShort (1); m.writeShort (1); m.writeInt (44100); m.writeInt (88200); m.writeShort (2); m.writeShort (16);
        m.write ("data", 4); m.writeInt (4); m.writeInt (0);
        // 0x20000000 is 536870912 bytes, yet 4 bytes follow. The fmt and data chunks before it are
        // well formed, so the tool has to check the later chunks too.
        m.write ("cue ", 4); m.writeInt (0x20000000); m.writeInt (3);
        dir.getChildFile ("cue.wav").replaceWithData (m.getData(), m.getDataSize());
    }
    dir.getChildFile ("bad.brixel").replaceWithText ("not xml");
    dir.getChildFile ("foreign.brixel").replaceWithText ("<?xml version=\"1.0\"?><Other/>");
    // The root differs from the real one by case alone, which XML treats as another name.
    dir.getChildFile ("lower.brixel").replaceWithText ("<?xml version=\"1.0\"?><pelmora><SLOTS pull=\"3\"/></pelmora>");
    {
        // Thirty thousand levels once overflowed the stack inside JUCE's parser.
        juce::String deep ("<Pelmora>");
        for (int i = 0; i < 30000; ++i)
            deep << "<a>";
        // The tags are never closed, yet the message expected below is the one for a foreign
        // preset, not the one for malformed XML.
        dir.getChildFile ("deep.brixel").replaceWithText (deep);
    }
    // Taken before the runs, to show afterwards that the refused overwrite left the input as it
    // was.
    const auto original = dir.getChildFile ("in.wav").loadFileAsString();

    // Exit code 1 stands for arguments the tool will not accept, 2 for files it cannot use. A
    // missing output folder therefore gives 2, and an output extension it does not support gives
    // 1.
    struct Case { juce::StringArray args; int exitCode; const char* message; };
    // Two of the numbers slip through careless checks: nan compares false with any limit, and
    // 1e2222222222 is beyond the range of a double.
    const Case cases[] = {
        { { path ("missing.wav") }, 2, "no such file" },
        { { path ("text.wav"), "-o", path ("o.wav") }, 2, "not a readable WAV, AIFF or FLAC" },
        { { path ("quad.wav"), "-o", path ("o.wav") }, 2, "only mono and stereo" },
        { { path ("many.wav"), "-o", path ("o.wav") }, 2, "has 200 channels" },
        { { path ("cue.wav"), "-o", path ("o.wav") }, 2, "'cue ' chunk runs past the end" },
        { { path ("in.wav"), "-o", path ("in.wav") }, 1, "overwrite the input" },
        { { path ("in.wav"), "-o", path ("no/such/dir/o.wav") }, 2, "cannot write" },
        { { path ("in.wav"), "-o", path ("o.mp3") }, 1, "output format" },
        { { path ("in.wav"), "-o", path ("o.flac"), "--float" }, 1, "32-bit float" },
        { { path ("in.wav"), "--preset", path ("bad.brixel") }, 2, "not well-formed XML" },
        { { path ("in.wav"), "--preset", path ("foreign.brixel") }, 2, "not a Pelmora preset" },
        { { path ("in.wav"), "--preset", path ("lower.brixel") }, 2, "not a Pelmora preset" },
        { { path ("in.wav"), "--preset", path ("deep.brixel") }, 2, "not a Pelmora preset" },
        { { "--seed", "x" }, 1, "whole number" },
        { { "--block", "0" }, 1, "from 1 to 65536" },
        { { "--bpm", "nan" }, 1, "tempo" },
        { { "--tail", "1e2222222222" }, 1, "seconds" },
        { { "--frobnicate" }, 1, "unknown option" },
        { { "--seed" }, 1, "needs a value" },
    };
    for (const auto& c : cases)
    {
        const auto r = runTool (c.args);
        EXPECT_EQ (r.exitCode, c.exitCode) << c.args.joinIntoString (" ") << "\n" << r.output;
        EXPECT_TRUE (r.output.contains (c.message)) << c.args.joinIntoString (" ") << "\n" << r.output;
    }
    EXPECT_EQ (dir.getChildFile ("in.wav").loadFileAsString(), original);
    // Four of the refused inputs name o.wav as their output, so a refusal must come without
    // creating the file.
    EXPECT_FALSE (dir.getChildFile ("o.wav").exists());
}

TEST_F (RenderTool, RefusesArgumentsThatAreNotUtf8)
{
    // A Linux file name may be any bytes; such an argument once overran a string buffer.
    juce::ChildProcess process;
    // The shell makes the bytes, since a juce::String holds Unicode text and cannot carry them.
    // Octal 342 is 0xE2, which opens a three-byte UTF-8 sequence, and here another opening byte
    // follows it. With exec the tool replaces the shell, so the exit code is the tool's own.
    ASSERT_TRUE (process.start (juce::StringArray { "/bin/sh", "-c", "exec \"$0\" \"$(printf '\\342\\342\\342.wav')\"", PELMORA_RENDER_PATH }));
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);
    EXPECT_EQ (process.getExitCode(), 1u) << output;
    EXPECT_TRUE (output.contains ("not valid UTF-8")) << output;
}

TEST_F (RenderTool, HelpDocumentsEveryOption)
{
    const auto r = runTool ({ "--help" });
    EXPECT_EQ (r.exitCode, 0);
    // The list is kept by hand: an option added to the tool is not checked until it is added here.
    for (auto* option : { "--output", "--output-dir", "--jobs", "--variations", "--seed", "--pulls", "--tier", "--preset", "--chain", "--mix",
                          "--amount", "--bypass", "--dry", "--save-preset", "--list-effects", "--json", "--block", "--bpm", "--snapshot",
                          "--tail", "--float", "--quiet", "--version" })
        EXPECT_TRUE (r.output.contains (option)) << option;
}

} // namespace
