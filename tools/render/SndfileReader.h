#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <sndfile.h>

#include <memory>
#include <vector>

namespace pmrender
{

/** libsndfile behind JUCE's reader interface, for the files JUCE's own readers decode wrongly or
    not at all: 12- and 20-bit PCM, 64-bit floats, AIFF-C's compressions, AIFF frame counts from
    2^31 on. Samples come as floats, scaled as JUCE scales integers (a 16-bit sample x as x / 32768). */
class SndfileReader final : public juce::AudioFormatReader
{
public:
    /** Opens the file; on failure returns nothing and sets error to libsndfile's reason. */
    static std::unique_ptr<SndfileReader> open (const juce::File& file, juce::String& error);
    ~SndfileReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    /** The first failure of a read, or an empty string. */
    const juce::String& readError() const noexcept { return failure; }

private:
    explicit SndfileReader (SNDFILE* file, const SF_INFO& info);

    SNDFILE* file;
    std::vector<float> interleaved;
    juce::int64 position = 0;
    juce::String failure;
};

} // namespace pmrender
