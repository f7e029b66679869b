/*
 * Moves whole audio files between disk and planar AudioData through libsndfile, which handles
 * interleaved frames. Reading splits the frames into one vector per channel and writing weaves
 * them together again, each by way of a temporary buffer as large as the audio.
 */
#include "AudioData.h"

#include <sndfile.h>

namespace lv2host
{

bool readAudio (const std::string& path, AudioData& out, std::string& error)
{
    SF_INFO info {};
    SNDFILE* file = sf_open (path.c_str(), SFM_READ, &info);
    if (file == nullptr)
    {
        // There is no handle to ask after a failed open; a null one makes libsndfile describe that
        // last failure.
        error = "cannot read " + path + ": " + sf_strerror (nullptr);
        return false;
    }

    std::vector<float> interleaved ((size_t) info.frames * (size_t) info.channels);
    const auto got = sf_readf_float (file, interleaved.data(), info.frames);
    sf_close (file);

    out.sampleRate = info.samplerate;
    // Sized by the frames actually read, not by the header's count, so a short read gives shorter
    // channels instead of a silent tail.
    out.channels.assign ((size_t) info.channels, std::vector<float> ((size_t) got));
    // In stereo, frame 3 of channel 1 comes from index 3 * 2 + 1 = 7.
    for (size_t i = 0; i < (size_t) got; ++i)
        for (size_t c = 0; c < (size_t) info.channels; ++c)
            out.channels[c][i] = interleaved[i * (size_t) info.channels + c];
    return true;
}

bool writeAudio (const std::string& path, const AudioData& audio, std::string& error)
{
    SF_INFO info {};
    info.samplerate = (int) audio.sampleRate;
    info.channels = audio.numChannels();
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open (path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
    {
        error = "cannot write " + path + ": " + sf_strerror (nullptr);
        return false;
    }

    const size_t frames = audio.numFrames();
    const auto channels = (size_t) audio.numChannels();
    std::vector<float> interleaved (frames * channels);
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < channels; ++c)
            interleaved[i * channels + c] = audio.channels[c][i];

    const bool ok = sf_writef_float (file, interleaved.data(), (sf_count_t) frames) == (sf_count_t) frames;
    sf_close (file);
    if (! ok)
        error = "cannot write all of " + path;
    return ok;
}

} // namespace lv2host
