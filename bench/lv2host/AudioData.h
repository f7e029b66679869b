#pragma once

#include <string>
#include <vector>

namespace lv2host
{

/** Planar audio kept whole in memory: channels[c][frame]. */
struct AudioData
{
    std::vector<std::vector<float>> channels;
    double sampleRate = 0.0;

    int numChannels() const { return (int) channels.size(); }
    size_t numFrames() const { return channels.empty() ? 0 : channels[0].size(); }
};

/** Reads any file libsndfile knows; on failure returns false and sets error. */
bool readAudio (const std::string& path, AudioData& out, std::string& error);

/** Writes a 32-bit float WAV file; on failure returns false and sets error. */
bool writeAudio (const std::string& path, const AudioData& audio, std::string& error);

} // namespace lv2host
