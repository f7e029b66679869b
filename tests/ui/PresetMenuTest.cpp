/*
 * Saves and loads presets through the editor in a scratch folder and judges the result by the
 * files on disk and by the processor's state as XML text. A good load must bring the saved text
 * back exactly; a bad file, a cancelled choice or a dismissed menu must leave it unchanged. Each
 * test gets its own folder, which is deleted with all its contents afterwards.
 */
#include "tests/ui/UiDriver.h"

#include "engine/PresetFile.h"

namespace
{
using pmtest::EditorTest;

/** An editor whose preset files go to a scratch folder. */
class PresetFiles : public EditorTest
{
protected:
    juce::TemporaryFile scratch;
    juce::File dir;

    void SetUp() override
    {
        EditorTest::SetUp();
        // TemporaryFile only picks an unused name; nothing exists there until the next line makes
        // it a folder.
        dir = scratch.getFile();
        dir.createDirectory();
    }
    // The folder has to go with its contents here: TemporaryFile's destructor deletes a plain file
    // or an empty folder, not a full one.
    void TearDown() override { dir.deleteRecursively(); }

    /** Everything a preset must restore, as the state document with the slots in it. */
    juce::String stateText() { return proc().createStateXml()->toString(); }
};

TEST_F (PresetFiles, SavingAlwaysGivesTheBrixelExtension)
{
    struct Case { const char* chosen; const char* written; };
    // Only the last extension is replaced, so my.take.txt keeps its inner dot and becomes
    // my.take.brixel, and a name that already ends in .brixel is not given a second one.
    const Case cases[] = { { "bright", "bright.brixel" }, { "my.take.txt", "my.take.brixel" }, { "x.brixel", "x.brixel" } };
    for (const auto& c : cases)
    {
        editor->savePreset (dir.getChildFile (c.chosen));
        const auto file = dir.getChildFile (c.written);
        ASSERT_TRUE (file.existsAsFile()) << c.chosen;
        const auto text = file.loadFileAsString();
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Pelmora>")) << text;
        EXPECT_TRUE (text.contains ("\r\n")) << "CRLF line ends";
    }
    EXPECT_FALSE (dir.getChildFile ("my.take.txt").exists());

    editor->savePreset (juce::File());   // cancelled
    // Three files for three cases: the cancelled save has written nothing, under any name.
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles), 3);
}

TEST_F (PresetFiles, LoadingAnUneditedFileRestoresEverything)
{
    auto& p = proc();
    p.slots[1].locked = true;
    p.chain.setGlobalLock (true);
    host.setParam ("mix", 33.3f);
    host.setParam ("byp2", 1.0f);
    host.setSlot (3, 17, 0.25f, 1.5f, 0.75f);
    const auto saved = stateText();
    editor->savePreset (dir.getChildFile ("chain"));

    // Change everything, then load.
    p.chain.setGlobalLock (false);
    p.slots[1].locked = false;
    p.roll();
    host.setParam ("mix", 90.0f);
    host.setParam ("byp2", 0.0f);
    // Guards the test itself: if the changes above had no effect, a load that did nothing would
    // pass.
    ASSERT_NE (stateText(), saved);

    editor->loadPreset (dir.getChildFile ("chain.brixel"));
    EXPECT_EQ (stateText(), saved);
    // Loading must also update the mix the editor remembers. It is kept as the normalised value,
    // so 33.3 becomes 0.333.
    EXPECT_FLOAT_EQ (editor->rememberedMix(), p.apvts.getParameter ("mix")->getValue());
    EXPECT_NEAR (editor->rememberedMix(), 0.333f, 1e-6f);
}

TEST_F (PresetFiles, FilesThatAreNotPresetsChangeNothing)
{
    dir.getChildFile ("text.brixel").replaceWithText ("just some words");
    dir.getChildFile ("empty.brixel").create();
    dir.getChildFile ("foreign.brixel").replaceWithText ("<?xml version=\"1.0\"?><Other><PARAM id=\"mix\" value=\"5\"/></Other>");
    // The root tag is right but the text is not valid UTF-8: 0xe2 opens a three-byte sequence and
    // another lead byte follows. The length is 9 + 2 + 10 = 21 bytes.
    dir.getChildFile ("binary.brixel").replaceWithData ("<Pelmora>\xe2\xe2</Pelmora>", 21);
    dir.getChildFile ("folder.brixel").createDirectory();

    // 61 differs from the 5 in foreign.brixel, so a loader that ignored the root tag would be
    // caught by the comparison.
    host.setParam ("mix", 61.0f);
    const auto before = stateText();
    for (auto* name : { "text.brixel", "empty.brixel", "foreign.brixel", "binary.brixel", "folder.brixel", "missing.brixel" })
    {
        editor->loadPreset (dir.getChildFile (name));
        EXPECT_EQ (stateText(), before) << name;
    }
    editor->loadPreset (juce::File());   // cancelled
    EXPECT_EQ (stateText(), before);
}

TEST_F (PresetFiles, AFailedSaveLeavesTheTargetAlone)
{
    // The target is a folder: the write goes to a temporary file that can never replace it.
    const auto target = dir.getChildFile ("taken.brixel");
    target.createDirectory();
    target.getChildFile ("keep").replaceWithText ("kept");
    editor->savePreset (target);
    EXPECT_TRUE (target.isDirectory());
    EXPECT_EQ (target.getChildFile ("keep").loadFileAsString(), "kept");

    // An existing preset is replaced whole.
    const auto good = dir.getChildFile ("good.brixel");
    good.replaceWithText ("old");
    editor->savePreset (good);
    EXPECT_TRUE (good.loadFileAsString().contains ("<SLOTS"));
    // findFiles leaves out the folder taken.brixel, so good.brixel is the one file counted.
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file left behind";
}

TEST_F (PresetFiles, DismissingTheMenuDoesNothing)
{
    const auto before = stateText();
    // 0 is the result juce::PopupMenu gives when it is closed without a choice.
    editor->presetMenuChosen (0);
    EXPECT_EQ (stateText(), before);
}

TEST (PresetFolder, LivesInTheDocumentsFolder)
{
    const auto folder = pm::presetFolder();
    EXPECT_EQ (folder.getFileName(), "Pelmora Presets");
    EXPECT_EQ (folder.getParentDirectory(), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
}

} // namespace
