/*
 * Works out how many frames can really be read from a file, capped by the length its reader
 * declares. FLAC is decoded from the start and its blocks are counted, because the size of
 * compressed data does not tell its length. Uncompressed samples are counted from the bytes behind
 * the header, and for other files the declared length is taken as it is.
 */
#include "InputLength.h"

#include <FLAC/stream_decoder.h>

#include <cerrno>
#include <cstring>

namespace pmrender
{

namespace
{
    struct FlacCount
    {
        juce::int64 frames = 0;
        juce::int64 limit = 0;
    };

    FLAC__StreamDecoderWriteStatus countFrames (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const*, void* data)
    {
        auto& count = *static_cast<FlacCount*> (data);
        // A block's size is counted per channel, so stereo needs no division. The last block may
        // carry the sum past the limit; framesHeld() trims it.
        count.frames += frame->header.blocksize;
        // Past the declared length the count no longer matters.
        return count.frames >= count.limit ? FLAC__STREAM_DECODER_WRITE_STATUS_ABORT : FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    // libFLAC refuses to start without an error callback. Damaged frames are simply not counted.
    void ignoreError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    std::optional<juce::int64> decodedFlacFrames (const juce::File& file, juce::int64 declared)
    {
        auto* decoder = FLAC__stream_decoder_new();
        if (decoder == nullptr)
            return std::nullopt;
        FlacCount count { 0, declared };
        const auto status = FLAC__stream_decoder_init_file (decoder, file.getFullPathName().toRawUTF8(), countFrames, nullptr, ignoreError, &count);
        if (status == FLAC__STREAM_DECODER_INIT_STATUS_OK)
            FLAC__stream_decoder_process_until_end_of_stream (decoder);
        FLAC__stream_decoder_delete (decoder);
        if (status != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return std::nullopt;
        return count.frames;
    }
}

std::optional<juce::int64> framesHeld (const juce::File& file, juce::int64 fileLength, const InputHeader& header,
                                       const juce::AudioFormatReader& reader, juce::String& error)
{
    const auto declared = juce::jmax<juce::int64> (0, reader.lengthInSamples);

    if (reader.getFormatName().containsIgnoreCase ("flac"))
    {
        // Clearing errno first keeps a value left by some earlier call out of the message.
        errno = 0;
        const auto decoded = decodedFlacFrames (file, declared);
        if (! decoded)
            error = errno != 0 ? juce::String (std::strerror (errno)) : juce::String ("its FLAC stream cannot be decoded");
        return decoded ? std::optional<juce::int64> (juce::jmin (declared, *decoded)) : std::nullopt;
    }

    // Compressed samples (AIFF-C's, WAV's other codecs) are counted by libsndfile as it opens them.
    const auto frameBytes = header.frameBytes();
    if (frameBytes <= 0 || ! header.dataStart)
        return declared;
    // The division drops a torn last frame: 1046 bytes with data from 44 and 4-byte frames give
    // 250. A data start past the end gives a negative number, which becomes 0.
    return juce::jlimit<juce::int64> (0, declared, (fileLength - *header.dataStart) / frameBytes);
}

} // namespace pmrender
