#include "tests/support/Host.h"

#include "engine/PresetFile.h"
#include "engine/StateDocument.h"
#include "engine/XmlScreen.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using pmtest::Host;
using Outcome = pm::DocumentRead::Outcome;

pm::DocumentRead read (const std::string& text) { return pm::readStateDocument (text.data(), text.size()); }

std::string repeated (const std::string& s, int times)
{
    std::string result;
    result.reserve (s.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        result += s;
    return result;
}

/** A document nested `depth` elements deep, the root included. */
std::string nested (int depth)
{
    return "<Pelmora>" + repeated ("<a>", depth - 1) + repeated ("</a>", depth - 1) + "</Pelmora>";
}

juce::MemoryBlock envelope (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) pm::stateEnvelopeMagic);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

TEST (StateDocument, ScreeningReadsMarkupAsJucesParserDoes)
{
    struct Case { const char* text; Outcome outcome; };
    const Case cases[] = {
        { "<Pelmora/>", Outcome::document },
        { "<?xml version=\"1.0\"?>\r\n<!-- saved --><Pelmora a='1'\tb = \"2\"/>", Outcome::document },
        { "<Pelmora/>anything after the root, < even", Outcome::document },
        { "<Pelmora a=\"&amp;&LT;&quot;&apos;&gt;&#233;&#xE9;&#x1F3B2;\"/>", Outcome::document },
        { "<Pelmora><![CDATA[<a><a>]]><!-- <a><a> --></Pelmora>", Outcome::document },
        { "<Pelmora>text &lt;a&gt; more<SLOTS/></Other>", Outcome::document },   // JUCE ends an element at any end tag

        // One rule for the root's name, exactly as the parameter tree's type is written.
        { "<pelmora/>", Outcome::notPelmora },
        { "<PELMORA/>", Outcome::notPelmora },
        { "<Pelmora2/>", Outcome::notPelmora },
        { "<x:Pelmora/>", Outcome::notPelmora },

        // A DTD could make the parser read entity texts as elements, each inside the last.
        { "<!DOCTYPE Pelmora [<!ENTITY e \"<b>&e;</b>\">]><Pelmora>&e;</Pelmora>", Outcome::notPelmora },

        // Readings of JUCE's own: undeclared entities, references to no character, unquoted
        // values, markup it skips where XML allows none, names beyond ASCII.
        { "<Pelmora>&foo;</Pelmora>", Outcome::notXml },
        { "<Pelmora a=\"&#xD800;\"/>", Outcome::notXml },
        { "<Pelmora a=\"&#0;\"/>", Outcome::notXml },
        { "<Pelmora a=\"&#x110000;\"/>", Outcome::notXml },
        { "<Pelmora a=\"&#x\"/>", Outcome::notXml },
        { "<Pelmora a=\"&\"/>", Outcome::notXml },
        { "<Pelmora a=1/>", Outcome::notXml },
        { "<Pelmora < b/></Pelmora>", Outcome::notXml },
        { "<Pelmora><\xc3\xa9/></Pelmora>", Outcome::notXml },
        { "<Pelmora>< a/></Pelmora>", Outcome::notXml },
        { "<Pelmora><!ELEMENT x></Pelmora>", Outcome::notXml },
        { "\xc2\xa0<Pelmora/>", Outcome::notXml },
        { "text<Pelmora/>", Outcome::notXml },

        // Unterminated constructs.
        { "<Pelmora>", Outcome::notXml },
        { "<Pelmora a=\"1/>", Outcome::notXml },
        { "<Pelmora><!-- </Pelmora>", Outcome::notXml },
        { "<Pelmora><![CDATA[ </Pelmora>", Outcome::notXml },
        { "<Pelmora></Pelmora", Outcome::notXml },
        { "<?xml version=\"1.0\"<Pelmora/>", Outcome::notXml },
    };
    for (const auto& c : cases)
    {
        const auto result = read (c.text);
        EXPECT_EQ (result.outcome, c.outcome) << c.text;
        EXPECT_EQ (result.xml != nullptr, c.outcome == Outcome::document) << c.text;
    }

    const auto references = read (cases[3].text);
    ASSERT_NE (references.xml, nullptr);
    EXPECT_EQ (references.xml->getStringAttribute ("a"),
               juce::String (juce::CharPointer_UTF8 ("&<\"'>\xc3\xa9\xc3\xa9\xf0\x9f\x8e\xb2")));
}

TEST (StateDocument, NestingBeyondTheBoundIsRefusedBeforeParsing)
{
    EXPECT_EQ (read (nested (pm::maxDocumentDepth)).outcome, Outcome::document);
    EXPECT_EQ (read (nested (pm::maxDocumentDepth + 1)).outcome, Outcome::notPelmora);

    // End tags inside values, comments and CDATA close nothing, for the parser or the count.
    const auto hidden = "<Pelmora>" + repeated ("<a x=\"</a>\"><!--</a>--><![CDATA[</a>]]>", pm::maxDocumentDepth) + "</Pelmora>";
    EXPECT_EQ (read (hidden).outcome, Outcome::notPelmora);

    // Ten thousand levels of host state (70 KB) once overflowed the stack inside JUCE's parser.
    Host host;
    host.setParam ("mix", 40.0f);
    const auto before = host.saveState();
    host.restoreState (envelope ("<Pelmora><PARAM id=\"mix\" value=\"10\"/>" + repeated ("<a>", 10000) + "</Pelmora>"));
    EXPECT_EQ (host.saveState(), before);

    // Thirty thousand levels of preset (210 KB) once killed the render tool and the Standalone.
    const juce::TemporaryFile file (pm::presetExtension);
    ASSERT_TRUE (file.getFile().replaceWithText (nested (30000)));
    const auto preset = pm::readPresetFile (file.getFile());
    EXPECT_EQ (preset.outcome, Outcome::notPelmora);
    EXPECT_EQ (preset.xml, nullptr);
    EXPECT_EQ (pm::readPresetFile (file.getFile().getSiblingFile ("missing.brixel")).outcome, Outcome::notXml);
}

TEST (StateDocument, ProcessingInstructionsInsideTheRootAreLeftOut)
{
    // JUCE's parser never returned from an instruction followed by text inside an element.
    struct Case { const char* text; Outcome outcome; };
    const Case cases[] = {
        { "<Pelmora><?x?>t</Pelmora>", Outcome::document },
        { "<?xml version=\"1.0\"?><Pelmora a=\"1\"><?p q?> text <SLOTS pull=\"2\"/></Pelmora>", Outcome::document },
        { "<Pelmora><?never closed t</Pelmora>", Outcome::notXml },
    };
    for (const auto& c : cases)
        EXPECT_EQ (read (c.text).outcome, c.outcome) << c.text;

    const auto withSlots = read (cases[1].text);
    ASSERT_NE (withSlots.xml, nullptr);
    EXPECT_EQ (withSlots.xml->getChildByName ("SLOTS")->getIntAttribute ("pull"), 2);

    // Only instructions in the content go: inside a value the same characters are text.
    const auto inValue = read ("<Pelmora a=\"x<?p?>y\"><?p?></Pelmora>");
    ASSERT_NE (inValue.xml, nullptr);
    EXPECT_EQ (inValue.xml->getStringAttribute ("a"), "x<?p?>y");

    // A megabyte of them once took more than a minute to remove.
    const auto screened = pm::screenXml ("<Pelmora>" + repeated ("<?p?>", 200000) + "<b/></Pelmora>", pm::maxDocumentDepth);
    EXPECT_EQ (screened.verdict, pm::Screening::fit);
    EXPECT_EQ (screened.text, "<Pelmora><b/></Pelmora>");

    Host host;
    host.restoreState (envelope ("<Pelmora>" + repeated ("<?p?>", 200000) + "<PARAM id=\"mix\" value=\"25\"/>text</Pelmora>"));
    EXPECT_FLOAT_EQ (host.param ("mix"), 25.0f);
}

TEST (StateDocument, EveryCommittedFuzzInputLoadsSafely)
{
    // The fuzz targets' seeds hold a reproducer of every fault found in loading; the suite
    // replays them, so they stay covered in the sanitizer builds as well.
    const juce::File corpus (PELMORA_FUZZ_CORPUS);
    int inputs = 0;
    for (auto* kind : { "state", "xml", "preset" })
        for (const auto& file : corpus.getChildFile (kind).findChildFiles (juce::File::findFiles, false))
        {
            Host host;
            host.prepare();
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
            if (juce::String (kind) == "state")
                host.restoreState (bytes);
            else if (const auto document = pm::readStateDocument (bytes.getData(), bytes.getSize()); document.xml != nullptr)
                host.processor().loadStateXml (*document.xml);

            auto buffer = pmtest::makeBuffer (2, 2048, [] (int, int i) { return 0.5f * std::sin (0.01f * (float) i); });
            host.process (buffer);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 2048; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << file.getFileName();
            ++inputs;
        }
    EXPECT_GT (inputs, 0);
}

} // namespace
