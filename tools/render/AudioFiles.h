#pragma once

#include "SndfileReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

namespace pmrender
{

/** An input file opened for decoding. */
struct OpenedInput
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 frames = 0;           // what the file really holds
    juce::int64 declaredFrames = 0;   // what its header says

    /** Why a read so far failed (an I/O error, a file cut short under the reader), or an empty
        string; JUCE's readers hand out silence for bytes they could not read. */
    juce::String readError() const;

private:
    friend class AudioFiles;
    juce::FileInputStream* stream = nullptr;   // JUCE's reader's own
    SndfileReader* sndfile = nullptr;
};

/** The three formats the tool reads and writes. */
class AudioFiles
{
public:
    AudioFiles();

    /** Opens a WAV, RF64, AIFF or FLAC file with the decoder that reads it right; on failure
        returns nothing and sets error to a sentence that names the file as `name`. */
    std::optional<OpenedInput> openInput (const juce::File& file, const juce::String& name, juce::String& error);

    /** The format that the output file's extension names, or nothing. */
    juce::AudioFormat* formatForOutput (const juce::File& file);

    /** Why the format cannot hold samples of `bits` (32: floats), or an empty string. */
    juce::String bitsProblem (juce::AudioFormat& format, int bits);

    /** Creates a writer on the stream for the format with integer samples of `bits`, or 32-bit
        floats for 32 in a WAV. Takes ownership of the stream even on failure. */
    std::unique_ptr<juce::AudioFormatWriter> createWriter (juce::AudioFormat& format, std::unique_ptr<juce::OutputStream> stream,
                                                           double sampleRate, int channels, int bits, juce::String& error);

private:
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
};

} // namespace pmrender
