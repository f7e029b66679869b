/*
 * Opens input files with the decoder their header calls for, and chooses and creates writers for
 * output files. Opening is a chain of checks that ends at the first failure with a message in
 * error, so a returned OpenedInput has both a reader and a frame count. For output, a format comes
 * from formatForOutput and is passed back to createWriter, which checks the bit depth before it
 * uses the stream.
 */
#include "AudioFiles.h"

#include "FileIdentity.h"
#include "InputHeader.h"
#include "InputLength.h"

namespace pmrender
{

// Asks whichever source feeds the reader; an empty string means no error has been recorded.
juce::String OpenedInput::readError() const
{
    if (sndfile != nullptr)
        return sndfile->readError();
    if (stream != nullptr && stream->getStatus().failed())
        return stream->getStatus().getErrorMessage();
    return {};
}

AudioFiles::AudioFiles() = default;

std::optional<OpenedInput> AudioFiles::openInput (const juce::File& file, const juce::String& name, juce::String& error)
{
    const auto quoted = "'" + name + "'";
    if (! file.exists())
    {
        error = "cannot read " + quoted + ": no such file";
        return std::nullopt;
    }
    if (const auto reason = nonFileReason (file); reason.isNotEmpty())
    {
        error = "cannot read " + quoted + ": " + reason;
        return std::nullopt;
    }

    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (stream->failedToOpen())
    {
        error = "cannot open " + quoted + ": " + stream->getStatus().getErrorMessage();
        return std::nullopt;
    }
    // Taken now because framesHeld needs it later, when the stream may already belong to a reader.
    const auto fileLength = stream->getTotalLength();
    const auto header = readInputHeader (*stream);
    if (header.problem.isNotEmpty())
    {
        error = quoted + " " + header.problem;
        return std::nullopt;
    }
    if (stream->getStatus().failed())
    {
        error = "reading " + quoted + " failed: " + stream->getStatus().getErrorMessage();
        return std::nullopt;
    }
    // Reading the header moved the position, and the decoders below expect to start at the
    // beginning.
    stream->setPosition (0);

    OpenedInput opened;
    if (header.decoder() == InputHeader::Decoder::sndfile)
    {
        juce::String why;
        // This reader opens the file itself, so the stream stays here and is closed on return.
        auto reader = SndfileReader::open (file, why);
        if (reader == nullptr)
        {
            error = "cannot read " + quoted + ": " + why;
            return std::nullopt;
        }
        // The plain pointer is taken before the move empties reader; it is valid only as long as
        // opened.reader holds the object.
        opened.sndfile = reader.get();
        opened.reader = std::move (reader);
    }
    else
    {
        for (auto* format : { (juce::AudioFormat*) &wav, (juce::AudioFormat*) &aiff, (juce::AudioFormat*) &flac })
        {
            // false keeps the stream alive when a format rejects it, so the next one can try.
            if (auto* reader = format->createReaderFor (stream.get(), false))
            {
                // The reader now owns the stream, so it is released here to avoid a double delete;
                // opened.stream only observes it for readError.
                opened.stream = stream.release();
                opened.reader.reset (reader);
                break;
            }
            // A rejected attempt may have consumed bytes.
            stream->setPosition (0);
        }
        if (opened.reader == nullptr)
        {
            error = quoted + " is not a readable WAV, AIFF or FLAC file";
            return std::nullopt;
        }
    }

    juce::String why;
    const auto held = framesHeld (file, fileLength, header, *opened.reader, why);
    if (! held)
    {
        error = "cannot read " + quoted + ": " + why;
        return std::nullopt;
    }
    opened.frames = *held;
    // The larger claim wins: 1000 frames from the reader and 1200 from the header give 1200. A
    // header without a count contributes 0.
    opened.declaredFrames = juce::jmax (opened.reader->lengthInSamples, header.declaredFrames.value_or (0));
    return opened;
}

// The result points to a member of this object, so it must not outlive it; null means no format
// accepts the file's extension.
juce::AudioFormat* AudioFiles::formatForOutput (const juce::File& file)
{
    for (auto* format : { (juce::AudioFormat*) &wav, (juce::AudioFormat*) &aiff, (juce::AudioFormat*) &flac })
        if (format->canHandleFile (file))
            return format;
    return nullptr;
}

// WAV is recognised by address, so format must be this object's own instance, as formatForOutput
// returns.
juce::String AudioFiles::bitsProblem (juce::AudioFormat& format, int bits)
{
    // JUCE writes 32 bits to WAV as floats; AIFF and FLAC hold integers only.
    if (bits == 32 && &format != &wav)
        return format.getFormatName() + " cannot hold 32-bit float samples; --float and --bits 32 write WAV only";
    if (! format.getPossibleBitDepths().contains (bits))
        return format.getFormatName() + " cannot hold " + juce::String (bits) + "-bit samples";
    return {};
}

// Takes over the stream in every case: on failure it is destroyed and null is returned with error
// set. For 32 bits, channels must be 1 or 2, as only mono and stereo layouts are chosen.
std::unique_ptr<juce::AudioFormatWriter> AudioFiles::createWriter (juce::AudioFormat& format, std::unique_ptr<juce::OutputStream> stream,
                                                                   double sampleRate, int channels, int bits, juce::String& error)
{
    error = bitsProblem (format, bits);
    if (error.isNotEmpty())
        return {};
    const bool floats = bits == 32;

    // A float WAV says so in the extensible format chunk, which JUCE writes for a named layout;
    // readers such as sox warn about the short chunk otherwise.
    const auto layout = floats ? (channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo()) : juce::AudioChannelSet();
    // createWriterFor takes ownership only if it succeeds, so the stream is held as a plain
    // pointer and deleted below when no writer results.
    auto* raw = stream.release();
    auto* writer = floats ? format.createWriterFor (raw, sampleRate, layout, bits, {}, 0)
                          : format.createWriterFor (raw, sampleRate, (unsigned int) channels, bits, {}, 0);
    if (writer == nullptr)
    {
        delete raw;
        error = "cannot write " + format.getFormatName() + " with these settings";
    }
    return std::unique_ptr<juce::AudioFormatWriter> (writer);
}

} // namespace pmrender
