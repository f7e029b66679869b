/*
 * Adapts a libsndfile handle to JUCE's pull-style reader. open() makes the handle and the reader
 * owns it until destruction; readSamples() fetches interleaved frames into a reused buffer and
 * spreads them over the caller's channels. The first failure sticks, and later reads deliver
 * silence and return false.
 */
#include "SndfileReader.h"

namespace pmrender
{

std::unique_ptr<SndfileReader> SndfileReader::open (const juce::File& f, juce::String& error)
{
    SF_INFO info {};
    auto* handle = sf_open (f.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (handle == nullptr)
    {
        error = juce::String (sf_strerror (nullptr)).trimCharactersAtEnd (". ");
        return {};
    }
    return std::unique_ptr<SndfileReader> (new SndfileReader (handle, info));
}

// The base class gets no stream because libsndfile reads the file itself. The float flag tells
// callers that the int buffers of readSamples() really hold floats.
SndfileReader::SndfileReader (SNDFILE* f, const SF_INFO& info) : juce::AudioFormatReader (nullptr, "libsndfile"), file (f)
{
    sampleRate = info.samplerate;
    numChannels = (unsigned int) juce::jmax (0, info.channels);
    lengthInSamples = info.frames;
    bitsPerSample = 32;
    usesFloatingPointData = true;
}

SndfileReader::~SndfileReader()
{
    sf_close (file);
}

bool SndfileReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                 juce::int64 startSampleInFile, int numSamples)
{
    const int channels = (int) numChannels;
    interleaved.assign ((size_t) numSamples * (size_t) channels, 0.0f);

    // Frames past the end stay at the zeros assigned above and are no error: with 1000 frames, a
    // read of 256 from 900 fetches 100 and leaves 156 silent.
    const auto available = juce::jlimit<juce::int64> (0, numSamples, lengthInSamples - startSampleInFile);
    if (available > 0 && failure.isEmpty())
    {
        // Consecutive reads carry on where the last one stopped and need no seek.
        if (position != startSampleInFile && sf_seek (file, startSampleInFile, SEEK_SET) < 0)
            failure = sf_strerror (file);
        else
        {
            const auto got = sf_readf_float (file, interleaved.data(), available);
            position = startSampleInFile + got;
            if (got < available)
                failure = sf_error (file) != SF_ERR_NO_ERROR ? juce::String (sf_strerror (file))
                                                             : "the file ended " + juce::String (available - got) + " frames early";
        }
    }

    // A null destination is a channel the caller does not want; channels the file lacks are filled
    // with silence.
    for (int c = 0; c < numDestChannels; ++c)
        if (auto* dest = reinterpret_cast<float*> (destChannels[c]))
            for (int i = 0; i < numSamples; ++i)
                dest[startOffsetInDestBuffer + i] = c < channels ? interleaved[(size_t) (i * channels + c)] : 0.0f;
    return failure.isEmpty();
}

} // namespace pmrender
