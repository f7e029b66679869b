/*
 * Walks the chunks of a WAV, RF64 or AIFF stream and collects what they say about the samples. The
 * container is chosen from the first 12 bytes, then one of two chunk walkers fills the shared
 * header record in file order, stopping early when it finds a problem. If none was found, the
 * sample layout is checked last, once all fields are known. The record can then say which decoder
 * suits it and how many bytes an uncompressed frame takes.
 */
#include "InputHeader.h"

#include <cstring>

namespace pmrender
{

namespace
{
    constexpr int tagPcm = 1, tagFloat = 3, tagExtensible = 0xfffe;
    constexpr juce::int64 juceFrameLimit = (juce::int64) 1 << 31;   // JUCE reads AIFF's count as a signed int
    constexpr int maxChannels = 2;

    bool isId (const char* id, const char* expected) { return std::memcmp (id, expected, 4) == 0; }

    /** A chunk ID as text, or nothing when its bytes are not the printable ASCII IDs are made of. */
    std::optional<juce::String> idText (const char* id)
    {
        // The space, 0x20, counts as printable because IDs such as 'fmt ' are padded with it.
        for (int i = 0; i < 4; ++i)
            if (id[i] < 0x20 || id[i] > 0x7e)
                return std::nullopt;
        return juce::String (id, 4);
    }

    // Gives the end of a sentence that starts with the file's name, or an empty string when the
    // count is within the limit.
    juce::String channelProblem (int channels)
    {
        return channels > maxChannels ? "has " + juce::String (channels) + " channels; only mono and stereo are supported" : juce::String();
    }

    /** Looks through a RIFF/RF64 WAV file's chunks. JUCE builds a channel layout for every
        declared channel and steps outside its channel types beyond 128 of them; it allocates and
        walks a metadata chunk as large as its header claims, so a damaged size means gigabytes
        and minutes. The audio data chunk may run short, as when a recording was cut off. */
    void readWav (juce::InputStream& in, bool rf64, InputHeader& h)
    {
        const auto total = in.getTotalLength();
        // A negative value means that no ds64 chunk has given a 64-bit data size yet.
        juce::int64 rf64DataBytes = -1;
        juce::int64 dataBytes = 0;
        juce::String previous = "header";
        // A chunk header takes 8 bytes, so a shorter tail ends the walk without being called
        // damage.
        while (in.getPosition() + 8 <= total)
        {
            char id[4];
            in.read (id, 4);
            // Going through uint32 keeps sizes of 2^31 and more positive; sign extension would
            // send the walk backwards.
            const auto size = (juce::int64) (juce::uint32) in.readInt();
            const auto start = in.getPosition();
            const auto name = idText (id);

            // The position is already past the 8 header bytes, so the messages add them back: with
            // a total of 1000 and start at 908, 100 bytes are reported.
            if (! name)
            {
                // Bytes after the audio that are no chunk (padding, a torn-off tail) are left alone.
                if (h.dataStart && dataBytes == 0)
                    h.problem = "is damaged: its data chunk says it holds no audio, yet " + juce::String (total - start + 8)
                              + " bytes that are not a chunk follow it (a program that never finished the file may have left it so)";
                else if (! h.dataStart)
                    h.problem = "is damaged: " + juce::String (total - start + 8) + " bytes after its '" + previous + "' chunk are not a chunk";
                return;
            }
            if (isId (id, "ds64") && size >= 16)
            {
                // The 64-bit size of the whole file comes first and is read only to reach the data
                // size behind it.
                in.readInt64();
                rf64DataBytes = in.readInt64();
            }
            else if (isId (id, "fmt ") && size >= 16)
            {
                // Without the unsigned cast 0xfffe would arrive as -2 and never equal the
                // extensible tag.
                h.formatTag = (juce::uint16) in.readShort();
                h.channels = (juce::uint16) in.readShort();
                // The sample rate and the bytes per second are passed over to reach the frame
                // size.
                in.readInt();
                in.readInt();
                h.blockAlign = (juce::uint16) in.readShort();
                h.bits = (juce::uint16) in.readShort();
                // An extensible chunk needs 40 bytes: 16 basic ones, 2 for the extension's size, 2
                // for the valid bits, 4 for the speakers' mask and 16 for the GUID.
                if (h.formatTag == tagExtensible && size >= 40)
                {
                    in.readShort();   // the size of the extension
                    in.readShort();   // valid bits per sample
                    in.readInt();     // the speakers' mask
                    h.formatTag = (juce::uint16) in.readShort();   // the sub-format GUID starts with its tag
                }
                if (auto problem = channelProblem (h.channels); problem.isNotEmpty())
                {
                    h.problem = problem;
                    return;
                }
            }
            else if (isId (id, "data"))
            {
                h.dataStart = start;
                // RF64 puts 0xffffffff in the 32-bit field to point at the ds64 size, which is
                // known here only if that chunk came before this one.
                dataBytes = rf64 && size == 0xffffffff && rf64DataBytes >= 0 ? rf64DataBytes : size;
                // The frame count needs the fmt chunk to have come first; 1000 bytes in frames of
                // 4 make 250 frames. Otherwise it stays unset.
                if (h.blockAlign > 0)
                    h.declaredFrames = dataBytes / h.blockAlign;
            }
            // Nothing can follow a chunk that reaches past the end, so the walk stops here in
            // either case, but only a chunk other than the audio makes the file unusable.
            if (start + size > total)
            {
                if (! isId (id, "data"))
                    h.problem = "is damaged: its '" + *name + "' chunk runs past the end of the file";
                return;
            }
            previous = name->trim();
            // Chunks start on even offsets, so an odd size is followed by a padding byte: a 5-byte
            // chunk moves the position by 6.
            in.setPosition (start + size + (size & 1));
        }
    }

    /** The 80-bit float of AIFF's sample rate is left to the decoders; this reads what comes around it. */
    void readAiff (juce::InputStream& in, bool aifc, InputHeader& h)
    {
        // Plain AIFF has no compression field, so this value stands unless an AIFF-C COMM chunk
        // replaces it.
        h.compression = "NONE";
        const auto total = in.getTotalLength();
        while (in.getPosition() + 8 <= total)
        {
            char id[4];
            in.read (id, 4);
            const auto size = (juce::int64) (juce::uint32) in.readIntBigEndian();
            const auto start = in.getPosition();
            if (isId (id, "COMM") && size >= 18)
            {
                h.channels = (juce::uint16) in.readShortBigEndian();
                // Counts from 2^31 up stay positive this way, which lets decoder() compare them
                // with JUCE's limit.
                h.declaredFrames = (juce::int64) (juce::uint32) in.readIntBigEndian();
                h.bits = (juce::uint16) in.readShortBigEndian();
                // AIFF does not store a frame size, so it is worked out with samples rounded up to
                // whole bytes: 12 bits take (12 + 7) / 8 = 2 bytes, and a stereo frame 4.
                h.blockAlign = h.channels * ((h.bits + 7) / 8);
                if (aifc && size >= 22)
                {
                    char type[4];
                    // These 10 bytes are the sample rate, which sits between the sample size and
                    // the compression type.
                    in.skipNextBytes (10);
                    in.read (type, 4);
                    // The placeholder matches none of the known types, so the file goes to
                    // libsndfile and frameBytes() gives 0.
                    h.compression = idText (type).value_or ("????");
                }
                if (auto problem = channelProblem (h.channels); problem.isNotEmpty())
                {
                    h.problem = problem;
                    return;
                }
            }
            else if (isId (id, "SSND") && size >= 8)
            {
                // The chunk begins with two 4-byte fields, the offset and a block size, and the
                // offset counts from behind both. With start at 46 and an offset of 0, the samples
                // begin at 54.
                const auto offset = (juce::int64) (juce::uint32) in.readIntBigEndian();
                h.dataStart = start + 8 + offset;
            }
            if (start + size > total)
                return;
            in.setPosition (start + size + (size & 1));
        }
    }

    /** Sample layouts that no decoder should be given: they would be read as noise or nothing. */
    juce::String sampleProblem (const InputHeader& h)
    {
        const bool pcm = h.container == InputHeader::Container::aiff ? (h.compression == "NONE" || h.compression == "twos" || h.compression == "sowt")
                                                                      : h.formatTag == tagPcm;
        const bool isFloat = h.container == InputHeader::Container::wav && h.formatTag == tagFloat;
        if (isFloat && h.bits != 32 && h.bits != 64)
            return "says its samples are floating point, " + juce::String (h.bits) + " bits wide; floating-point samples have 32 or 64 bits";
        if (pcm && h.bits == 0)
            return "declares samples of 0 bits, which hold no audio";
        if (pcm && h.bits < 8)
            return "holds " + juce::String (h.bits) + "-bit samples; samples of 8 to 32 bits can be read (convert it to 16 bits first)";
        if (pcm && h.bits > 32)
            return "holds " + juce::String (h.bits) + "-bit samples; samples of 8 to 32 bits can be read";
        // The division gives the whole bytes each channel has in a frame. Stereo 24-bit samples in
        // frames of 4 bytes have 8 * (4 / 2) = 16 bits each and are refused, while frames of 8
        // bytes leave room to spare.
        if (pcm && h.channels > 0 && h.blockAlign > 0 && h.bits > 8 * (h.blockAlign / h.channels))
            return "says its " + juce::String (h.bits) + "-bit samples fit in frames of " + juce::String (h.blockAlign) + " bytes";
        return {};
    }
}

InputHeader::Decoder InputHeader::decoder() const
{
    const bool wholeBytes = bits == 8 || bits == 16 || bits == 24 || bits == 32;
    switch (container)
    {
        case Container::other:
            return Decoder::juce;
        case Container::wav:
            // JUCE gets only tightly packed samples. Stereo 24-bit audio in frames of 6 bytes goes
            // to it; the same samples in frames of 8 bytes go to libsndfile.
            return (formatTag == tagPcm && wholeBytes && blockAlign == channels * bits / 8)
                        || (formatTag == tagFloat && bits == 32 && blockAlign == channels * 4)
                     ? Decoder::juce : Decoder::sndfile;
        case Container::aiff:
        {
            const bool integers = compression == "NONE" || compression == "twos" || compression == "sowt";
            const bool floats = compression == "fl32" || compression == "FL32";
            const bool counted = declaredFrames.value_or (0) < juceFrameLimit;
            return counted && ((integers && wholeBytes) || (floats && bits == 32)) ? Decoder::juce : Decoder::sndfile;
        }
    }
    return Decoder::sndfile;
}

int InputHeader::frameBytes() const
{
    // Every container but WAV is judged by its compression type here; the return below rules out
    // the unknown ones.
    const bool uncompressed = container == Container::wav ? (formatTag == tagPcm || formatTag == tagFloat)
                                                          : (compression == "NONE" || compression == "twos" || compression == "sowt"
                                                             || compression == "fl32" || compression == "FL32" || compression == "fl64");
    return container != Container::other && uncompressed ? blockAlign : 0;
}

InputHeader readInputHeader (juce::InputStream& in)
{
    InputHeader h;
    char magic[4], kind[4];
    if (in.read (magic, 4) != 4)
        return h;
    in.readInt();
    if (in.read (kind, 4) != 4)
        return h;

    // Both walkers expect the stream just behind these 12 bytes, at the first chunk's ID.
    if ((isId (magic, "RIFF") || isId (magic, "RF64")) && isId (kind, "WAVE"))
    {
        h.container = InputHeader::Container::wav;
        readWav (in, isId (magic, "RF64"), h);
    }
    else if (isId (magic, "FORM") && (isId (kind, "AIFF") || isId (kind, "AIFC")))
    {
        h.container = InputHeader::Container::aiff;
        readAiff (in, isId (kind, "AIFC"), h);
    }
    else
        return h;

    // A problem found during the walk is kept, since the fields may be incomplete after an early
    // stop.
    if (h.problem.isEmpty())
        h.problem = sampleProblem (h);
    return h;
}

} // namespace pmrender
