#include "InputLength.h"

#include <FLAC/stream_decoder.h>

#include <cstring>
#include <optional>

namespace pmrender
{

namespace
{
    bool isId (const char* id, const char* expected) { return std::memcmp (id, expected, 4) == 0; }

    /** Where the sample data of a RIFF, RF64 or AIFF file begins; nothing for other files. */
    std::optional<juce::int64> sampleDataStart (juce::InputStream& in)
    {
        char magic[4], kind[4];
        if (in.read (magic, 4) != 4)
            return std::nullopt;
        const bool riff = isId (magic, "RIFF") || isId (magic, "RF64");
        const bool form = isId (magic, "FORM");
        in.readInt();
        if ((! riff && ! form) || in.read (kind, 4) != 4)
            return std::nullopt;

        const auto total = in.getTotalLength();
        while (in.getPosition() + 8 <= total)
        {
            char id[4];
            in.read (id, 4);
            const auto size = (juce::int64) (juce::uint32) (riff ? in.readInt() : in.readIntBigEndian());
            if (riff && isId (id, "data"))
                return in.getPosition();
            if (form && isId (id, "SSND"))
            {
                const auto offset = (juce::int64) (juce::uint32) in.readIntBigEndian();
                in.readIntBigEndian();   // block size
                return in.getPosition() + offset;
            }
            in.setPosition (in.getPosition() + size + (size & 1));
        }
        return std::nullopt;
    }

    struct FlacCount
    {
        juce::int64 frames = 0;
        juce::int64 limit = 0;
    };

    FLAC__StreamDecoderWriteStatus countFrames (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const*, void* data)
    {
        auto& count = *static_cast<FlacCount*> (data);
        count.frames += frame->header.blocksize;
        // Past the declared length the count no longer matters.
        return count.frames >= count.limit ? FLAC__STREAM_DECODER_WRITE_STATUS_ABORT : FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    void ignoreError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    juce::int64 decodedFlacFrames (const juce::File& file, juce::int64 declared)
    {
        auto* decoder = FLAC__stream_decoder_new();
        if (decoder == nullptr)
            return 0;
        FlacCount count { 0, declared };
        if (FLAC__stream_decoder_init_file (decoder, file.getFullPathName().toRawUTF8(), countFrames, nullptr, ignoreError, &count)
            == FLAC__STREAM_DECODER_INIT_STATUS_OK)
            FLAC__stream_decoder_process_until_end_of_stream (decoder);
        FLAC__stream_decoder_delete (decoder);
        return count.frames;
    }
}

juce::int64 framesHeld (const juce::File& file, const juce::AudioFormatReader& reader)
{
    const auto declared = juce::jmax<juce::int64> (0, reader.lengthInSamples);

    if (reader.getFormatName().containsIgnoreCase ("flac"))
        return juce::jmin (declared, decodedFlacFrames (file, declared));

    const auto frameBytes = (juce::int64) (reader.bitsPerSample / 8) * reader.numChannels;
    auto stream = file.createInputStream();
    if (stream == nullptr || frameBytes <= 0)
        return 0;
    const auto start = sampleDataStart (*stream).value_or (0);
    return juce::jlimit<juce::int64> (0, declared, (stream->getTotalLength() - start) / frameBytes);
}

} // namespace pmrender
