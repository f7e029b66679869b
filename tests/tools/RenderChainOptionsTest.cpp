/*
 * Checks how the render tool reads the options that choose and set its chain, and where it sends
 * the results. Each test starts from the same short stereo file, written by SetUp, and runs the
 * tool on it or with options alone. Chains are examined through the JSON output, other results
 * through the printed text or by comparing samples exactly. Options that cannot be used must end
 * with exit code 1 and a message that says why.
 */
#include "tests/tools/RenderToolFixture.h"

namespace
{
using pmtest::runShell;
using pmtest::runTool;

struct RenderChainOptions : pmtest::RenderToolFixture
{
    // Renders in.wav with the extra options and returns the "chain" part of the JSON. The whole
    // output is parsed, so the tool may print nothing but JSON here. The check is an EXPECT
    // because a gtest ASSERT cannot be used in a function that returns a value.
    juce::var chainOf (const juce::StringArray& extra)
    {
        juce::StringArray args { path ("in.wav"), "--json", "-q", "-o", path ("out.wav") };
        args.addArray (extra);
        const auto r = runTool (args);
        EXPECT_EQ (r.exitCode, 0) << args.joinIntoString (" ") << "\n" << r.output;
        return juce::JSON::parse (r.output)["chain"];
    }

    void SetUp() override
    {
        RenderToolFixture::SetUp();
        // The 8000 frames are the length that the dry and the standard output tests read back.
        writeAudio ("in.wav", 2, 44100.0, 8000);
    }
};

TEST_F (RenderChainOptions, ListsTheNineteenEffectsWithTheirTiers)
{
    const auto r = runTool ({ "--list-effects" });
    EXPECT_EQ (r.exitCode, 0);
    juce::StringArray lines;
    // Without trimEnd the last line break would add an empty twentieth line.
    lines.addLines (r.output.trimEnd());
    ASSERT_EQ (lines.size(), 19) << r.output;
    EXPECT_EQ (lines[0].trim(), "1  EQ              N");
    EXPECT_EQ (lines[12].trim(), "13  Ring Modulator  SSR");
    EXPECT_EQ (lines[18].trim(), "19  8-Bit           SSR");
}

TEST_F (RenderChainOptions, SetsTheChainByNameWithAmountsBypassAndMix)
{
    // The empty entry between the commas keeps its place: slot 1 is Tape Delay, slot 2 is empty
    // and slot 3 is Plate Reverb. Slot 4 is not named and stays empty too. The options count slots
    // from 1 and the JSON array from 0, so "3=90" is read back from index 2. Names match whatever
    // their case.
    const auto chain = chainOf ({ "--chain", "tape delay, , PLATE REVERB", "--mix", "40", "--amount", "1=12.5", "--amount", "3=90",
                                  "--bypass", "3", "--seed", "2" });
    const auto* slots = chain["slots"].getArray();
    ASSERT_NE (slots, nullptr);
    ASSERT_EQ (slots->size(), 4);
    EXPECT_EQ ((*slots)[0]["effect"].toString(), "Tape Delay");
    EXPECT_EQ ((*slots)[0]["tier"].toString(), "SR");
    EXPECT_TRUE ((*slots)[1]["effect"].isVoid());
    EXPECT_EQ ((*slots)[2]["effect"].toString(), "Plate Reverb");
    EXPECT_TRUE ((*slots)[3]["effect"].isVoid());
    EXPECT_DOUBLE_EQ ((double) (*slots)[0]["amount"]["value"], 12.5);
    EXPECT_DOUBLE_EQ ((double) (*slots)[2]["amount"]["value"], 90.0);
    EXPECT_FALSE ((bool) (*slots)[0]["bypass"]);
    EXPECT_TRUE ((bool) (*slots)[2]["bypass"]);
    EXPECT_DOUBLE_EQ ((double) chain["mix"]["value"], 40.0);
    EXPECT_EQ ((*slots)[0]["p"].getArray()->size(), 3);
    EXPECT_EQ ((*slots)[0]["settings"]["time"]["unit"].toString(), "ms") << juce::JSON::toString (chain);
    EXPECT_TRUE ((*slots)[0]["settings"]["time"]["text"].toString().endsWith (" ms")) << juce::JSON::toString (chain);
    EXPECT_EQ ((*slots)[2]["settings"]["size"]["unit"].toString(), "%");
}

TEST_F (RenderChainOptions, TheReportNamesEachSettingInItsOwnUnits)
{
    const auto r = runTool ({ path ("in.wav"), "-o", path ("out.wav"), "--chain", "Reverse Delay, EQ, Lo-Fi, Pitch Shifter" });
    ASSERT_EQ (r.exitCode, 0) << r.output;
    // The spaces belong to the check: " Hz" must stand apart from its number, and "gain " must be
    // followed by something.
    for (const auto* text : { "length ", " beats", "frequency ", " Hz", "gain ", " dB", "hiss ", "crackle ", " semitones" })
        EXPECT_TRUE (r.output.contains (text)) << text << "\n" << r.output;
}

TEST_F (RenderChainOptions, ADryRenderIsTheInputItself)
{
    ASSERT_EQ (runTool ({ path ("in.wav"), "-q", "--dry", "--float", "-o", path ("dry.wav") }).exitCode, 0);
    auto in = read (path ("in.wav")), out = read (path ("dry.wav"));
    ASSERT_TRUE (in != nullptr && out != nullptr);
    juce::AudioBuffer<float> x (2, 8000), y (2, 8000);
    in->read (&x, 0, 8000, 0, true, true);
    out->read (&y, 0, 8000, 0, true, true);
    // Equality is exact, with no tolerance, so even a gain change in the last bit would fail.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8000; ++i)
            ASSERT_EQ (x.getSample (c, i), y.getSample (c, i)) << c << " " << i;
}

TEST_F (RenderChainOptions, FindsPresetsByNameBesideItAndInThePresetFolder)
{
    // HOME is the scratch folder, so the user's own presets are never read or written.
    const auto home = dir.getChildFile ("home");
    const auto folder = home.getChildFile ("Documents/Pelmora Presets");
    ASSERT_TRUE (folder.createDirectory());
    // The name is given without an extension; the cases below find it both as "stored" and as
    // "stored.brixel".
    ASSERT_EQ (runTool ({ path ("in.wav"), "-q", "--chain", "Glitch", "--save-preset", folder.getChildFile ("stored").getFullPathName() }).exitCode, 0);
    ASSERT_EQ (runTool ({ path ("in.wav"), "-q", "--chain", "Phaser", "--save-preset", path ("here") }).exitCode, 0);

    struct Case { const char* name; const char* effect; };
    // "stored" lies only in the preset folder and "here" only in the working folder. Their effects
    // differ, so the line for slot 1 tells which file was loaded.
    for (const auto& c : { Case { "stored", "Glitch" }, Case { "stored.brixel", "Glitch" }, Case { "here", "Phaser" }, Case { "here.brixel", "Phaser" } })
    {
        // Goes through the shell so that HOME changes for this one command and not for the test
        // process.
        const auto r = runShell ("HOME=\"$PWD/home\" \"$R\" in.wav -o out.wav --preset " + juce::String (c.name), dir);
        EXPECT_EQ (r.exitCode, 0) << c.name << "\n" << r.output;
        EXPECT_TRUE (r.output.contains (juce::String ("Slot 1: ") + c.effect)) << c.name << "\n" << r.output;
    }
    const auto missing = runShell ("HOME=\"$PWD/home\" \"$R\" in.wav -o out.wav --preset nowhere", dir);
    // A preset that cannot be found gives 2, whereas the unusable options of the next test give 1.
    EXPECT_EQ (missing.exitCode, 2);
    EXPECT_TRUE (missing.output.contains ("cannot find the preset 'nowhere'")) << missing.output;
}

TEST_F (RenderChainOptions, RefusesChainOptionsItCannotUse)
{
    struct Case { juce::StringArray args; const char* message; };
    // Many cases sit just outside a range: slots 0 and 5 around 1 to 4, 101 and -1 around 0 to
    // 100, 1000 above 999. "-1" must also be taken as the value of --mix and not as an option of
    // its own. Each message is only the fragment that has to appear.
    const Case cases[] = {
        { { "--chain", "Tape Delay, Kazoo" }, "no effect is called 'Kazoo'" },
        { { "--chain", "EQ, EQ, EQ, EQ, EQ" }, "at most 4 effects" },
        { { "--amount", "5=20" }, "slot from 1 to 4" },
        { { "--amount", "2" }, "SLOT=PCT" },
        { { "--amount", "2=101" }, "percentage from 0 to 100" },
        { { "--bypass", "0" }, "slot from 1 to 4" },
        { { "--mix", "-1" }, "percentage from 0 to 100" },
        { { "-j", "0" }, "from 1 to 256" },
        { { "--variations", "1000" }, "from 1 to 999" },
        { { path ("in.wav"), path ("in.wav"), "-o", path ("x.wav") }, "for several inputs" },
        { { "--variations", "2", "-o", "-" }, "-O DIR" },
    };
    for (const auto& c : cases)
    {
        const auto r = runTool (c.args);
        EXPECT_EQ (r.exitCode, 1) << c.args.joinIntoString (" ") << "\n" << r.output;
        EXPECT_TRUE (r.output.contains (c.message)) << c.args.joinIntoString (" ") << "\n" << r.output;
    }
}

TEST_F (RenderChainOptions, WritesAWavStreamToStandardOutput)
{
    // The report goes to standard error, which keeps standard output pure audio. Both runs share
    // the seed and have no tail, so their samples can be compared one by one, and && lets a
    // failure of either reach the exit code.
    const auto r = runShell ("\"$R\" in.wav --seed 4 --tail 0 -o - > piped.wav 2> report.txt && \"$R\" -q in.wav --seed 4 --tail 0 -o file.wav", dir);
    ASSERT_EQ (r.exitCode, 0) << r.output;
    EXPECT_TRUE (dir.getChildFile ("report.txt").loadFileAsString().contains ("Pull tier: "));
    auto piped = read (path ("piped.wav")), file = read (path ("file.wav"));
    ASSERT_TRUE (piped != nullptr && file != nullptr);
    // The reader takes the length from the header, so this also shows that the streamed header
    // states the true number of frames.
    ASSERT_EQ (piped->lengthInSamples, 8000);
    EXPECT_EQ (piped->numChannels, 2u);
    EXPECT_EQ (piped->bitsPerSample, 24u);
    juce::AudioBuffer<float> x (2, 8000), y (2, 8000);
    piped->read (&x, 0, 8000, 0, true, true);
    file->read (&y, 0, 8000, 0, true, true);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8000; ++i)
            ASSERT_EQ (x.getSample (c, i), y.getSample (c, i)) << c << " " << i;
}

TEST_F (RenderChainOptions, SaysItsVersion)
{
    const auto r = runTool ({ "--version" });
    EXPECT_EQ (r.exitCode, 0);
    // The version macro is a string literal, joined to the name at compile time. Text may follow
    // it.
    EXPECT_TRUE (r.output.startsWith ("pelmora-render " PELMORA_PROJECT_VERSION)) << r.output;
}

} // namespace
