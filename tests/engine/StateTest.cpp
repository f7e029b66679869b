/*
 * Checks how the plug-in's state is written, read back and defended against odd input. A Host's
 * processor builds an XML document, which saveState() delivers inside a binary envelope;
 * restoreState() takes such an envelope, while loadStateXml() takes an element that is already
 * parsed, so tests can enter at either level. Many tests save before and after a load and compare
 * the blocks byte for byte to show that a refused document changed nothing. Others load into a
 * second Host and compare slots, parameters or the audio itself. The number readers beneath the
 * loader are tested on their own.
 */
#include "tests/support/Host.h"
#include "tests/support/Signals.h"

#include "dsp/SafeNumbers.h"
#include "engine/StateDocument.h"
#include "engine/StateText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>

namespace
{
using pmtest::Host;

// Gives null for text that does not parse, and the callers dereference or hand on the result
// unchecked, so the texts passed here must be well formed.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text) { return juce::parseXML (text); }

/** A document with the given SLOTS element text and the parameters as saved by `host`. */
std::unique_ptr<juce::XmlElement> withSlots (Host& host, const juce::String& slotsXml)
{
    // The saved document already has a SLOTS element, which must go first: the loader takes the
    // first one it meets, so an appended element would otherwise be ignored.
    auto doc = host.processor().createStateXml();
    doc->removeChildElement (doc->getChildByName ("SLOTS"), true);
    // The document takes ownership of the new child and deletes it later, hence release().
    doc->addChildElement (parse (slotsXml).release());
    return doc;
}

TEST (StateText, LeadingIntegersSaturateInsteadOfWrapping)
{
    struct Case { const char* text; int value; };
    // Reading stops at the first character that does not fit, so "19abc" gives 19 and "3.9" gives
    // 3. A plus sign is not accepted here, though leadingDouble takes one. 2147483648 is one above
    // the largest int and stays at 2147483647 instead of turning negative.
    const Case cases[] = {
        { "7", 7 }, { "  -2", -2 }, { "19abc", 19 }, { "abc", 0 }, { "", 0 }, { "3.9", 3 }, { "+4", 0 },
        { "2147483647", 2147483647 }, { "2147483648", 2147483647 }, { "99999999999999999999", 2147483647 },
        { "-2147483648", std::numeric_limits<int>::min() }, { "-99999999999", std::numeric_limits<int>::min() },
    };
    for (const auto& c : cases)
        EXPECT_EQ (pm::leadingInt (c.text), c.value) << '"' << c.text << '"';

    struct DoubleCase { const char* text; double value; };
    const double inf = std::numeric_limits<double>::infinity();
    // One sign at most is read, so "+-5" gives 0. The exponents with ten or more digits do not fit
    // an int; they must still end at infinity or zero, not wrap to some ordinary power. "0x10" is
    // no hexadecimal number here: reading stops after the 0.
    const DoubleCase doubles[] = {
        { "0.5", 0.5 }, { "  -2.25x", -2.25 }, { "+3", 3.0 }, { "+-5", 0.0 }, { "-+5", 0.0 }, { ".5", 0.5 }, { "1e3", 1000.0 }, { "abc", 0.0 }, { "", 0.0 },
        { "1e99999999999", inf }, { "-1e2222222222", -inf }, { "1e-99999999999", 0.0 }, { "-inf", -inf }, { "0x10", 0.0 },
    };
    for (const auto& c : doubles)
        EXPECT_EQ (pm::leadingDouble (c.text), c.value) << '"' << c.text << '"';
    // NaN is unequal to itself, so it cannot stand in the table above, which compares with
    // EXPECT_EQ.
    EXPECT_TRUE (std::isnan (pm::leadingDouble ("nan")));

    struct BoolCase { const char* text; bool value; };
    // A number other than zero counts as true, as do the words true and yes in either case.
    // 4294967296 is 2 to the power 32: cut to 32 bits it would become 0 and read as false, while a
    // saturated reading stays nonzero.
    const BoolCase bools[] = {
        { "1", true }, { "2", true }, { "true", true }, { " TRUE ", true }, { "Yes", true }, { "-1", true },
        { "0", false }, { "false", false }, { "", false }, { "no", false }, { "4294967296", true },
    };
    for (const auto& c : bools)
        EXPECT_EQ (pm::textToBool (c.text), c.value) << '"' << c.text << '"';
}

TEST (State, DocumentLayoutMatchesTheFormat)
{
    Host host;
    auto& p = host.processor();
    // 0.25, 0.5, 0.75 and 0.125 are exact in binary, so their expected text is short and does not
    // hinge on how a float is rounded for printing.
    host.setSlot (0, 4, 0.25f, 0.5f, 0.75f);
    host.setSlot (1, 1, 0.125f, 0.5f, 0.5f);
    host.setSlot (2, 0);
    host.setSlot (3, 0);
    p.slots[1].locked = true;

    const auto xml = p.createStateXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Pelmora");
    // Ten parameters come first, at indices 0 to 9, and SLOTS follows as the eleventh child at
    // index 10.
    EXPECT_EQ (xml->getNumChildElements(), 11);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "PARAM");

    auto* slots = xml->getChildElement (10);
    ASSERT_EQ (slots->getTagName(), "SLOTS");
    EXPECT_EQ (slots->getAttributeName (0), "pull");
    EXPECT_EQ (slots->getAttributeName (1), "glock");
    EXPECT_EQ (slots->getStringAttribute ("glock"), "0");

    const char* expected[4][5] = { { "4", "0.25", "0.5", "0.75", "0" }, { "1", "0.125", "0.5", "0.5", "1" },
                                   { "0", "0.5", "0.5", "0.5", "0" }, { "0", "0.5", "0.5", "0.5", "0" } };
    const char* names[5] = { "type", "p0", "p1", "p2", "locked" };
    ASSERT_EQ (slots->getNumChildElements(), 4);
    for (int i = 0; i < 4; ++i)
    {
        auto* slot = slots->getChildElement (i);
        EXPECT_EQ (slot->getTagName(), "SLOT");
        for (int a = 0; a < 5; ++a)
        {
            // Attributes are looked up by position, not by name, so a change in their order fails
            // the test even when the values are right.
            EXPECT_EQ (slot->getAttributeName (a), names[a]);
            EXPECT_EQ (slot->getAttributeValue (a), expected[i][a]) << "slot " << i << " " << names[a];
        }
    }
}

TEST (State, RoundTripRestoresEverythingExactly)
{
    Host source (2, 5);
    auto& s = source.processor();
    s.slots[2].locked = true;
    s.chain.setGlobalLock (true);
    source.setParam ("mix", 37.3f);
    source.setParam ("byp1", 1.0f);
    // 1.7 and -3.0e-8 lie outside 0 to 1 on purpose: settings are stored as they are, and clamping
    // or coarse rounding on either side would fail the exact comparison below.
    source.setSlot (3, 16, 0.1f, 1.7f, -3.0e-8f);
    const auto saved = source.saveState();

    Host target (2, 6);
    target.restoreState (saved);
    auto& t = target.processor();

    EXPECT_EQ (t.chain.tier(), s.chain.tier());
    EXPECT_TRUE (t.chain.globalLock());
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (t.slots[i].type.load(), s.slots[i].type.load());
        EXPECT_EQ (t.slots[i].locked.load(), s.slots[i].locked.load());
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ (t.slots[i].params[k].load(), s.slots[i].params[k].load()) << "slot " << i << " p" << k;
    }
    for (auto* id : { "mix", "bypass", "amt0", "byp0", "amt1", "byp1", "amt2", "byp2", "amt3", "byp3" })
        EXPECT_EQ (target.param (id), source.param (id)) << id;
    // The loop above only shows that both hosts agree; this pins the value that was set, so a
    // setting lost before the save is noticed too.
    EXPECT_FLOAT_EQ (target.param ("mix"), 37.3f);
    // Saving again from the target must give the same bytes, which also covers anything in the
    // document that the checks above do not name.
    EXPECT_EQ (target.saveState(), saved);

    // The envelope: magic, length of the text, the text, one zero byte.
    const auto* bytes = static_cast<const juce::uint8*> (saved.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The nine bytes outside the text are four of magic, four of length and the closing zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) saved.getSize() - 9);
    EXPECT_EQ (bytes[saved.getSize() - 1], 0);
    // The text starts after the eight header bytes, and it can be read without a length because of
    // the zero byte at its end.
    EXPECT_TRUE (juce::String::fromUTF8 ((const char*) bytes + 8).startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
}

TEST (State, ALoadTellsTheHostEveryValueExactly)
{
    // A host keeps its own copy of each value: a load must tell it every one, also those the
    // plug-in already read as the state has them, and a switch a host set to a fraction must
    // come out exactly off or on.
    Host source (2, 5);
    source.setParam ("mix", 37.3f);
    source.setParam ("byp1", 1.0f);
    const auto saved = source.saveState();

    Host target (2, 6);
    auto& t = target.processor();
    // The target already holds the saved mix, so a load that announced only changed values would
    // leave this parameter out and fail below.
    target.setParam ("mix", 37.3f);
    juce::AudioProcessorParameter& byp0 = t.parameters.slots[0].bypass;
    juce::AudioProcessorParameter& byp1 = t.parameters.slots[1].bypass;
    // setValue() does not notify listeners, and it can leave a fraction in a switch. The load has
    // to replace 0.31 with exactly 0 and 0.8 with exactly 1, though neither switch changes its
    // position.
    byp0.setValue (0.31f);   // off, as in the state
    byp1.setValue (0.8f);    // on, as in the state

    // Keeps the latest normalised value announced for each parameter index. An earlier
    // announcement is overwritten, so what counts is the value a host would be left with.
    struct Heard : juce::AudioProcessorListener
    {
        std::map<int, float> last;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { last[index] = value; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } heard;
    // Added only after the set-up above, so that just the load is heard, and removed before the
    // checks because the listener lives on the stack.
    t.addListener (&heard);
    target.restoreState (saved);
    t.removeListener (&heard);

    const auto& parameters = t.getParameters();
    for (auto* param : parameters)
    {
        const int i = param->getParameterIndex();
        // A map holds a key once at most, so a count of 1 means announced at least once, not
        // exactly once.
        ASSERT_EQ (heard.last.count (i), 1u) << param->getName (32) << " was not announced";
        EXPECT_EQ (heard.last[i], param->getValue()) << param->getName (32);
    }
    EXPECT_EQ (byp0.getValue(), 0.0f);
    EXPECT_EQ (byp1.getValue(), 1.0f);
    EXPECT_EQ (target.param ("mix"), source.param ("mix"));
}

TEST (State, ALoadedStateSoundsTheSameWhateverPlayedBefore)
{
    // A host may run an instance's random start-up chain before it restores the project. Two
    // instances that played different audio through the same types at other settings and levels
    // must give the same samples once they hold the same state. Glitch and Lo-Fi draw random
    // numbers from generators of their own and are left out.
    std::vector<int> types;
    for (int t = 1; t <= pm::numFxTypes; ++t)
        if (t != (int) pm::FxType::glitch && t != (int) pm::FxType::loFi)
            types.push_back (t);

    for (size_t first = 0; first < types.size(); first += pm::numSlots)
    {
        // Wraps around the end of the list, so the last group fills its slots with types from the
        // front. With 17 types and 4 slots, the group starting at 16 would use indices 16, 0, 1
        // and 2.
        const auto typeOf = [&] (int slot) { return types[(first + (size_t) slot) % types.size()]; };

        Host saved (2, 1);
        for (int i = 0; i < pm::numSlots; ++i)
        {
            saved.setSlot (i, typeOf (i), 0.2f + 0.1f * (float) i, 0.7f, 0.4f);
            saved.setParam (pm::paramIds::amount (i), 60.0f + 10.0f * (float) i);
        }
        saved.setParam ("mix", 80.0f);
        const auto state = saved.saveState();

        Host a (2, 2), b (2, 3);
        juce::AudioBuffer<float> outA (2, 512), outB (2, 512);
        for (auto* host : { &a, &b })
        {
            // Puts the two hosts far apart before the load: one plays with settings 0.9, 0.1, 0.9
            // and levels of 90, the other with 0.05, 0.95, 0.05 and levels of 5.
            const float other = host == &a ? 0.9f : 0.05f;
            for (int i = 0; i < pm::numSlots; ++i)
            {
                host->setSlot (i, typeOf (i), other, 1.0f - other, other);
                host->setParam (pm::paramIds::amount (i), 100.0f * other);
            }
            host->setParam ("mix", 100.0f * other);
            host->prepare (44100.0, 512);
            // 40 blocks of 512 are 20480 samples, nearly half a second at 44.1 kHz, which gives
            // the effects time to build up differing internal state.
            for (int block = 0; block < 40; ++block)
            {
                pmtest::fillSine (outA, host == &a ? 330.0 : 97.0, 44100.0, host == &a ? 0.8f : 0.3f, 512 * block);
                host->process (outA);
            }
            // No prepare() follows, so the load itself has to drop whatever the effects, fades and
            // level ramps still hold from the audio before.
            host->restoreState (state);
        }

        for (int block = 0; block < 60; ++block)
        {
            pmtest::fillSine (outA, 220.0, 44100.0, 0.5f, 512 * block);
            // process() works in place, so the second host needs its own copy of the input before
            // the first one overwrites it.
            outB.makeCopyOf (outA);
            a.process (outA);
            b.process (outB);
            // The comparison is exact, without a tolerance: the slightest remainder of the earlier
            // audio counts. It covers 60 blocks, about 0.7 seconds, so a late echo is caught as
            // well.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ (outA.getSample (c, i), outB.getSample (c, i))
                        << "types " << typeOf (0) << ", " << typeOf (1) << ", " << typeOf (2) << ", " << typeOf (3)
                        << ": block " << block << ", channel " << c << ", sample " << i;
        }
    }
}

TEST (State, TolerantLoadOfSlotValues)
{
    struct Case
    {
        const char* slots;
        int pull;
        bool glock;
        int type0;
        float p0, p1;
        bool locked0;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Pull is held to 0 to 3 and type to 0 to 19: 7 becomes 3, 25 becomes 19, and 99999999999
    // first saturates as an int and then ends at 19. Settings are not clamped, so 1.7 stays and
    // 1e300 becomes infinity as a float. A missing setting reads 0.5, but an unreadable one, "x",
    // reads 0. In the last row OTHER still fills slot 0, so children count by position, not by
    // tag.
    const Case cases[] = {
        { R"(<SLOTS pull="7" glock="yes"><SLOT type="25" p0="1.7" locked="true"/></SLOTS>)", 3, true, 19, 1.7f, 0.5f, true },
        { R"(<SLOTS pull="-2"><SLOT type="-1" p0="x" p1="0.25" locked="YES"/></SLOTS>)", 0, false, 0, 0.0f, 0.25f, true },
        { R"(<SLOTS><SLOT type="12" locked="2"/></SLOTS>)", 0, false, 12, 0.5f, 0.5f, true },
        { R"(<SLOTS pull="-2147483648" glock="0"><SLOT type="99999999999" p0="1e300" p1="-1e300" locked="false"/></SLOTS>)",
          0, false, 19, inf, -inf, false },
        { R"(<SLOTS pull="2"><SLOT type="3" p0="nan" p1="-inf" locked=""/></SLOTS>)", 2, false, 3, nan, -inf, false },
        { R"(<SLOTS pull="1"><OTHER type="5" p0="0.75"/></SLOTS>)", 1, false, 5, 0.75f, 0.5f, false },
    };

    for (const auto& c : cases)
    {
        Host host;
        auto& p = host.processor();
        // Each document in the table has a single child, so slot 1 must keep the type this host
        // started with.
        const int before1 = p.slots[1].type.load();
        p.loadStateXml (*withSlots (host, c.slots));

        EXPECT_EQ (p.chain.tier(), c.pull) << c.slots;
        EXPECT_EQ (p.chain.globalLock(), c.glock) << c.slots;
        EXPECT_EQ (p.slots[0].type.load(), c.type0) << c.slots;
        EXPECT_EQ (p.slots[0].locked.load(), c.locked0) << c.slots;
        const float p0 = p.slots[0].params[0].load(), p1 = p.slots[0].params[1].load();
        // NaN never equals itself and needs its own check; the infinities in the table compare
        // equal as usual.
        if (std::isnan (c.p0)) EXPECT_TRUE (std::isnan (p0)) << c.slots;
        else EXPECT_EQ (p0, c.p0) << c.slots;
        EXPECT_EQ (p1, c.p1) << c.slots;
        EXPECT_EQ (p.slots[1].type.load(), before1) << "slots without a child keep their content";
    }
}

TEST (State, ForeignOrSlotlessDocumentsAndBadEnvelopes)
{
    Host host;
    auto& p = host.processor();
    host.setParam ("mix", 40.0f);
    const auto before = host.saveState();

    // Another root changes nothing, parameters included; the name is compared exactly.
    for (auto* root : { "Other", "pelmora", "PELMORA" })
    {
        // Carries both a parameter and a SLOTS element, so loading either part of a foreign
        // document would show in the saved block.
        p.loadStateXml (*parse (juce::String ("<") + root + R"(><PARAM id="mix" value="10"/><SLOTS pull="3"/></)" + root + ">"));
        EXPECT_EQ (host.saveState(), before) << root;
    }

    // Garbage envelopes.
    auto xmlEnvelope = [] (juce::uint32 magic, juce::int32 length, const juce::String& text) {
        // Magic and length are passed in separately from the text, so an envelope can contradict
        // its own contents.
        juce::MemoryOutputStream out;
        out.writeInt ((int) magic);
        out.writeInt (length);
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock();
    };
    const juce::String doc = R"(<?xml version="1.0"?><Pelmora><PARAM id="mix" value="10"/></Pelmora>)";
    // In order: no bytes, a header without text, a magic that is off by one, and lengths of zero
    // and below zero. A length of 20 cuts the document just before the > that closes its XML
    // declaration. The last has a valid header around text that is not XML.
    const juce::MemoryBlock bad[] = {
        {}, juce::MemoryBlock ("VC2!1234", 8), xmlEnvelope (0x21324357, doc.length(), doc),
        xmlEnvelope (0x21324356, 0, doc), xmlEnvelope (0x21324356, -5, doc),
        xmlEnvelope (0x21324356, 20, doc), xmlEnvelope (0x21324356, 12, "not xml at all"),
    };
    for (const auto& block : bad)
    {
        host.restoreState (block);
        EXPECT_EQ (host.saveState(), before) << "envelope of " << block.getSize() << " bytes";
    }

    // A stored length beyond the data is cut to what is there.
    host.restoreState (xmlEnvelope (0x21324356, 1 << 30, doc));
    EXPECT_FLOAT_EQ (host.param ("mix"), 10.0f);

    // Without SLOTS only the parameters change.
    const auto typeBefore = p.slots[0].type.load();
    const auto pullBefore = p.chain.tier();
    p.loadStateXml (*parse (R"(<Pelmora><PARAM id="mix" value="60"/></Pelmora>)"));
    EXPECT_FLOAT_EQ (host.param ("mix"), 60.0f);
    EXPECT_EQ (p.slots[0].type.load(), typeBefore);
    EXPECT_EQ (p.chain.tier(), pullBefore);
}

TEST (State, OutlandishParameterValuesStayUsable)
{
    struct Case { const char* value; float mix; };
    // Values beyond the range end at 0 or 100, and 33.33 becomes 33.3 because mix moves in steps
    // of a tenth. NaN gives 100 here but 50 for amt0 in the next test, so it is not simply sent to
    // the upper end.
    const Case cases[] = { { "1e300", 100.0f }, { "-1e300", 0.0f }, { "nan", 100.0f }, { "inf", 100.0f }, { "250", 100.0f },
                           { "33.33", 33.3f }, { "1e99999999999", 100.0f }, { " 12.5abc", 12.5f } };
    for (const auto& c : cases)
    {
        Host host;
        // 20 appears nowhere among the expected results, so a load that skipped the value would be
        // noticed.
        host.setParam ("mix", 20.0f);
        host.processor().loadStateXml (*parse (juce::String (R"(<Pelmora><PARAM id="mix" value=")") + c.value + "\"/></Pelmora>"));
        EXPECT_FLOAT_EQ (host.param ("mix"), c.mix) << c.value;

        // A value may look right when read back and still upset the audio, so a block is processed
        // with it as well.
        host.prepare();
        auto buffer = pmtest::makeBuffer (2, 1024, [] (int, int i) { return std::sin (0.05f * (float) i); });
        host.process (buffer);
        for (int i = 0; i < 1024; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i))) << c.value;
    }
}

TEST (State, EveryValueTheParameterTreeReadsIsChecked)
{
    // JUCE's tree takes a parameter's value from any child of the root that carries its ID,
    // the last one winning; infinities end at the range's ends, as JUCE puts them.
    const float nanFallback = 50.0f;   // the amount's default
    struct Case { const char* elements; float amount; };
    const Case cases[] = {
        { R"(<FOO id="amt0" value="nan"/>)", nanFallback },
        { R"(<FOO id="amt0" value="inf"/>)", 100.0f },
        { R"(<FOO id="amt0" value="-inf"/>)", 0.0f },
        { R"(<PARAM id="amt0" value="30"/><X id="amt0" value="1e99999999999"/>)", 100.0f },
        { R"(<PARAM id="amt0" value="30"/><PARAM id="amt0" value="-nan"/>)", nanFallback },
        { R"(<FOO id="amt0" value="+-5"/>)", 0.0f },
        { R"(<FOO id="amt0" value="42"/>)", 42.0f },
    };
    for (const auto& c : cases)
    {
        Host host;
        host.setParam ("amt0", 20.0f);
        auto doc = host.processor().createStateXml();
        // Takes out the document's own amt0, so that the elements under test are the sole source
        // of its value. The loop must stop after the removal, since the iterator would go on from
        // a deleted element.
        for (auto* child : doc->getChildIterator())
            if (child->getStringAttribute ("id") == "amt0")
            {
                doc->removeChildElement (child, true);
                break;
            }
        // An entry may hold two sibling elements, but XML allows one root, so they are wrapped in
        // x for parsing.
        const auto extra = parse (juce::String ("<x>") + c.elements + "</x>");
        // The children belong to the wrapper and are deleted with it, so the document is given
        // copies.
        for (auto* element : extra->getChildIterator())
            doc->addChildElement (new juce::XmlElement (*element));
        host.processor().loadStateXml (*doc);
        EXPECT_FLOAT_EQ (host.param ("amt0"), c.amount) << c.elements;

        host.prepare();
        auto buffer = pmtest::makeBuffer (2, 1024, [] (int, int i) { return std::sin (0.05f * (float) i); });
        host.process (buffer);
        for (int i = 0; i < 1024; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i))) << c.elements;
    }
}

TEST (State, SettingsAtTheFloatLimitsRoundTripBitExactly)
{
    using limits = std::numeric_limits<float>;
    // The extremes test whether the text carries enough digits and exponent range to give back the
    // same float. 16777217 is 2 to the power 24 plus 1, which a float cannot hold, so the value
    // that travels is 16777216.
    const float settings[][3] = { { limits::max(), -limits::max(), limits::min() },
                                  { limits::denorm_min(), -limits::denorm_min(), -0.0f },
                                  { 0.1f, std::nextafter (1.0f, 0.0f), 16777217.0f } };
    for (const auto& s : settings)
    {
        Host source, target;
        source.setSlot (0, 4, s[0], s[1], s[2]);
        target.restoreState (source.saveState());
        for (size_t k = 0; k < 3; ++k)
        {
            const float back = target.processor().slots[0].params[k].load();
            // Compares bytes because == treats -0.0 and 0.0 as equal and would miss a lost sign.
            EXPECT_EQ (std::memcmp (&s[k], &back, sizeof (float)), 0) << s[k] << " came back as " << back;
        }
    }

    struct Narrowing { double value; float expected; };
    const float maxF = std::numeric_limits<float>::max(), inf = std::numeric_limits<float>::infinity();
    // The largest float is 2^128 - 2^104. Adding half a step, 2^103, gives the midpoint to 2^128,
    // where rounding to nearest turns to infinity; the next double below it still rounds to the
    // largest float.
    const double roundsToInfinity = (double) maxF + 0x1p103;
    const Narrowing narrowing[] = {
        { 3.40282346638529e+38, maxF }, { -3.40282346638529e+38, -maxF },
        { std::nextafter (roundsToInfinity, 0.0), maxF }, { roundsToInfinity, inf }, { -roundsToInfinity, -inf },
        { 1.0e300, inf }, { 0.1, 0.1f }, { 1.0e-50, 0.0f },
    };
    for (const auto& c : narrowing)
        EXPECT_EQ (pm::toFloat (c.value), c.expected) << c.value;
}

TEST (State, ASecondSlotsElementNeitherLoadsNorSurvivesASave)
{
    Host host (2, 9);
    const auto doc = host.processor().createStateXml();
    doc->removeChildElement (doc->getChildByName ("SLOTS"), true);
    // The two elements differ in pull and in both types, so the checks below tell which one was
    // loaded: 2, 6 and 3 come from the first.
    for (auto* slots : { R"(<SLOTS pull="2"><SLOT type="6" p0="0.25"/><SLOT type="3"/></SLOTS>)",
                         R"(<SLOTS pull="1"><SLOT type="9" p0="0.75"/><SLOT type="11"/></SLOTS>)" })
        doc->addChildElement (parse (slots).release());

    host.processor().loadStateXml (*doc);
    auto& p = host.processor();
    EXPECT_EQ (p.chain.tier(), 2);
    EXPECT_EQ (p.slots[0].type.load(), 6);
    EXPECT_EQ (p.slots[1].type.load(), 3);

    // The surplus element must not linger in what the processor keeps and reappear on saving,
    // where a later load would face two again.
    const auto saved = p.createStateXml();
    int slotsElements = 0;
    for (auto* child : saved->getChildIterator())
        slotsElements += child->hasTagName ("SLOTS") ? 1 : 0;
    EXPECT_EQ (slotsElements, 1);

    Host other (2, 10);
    other.processor().loadStateXml (*saved);
    EXPECT_EQ (other.processor().chain.tier(), 2);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (other.processor().slots[i].type.load(), p.slots[i].type.load()) << "slot " << i;
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ (other.processor().slots[i].params[k].load(), p.slots[i].params[k].load()) << "slot " << i;
    }
    // With false the order of attributes counts too, so the second generation must match the first
    // in layout as well as in content.
    EXPECT_TRUE (other.processor().createStateXml()->isEquivalentTo (saved.get(), false));
}

TEST (State, DamagedTextIsRefusedBeforeParsing)
{
    // Bytes that are not UTF-8 once made the XML parser read past the end of the state block.
    Host host;
    host.setParam ("mix", 40.0f);
    const auto before = host.saveState();

    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    const char text[] = "<?xml version=\"1.0\"?><Pelmora><PARAM id=\"mix\" value=\"10\"/>\xe2\xe2\xe2</Pelmora>";
    // sizeof counts the literal's closing zero, which is neither announced nor written here, so
    // the block ends right at the last character of the text.
    out.writeInt ((int) sizeof (text) - 1);
    out.write (text, sizeof (text) - 1);
    host.restoreState (out.getMemoryBlock());
    EXPECT_EQ (host.saveState(), before);

    // The lengths are exact: 9 for the start tag, 10 for the end tag and one or two bytes between
    // them give 20 and 21.
    EXPECT_EQ (pm::readStateDocument ("<Pelmora>\xe2</Pelmora>", 20).outcome, pm::DocumentRead::Outcome::notXml);
    EXPECT_EQ (pm::readStateDocument ("<Pelmora>\xc0\x80</Pelmora>", 21).outcome, pm::DocumentRead::Outcome::notXml);   // an overlong zero

    struct Utf8Case { const char* bytes; bool valid; };
    // A sequence that is valid when whole is refused when cut: the last row is the third without
    // its final byte. strlen can supply the lengths because no row contains a zero byte.
    const Utf8Case utf8[] = {
        { "plain", true }, { "\xc3\xa9", true }, { "\xe2\x80\xa6", true }, { "\xf0\x9f\x8e\xb2", true }, { "\xf4\x8f\xbf\xbf", true },
        { "\xc0\x80", false }, { "\xc1\xbf", false }, { "\xe0\x80\x80", false }, { "\xed\xa0\x80", false },
        { "\xf4\x90\x80\x80", false }, { "\xf8\x88\x80\x80\x80", false }, { "\x80", false }, { "\xe2\x80", false },
    };
    for (const auto& c : utf8)
        EXPECT_EQ (pm::isStrictUtf8 (c.bytes, std::strlen (c.bytes)), c.valid) << juce::String::toHexString (c.bytes, (int) std::strlen (c.bytes));
    EXPECT_EQ (pm::readStateDocument ("", 0).outcome, pm::DocumentRead::Outcome::notXml);
    const char bom[] = "\xef\xbb\xbf<Pelmora a=\"\xc3\xa9\"/>";
    // A byte order mark before the root is accepted, and the accented attribute value after it
    // must come through intact.
    const auto withBom = pm::readStateDocument (bom, sizeof (bom) - 1);
    ASSERT_NE (withBom.xml, nullptr);
    EXPECT_EQ (withBom.xml->getStringAttribute ("a"), juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")));
}

TEST (State, RandomBytesNeverCrash)
{
    Host host;
    // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
    juce::Random r (3);
    const auto good = host.saveState();
    for (int n = 0; n < 2000; ++n)
    {
        // Starting from a good state each time keeps the damage small, so that some blocks can get
        // past the envelope and reach the deeper stages of loading.
        juce::MemoryBlock block = good;
        const int flips = 1 + r.nextInt (8);
        for (int k = 0; k < flips; ++k)
            static_cast<char*> (block.getData())[r.nextInt ((int) block.getSize())] = (char) r.nextInt (256);
        // About half the blocks are also cut, to a length from 0 up to the full size; nextInt()
        // excludes its bound, hence the + 1. Cutting comes after the overwriting, which needs a
        // block that is not empty.
        if (r.nextBool())
            block.setSize ((size_t) r.nextInt ((int) block.getSize() + 1));
        host.restoreState (block);
    }
    // One host takes all 2000 blocks in turn, so these ranges are checked on whatever the loads
    // that were accepted have left behind.
    for (auto& slot : host.processor().slots)
    {
        EXPECT_GE (slot.type.load(), 0);
        EXPECT_LE (slot.type.load(), 19);
    }
    EXPECT_GE (host.processor().chain.tier(), 0);
    EXPECT_LE (host.processor().chain.tier(), 3);
}

} // namespace
