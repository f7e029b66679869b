// pelmora-ardour-session: edits and reads the files of a saved Ardour 7 session for the Ardour
// test. Headless Ardour cannot import audio, so the test places its input here; and it reads and
// writes the state that Ardour stored for Pelmora, in either format's own envelope.
//
//   place-audio SESSION.ardour INPUT.wav   put a stereo WAV on the first track, whole, at 0
//   set-state   SESSION.ardour DOC.xml     store DOC as Pelmora's state, as if the plug-in had
//   check-state SESSION.ardour DOC.xml     the stored state must decode to DOC

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
    /** Ardour 7 writes every audio-time position in superclock ticks, "a" and the count. */
    constexpr juce::int64 superclockTicksPerSecond = 282240000;

    /** JUCE's LV2 wrapper stores the state under the plug-in's URI and ":StateString". */
    const juce::String lv2StateKey = "<" PELMORA_LV2_URI ":StateString>";

    /** A VST3 preset stream: "VST3", a version, the class id as 32 characters, then the offset
        of the chunk list, which names each chunk by a four-character id. */
    constexpr int vst3HeaderSize = 48, vst3ClassIdOffset = 8, vst3ListOffsetAt = 40, vst3ListEntrySize = 20;

    // Thrown by fail() and caught in main(), which prints the message and exits with 1. It is not
    // derived from std::exception, so a handler for that type would miss it.
    struct Failure { juce::String message; };

    // The [[noreturn]] matters to callers: functions such as child() and pelmora() end in a call
    // to fail() with no return after it.
    [[noreturn]] void fail (const juce::String& message) { throw Failure { message }; }

    // Owns the parsed session file. Edits change the tree in memory and reach the disk in save(),
    // so a failure before that leaves the .ardour file as it was.
    struct Session
    {
        // Kept after parsing because save() writes back to it, and the audio and LV2 state folders
        // are found from its parent directory.
        juce::File file;
        // Never null once the constructor has finished, so the other methods use it unchecked. The
        // references that child() and pelmora() return point into this tree and live no longer
        // than it does.
        std::unique_ptr<juce::XmlElement> xml;

        explicit Session (const juce::File& f) : file (f), xml (juce::parseXML (f))
        {
            // parseXML gives null for a file that is unreadable or not well formed, so that case
            // and a wrong root element end in the same message.
            if (xml == nullptr || ! xml->hasTagName ("Session"))
                fail (f.getFullPathName() + " is not an Ardour session");
        }

        // Also names the folder under "interchange" where placeAudio() writes its files.
        juce::String name() const { return xml->getStringAttribute ("name"); }
        double rate() const { return xml->getDoubleAttribute ("sample-rate"); }

        void save() const
        {
            if (! xml->writeTo (file))
                fail ("cannot write " + file.getFullPathName());
        }

        // Looks among the root's direct children and takes the first with the tag. The method is
        // const, yet the element it returns can be edited, because constness stops at the
        // unique_ptr.
        juce::XmlElement& child (const juce::String& tag) const
        {
            if (auto* e = xml->getChildByName (tag))
                return *e;
            fail ("the session has no " + tag);
        }

        // Walks the routes in file order and returns the first processor named exactly "Pelmora".
        // With several in the session, the later ones are neither read nor changed.
        juce::XmlElement& pelmora() const
        {
            for (auto* route : child ("Routes").getChildWithTagNameIterator ("Route"))
                for (auto* processor : route->getChildWithTagNameIterator ("Processor"))
                    if (processor->getStringAttribute ("name") == "Pelmora")
                        return *processor;
            fail ("no Pelmora on any track");
        }
    };

    // Turns a sample count into Ardour's time text, rounded to the nearest tick. At 48000 Hz a
    // sample is 282240000 / 48000 = 5880 ticks, so 24000 samples give "a141120000"; at 44100 Hz a
    // sample is 6400 ticks.
    juce::String ticks (juce::int64 samples, double rate)
    {
        return "a" + juce::String ((juce::int64) std::llround ((double) samples * (double) superclockTicksPerSecond / rate));
    }

    // Raises the session's counter and returns the new value, so the attribute holds the last id
    // given out. With a counter of 100, placeAudio() gives 101 and 102 to the sources, 103 and 104
    // to the regions and 105 to the location. Taking ids elsewhere without moving the counter
    // would lead to duplicates.
    juce::int64 nextId (Session& s)
    {
        const auto id = s.xml->getStringAttribute ("id-counter").getLargeIntValue() + 1;
        s.xml->setAttribute ("id-counter", juce::String (id));
        return id;
    }

    // Builds a region that starts at 0 and spans the whole length, with one channel per source id.
    // The caller owns the returned pointer and must hand it to addChildElement(), which takes it
    // over. Each call uses up an id, so two regions over the same sources stay distinct.
    juce::XmlElement* region (Session& s, const juce::String& name, const juce::StringArray& sources, juce::int64 length)
    {
        auto* r = new juce::XmlElement ("Region");
        r->setAttribute ("name", name);
        r->setAttribute ("id", juce::String (nextId (s)));
        r->setAttribute ("type", "audio");
        // Right for the entry in "Regions"; placeAudio() sets it back to 0 on the copy it puts in
        // the playlist.
        r->setAttribute ("whole-file", 1);
        for (const auto* a : { "muted", "locked", "video-locked", "automatic", "import", "external", "sync-marked",
                               "left-of-split", "right-of-split", "hidden", "position-locked", "valid-transients",
                               "envelope-active", "default-fade-in", "default-fade-out" })
            r->setAttribute (a, 0);
        r->setAttribute ("opaque", 1);
        // Ardour fades a region in and out by default; the test compares samples from the first to the last.
        r->setAttribute ("fade-in-active", 0);
        r->setAttribute ("fade-out-active", 0);
        for (const auto* a : { "start", "position", "sync-position", "ancestral-start" })
            r->setAttribute (a, "a0");
        // A length is a distance from a position: "a<ticks>@a<ticks>".
        r->setAttribute ("length", ticks (length, s.rate()) + "@a0");
        r->setAttribute ("ancestral-length", ticks (length, s.rate()) + "@a0");
        r->setAttribute ("stretch", 1);
        r->setAttribute ("shift", 1);
        r->setAttribute ("scale-amplitude", 1);
        r->setAttribute ("layering-index", 0);
        r->setAttribute ("channels", sources.size());
        // The order of the ids decides the channels: with { "101", "102" }, source-0 is 101, the
        // left file, and source-1 is 102, the right one.
        for (int c = 0; c < sources.size(); ++c)
        {
            r->setAttribute ("source-" + juce::String (c), sources[c]);
            r->setAttribute ("master-source-" + juce::String (c), sources[c]);
        }
        return r;
    }

    // Writes the two audio files first, then adds the sources, the regions, the playlist entry and
    // the session range to the tree, and saves last. The sources must come before the regions,
    // which refer to their ids.
    void placeAudio (Session& s, const juce::File& input)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        // Null when the file cannot be opened or no registered format recognises it. The rate is
        // then compared exactly, as nothing here resamples.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (input));
        if (reader == nullptr || reader->numChannels != 2 || reader->sampleRate != s.rate())
            fail (input.getFullPathName() + " is not a stereo file at the session's rate");

        const auto length = reader->lengthInSamples;
        juce::AudioBuffer<float> audio (2, (int) length);
        reader->read (&audio, 0, (int) length, 0, true, true);

        // Ardour keeps one mono file per channel in the session's own folder.
        const auto folder = s.file.getParentDirectory().getChildFile ("interchange").getChildFile (s.name()).getChildFile ("audiofiles");
        juce::StringArray sourceIds;
        auto& sources = s.child ("Sources");
        for (int c = 0; c < 2; ++c)
        {
            const auto name = "input-" + juce::String (c == 0 ? "L" : "R") + ".wav";
            const auto file = folder.getChildFile (name);
            juce::WavAudioFormat wav;
            // The writer takes over the released stream. At 32 bits JUCE's WAV writer stores
            // floats, so the samples are not quantised on the way. The writer is destroyed at the
            // end of each pass, which completes the file's header.
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), s.rate(), 1, 32, {}, 0));
            const float* channel[] = { audio.getReadPointer (c) };
            if (writer == nullptr || ! writer->writeFromFloatArrays (channel, 1, (int) length))
                fail ("cannot write " + file.getFullPathName());

            auto* source = sources.createNewChildElement ("Source");
            source->setAttribute ("name", name);
            source->setAttribute ("type", "audio");
            source->setAttribute ("flags", "");
            const auto id = juce::String (nextId (s));
            source->setAttribute ("id", id);
            source->setAttribute ("channel", 0);
            source->setAttribute ("origin", "");
            source->setAttribute ("gain", 1);
            // Left is added before right, the channel order region() relies on.
            sourceIds.add (id);
        }

        s.child ("Regions").addChildElement (region (s, "input", sourceIds, length));

        // The first playlist in the file is taken as the first track's.
        auto* playlist = s.child ("Playlists").getChildByName ("Playlist");
        if (playlist == nullptr)
            fail ("the session has no track playlist");
        // A second region over the same sources, with its own id, since an element can have just
        // one parent and this one differs in "whole-file".
        auto* placed = region (s, "input.1", sourceIds, length);
        placed->setAttribute ("whole-file", 0);
        playlist->addChildElement (placed);

        // The session range runs from 0 to the end of the input, the same tick count as the
        // regions' length.
        auto* range = s.child ("Locations").createNewChildElement ("Location");
        range->setAttribute ("id", juce::String (nextId (s)));
        range->setAttribute ("name", "session");
        range->setAttribute ("start", "a0");
        range->setAttribute ("end", ticks (length, s.rate()));
        range->setAttribute ("flags", "IsSessionRange");
        range->setAttribute ("locked", 0);
        range->setAttribute ("timestamp", 0);
        range->setAttribute ("cue", 0);
        s.save();
    }

    //==============================================================================
    /** Where and how Ardour stored the plug-in's state: an LV2 state file beside the session, or
        a VST3 preset stream inside it. */
    struct StoredState
    {
        // Both members are references, and the processor is an element of this session's tree, so
        // the session must outlive this object.
        Session& session;
        juce::XmlElement& processor;

        // A processor of another type is handled as VST3, and vst3Chunk() fails if it has no such
        // chunk.
        bool isLv2() const { return processor.getStringAttribute ("type") == "lv2"; }

        // Builds the path plugins/<processor id>/<state-dir>/state.ttl beside the session file. An
        // empty "state-dir" is refused, as the path would then name no saved state.
        juce::File lv2StateFile() const
        {
            auto* lv2 = processor.getChildByName ("lv2");
            if (lv2 == nullptr || lv2->getStringAttribute ("state-dir").isEmpty())
                fail ("Ardour stored no LV2 state");
            return session.file.getParentDirectory().getChildFile ("plugins").getChildFile (processor.getStringAttribute ("id"))
                          .getChildFile (lv2->getStringAttribute ("state-dir")).getChildFile ("state.ttl");
        }

        juce::XmlElement& vst3Chunk() const
        {
            auto* vst3 = processor.getChildByName ("vst3");
            auto* chunk = vst3 != nullptr ? vst3->getChildByName ("chunk") : nullptr;
            if (chunk == nullptr)
                fail ("Ardour stored no VST3 state");
            return *chunk;
        }

        /** The LV2 state file's text and the span of the state string's literal in it. */
        juce::Range<int> lv2Literal (const juce::String& ttl) const
        {
            // A failed search passes −1 down the chain, so the one test of the closing quote
            // covers a missing key, a missing opening quote and an unfinished literal.
            const int key = ttl.indexOf (lv2StateKey);
            const int open = key < 0 ? -1 : ttl.indexOfChar (key + lv2StateKey.length(), '"');
            const int close = open < 0 ? -1 : ttl.indexOfChar (open + 1, '"');
            if (close < 0)
                fail ("the LV2 state holds no state string");
            // The range leaves out both quotes: with quotes at 10 and 15 it is 11 to 15, four
            // characters. write() can therefore replace it and leave the quotes standing.
            return { open + 1, close };
        }

        static juce::int64 readInt64 (const juce::MemoryBlock& b, size_t at)
        {
            if (at + 8 > b.getSize())
                fail ("the VST3 state is cut short");
            return (juce::int64) juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (b.getData()) + at);
        }

        /** The offset and size of the processor's chunk ("Comp") in a VST3 preset stream. */
        static juce::Range<juce::int64> componentChunk (const juce::MemoryBlock& b)
        {
            if (b.getSize() < (size_t) vst3HeaderSize || std::memcmp (b.getData(), "VST3", 4) != 0)
                fail ("the VST3 state is not a preset stream");
            const auto list = readInt64 (b, vst3ListOffsetAt);
            // The order of the tests matters: a negative offset is refused before the cast to
            // size_t would make it huge, and the size is checked before the four bytes are
            // compared.
            if (list < vst3HeaderSize || (size_t) list + 8 > b.getSize() || std::memcmp (b.begin() + list, "List", 4) != 0)
                fail ("the VST3 state has no chunk list");
            const auto count = juce::ByteOrder::littleEndianInt (b.begin() + list + 4);
            for (juce::uint32 i = 0; i < count; ++i)
            {
                // Entries follow the list's id and count, four bytes each. For a list at 1048 the
                // first entry is at 1056 and the second at 1076. Within an entry the id takes 4
                // bytes, the offset 8 and the size 8.
                const auto entry = (size_t) list + 8 + i * vst3ListEntrySize;
                if (entry + vst3ListEntrySize > b.getSize())
                    break;
                if (std::memcmp (b.begin() + entry, "Comp", 4) == 0)
                    return juce::Range<juce::int64>::withStartAndLength (readInt64 (b, entry + 4), readInt64 (b, entry + 12));
            }
            fail ("the VST3 state has no processor chunk");
        }

        // Returns the plug-in's state without its envelope, so check-state can treat both formats
        // alike.
        juce::MemoryBlock read() const
        {
            juce::MemoryBlock block;
            if (isLv2())
            {
                const auto ttl = lv2StateFile().loadFileAsString();
                // MemoryBlock's text form is JUCE's own, with the size in front and a different
                // alphabet, not standard Base64. The VST3 chunk below is standard, so the two
                // decoders cannot be swapped.
                if (! block.fromBase64Encoding (ttl.substring (lv2Literal (ttl).getStart(), lv2Literal (ttl).getEnd())))
                    fail ("the LV2 state string does not decode");
                return block;
            }

            juce::MemoryOutputStream decoded;
            if (! juce::Base64::convertFromBase64 (decoded, vst3Chunk().getAllSubText().trim()))
                fail ("the VST3 chunk does not decode");
            const auto stream = decoded.getMemoryBlock();
            const auto comp = componentChunk (stream);
            // componentChunk() returns the offsets as the list states them, so they are checked
            // here before the copy. A chunk at 48 of 1000 bytes needs a stream of at least 1048.
            if (comp.getStart() < 0 || comp.getEnd() > (juce::int64) stream.getSize())
                fail ("the VST3 processor chunk lies outside the state");
            block.append (stream.begin() + comp.getStart(), (size_t) comp.getLength());
            return block;
        }

        /** Replaces the state document in the stored block, keeping whatever the wrapper stored
            after it (JUCE's VST3 wrapper adds its own bypass and program record). */
        void write (const juce::XmlElement& doc) const
        {
            juce::MemoryBlock block;
            juce::AudioProcessor::copyXmlToBinary (doc, block);

            if (isLv2())
            {
                const auto file = lv2StateFile();
                const auto ttl = file.loadFileAsString();
                const auto literal = lv2Literal (ttl);
                if (! file.replaceWithText (ttl.replaceSection (literal.getStart(), literal.getLength(), block.toBase64Encoding())))
                    fail ("cannot write " + file.getFullPathName());
                // The LV2 state lives wholly in its own file, so the session is not saved in this
                // branch.
                return;
            }

            const auto old = read();
            const auto oldDocSize = 8 + (size_t) juce::ByteOrder::littleEndianInt (old.begin() + 4);
            if (old.getSize() < oldDocSize)
                fail ("the VST3 processor chunk is cut short");
            block.append (old.begin() + oldDocSize, old.getSize() - oldDocSize);

            // read() has already decoded this same text and checked its header, so the result is
            // not tested again and the first 40 bytes are there to copy.
            juce::MemoryOutputStream decoded;
            juce::Base64::convertFromBase64 (decoded, vst3Chunk().getAllSubText().trim());
            const auto stream = decoded.getMemoryBlock();

            juce::MemoryOutputStream out;
            out.write (stream.getData(), (size_t) vst3ListOffsetAt);
            // The list follows the chunk, so its offset moves with the chunk's size: a block of
            // 1000 bytes puts it at 1048 and makes the stream 1048 + 8 + 20 = 1076 bytes long. The
            // bytes before this field, with the class id, are kept from the old stream.
            out.writeInt64 ((juce::int64) (vst3HeaderSize + block.getSize()));
            out.write (block.getData(), block.getSize());
            out.write ("List", 4);
            // The new list has a single entry, so other chunks of the old stream are not carried
            // over.
            out.writeInt (1);
            out.write ("Comp", 4);
            out.writeInt64 (vst3HeaderSize);
            out.writeInt64 ((juce::int64) block.getSize());

            auto& chunk = vst3Chunk();
            // The old text must go first, or the new Base64 would be added after it and both would
            // be read as one.
            chunk.deleteAllTextElements();
            chunk.addTextElement (juce::Base64::toBase64 (out.getData(), out.getDataSize()));
            session.save();
        }
    };

    std::unique_ptr<juce::XmlElement> readDocument (const juce::File& f)
    {
        auto doc = juce::parseXML (f);
        if (doc == nullptr)
            fail (f.getFullPathName() + " is not an XML document");
        return doc;
    }

    // Returns 0 for success, 1 when check-state finds a different document and 2 for wrong usage.
    // Failures are thrown and become 1 in main().
    int run (const juce::StringArray& args)
    {
        if (args.size() != 3)
        {
            std::cerr << "usage: pelmora-ardour-session place-audio|set-state|check-state SESSION.ardour FILE\n";
            return 2;
        }
        Session session { juce::File (args[1]) };
        const juce::File file (args[2]);

        // Handled before the search for Pelmora, so audio can be placed in a session that does not
        // have the plug-in yet.
        if (args[0] == "place-audio")
        {
            placeAudio (session, file);
            return 0;
        }

        StoredState state { session, session.pelmora() };
        if (args[0] == "set-state")
        {
            state.write (*readDocument (file));
            return 0;
        }
        if (args[0] == "check-state")
        {
            const auto block = state.read();
            // Reads just the length of text given in the block's header, so a record the wrapper
            // stored after the document does not disturb it. The result is null when the block
            // does not hold a document.
            const auto stored = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
            const auto expected = readDocument (file);
            // With false, the order of attributes counts too: the same attributes in another order
            // are reported as a difference.
            if (stored != nullptr && stored->isEquivalentTo (expected.get(), false))
                return 0;
            std::cerr << "the stored state is not the document " << file.getFullPathName() << ":\n"
                      << (stored != nullptr ? stored->toString() : juce::String ("(no document)")) << "\n";
            return 1;
        }
        std::cerr << "unknown command " << args[0] << "\n";
        return 2;
    }
}

int main (int argc, char* argv[])
{
    juce::StringArray args;
    // Starts at 1 to leave out the program's name, so args[0] in run() is the command.
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);
    try
    {
        return run (args);
    }
    catch (const Failure& f)
    {
        std::cerr << "pelmora-ardour-session: " << f.message << "\n";
        return 1;
    }
}
