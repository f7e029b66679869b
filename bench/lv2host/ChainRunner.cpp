/*
 * Runs audio through the stages block by block and times only that loop, with activation before
 * the clock starts and deactivation after it stops. A block travels as channel pointers, which
 * start in the input's memory and are moved to each stage's outputs in turn.
 */
#include "ChainRunner.h"

#include <chrono>
#include <cstring>

namespace lv2host
{

std::string ChainRunner::layout() const
{
    std::string text;
    for (const auto& stage : stages)
        text += (text.empty() ? "" : "; ") + stage->layout();
    return text;
}

double ChainRunner::process (const AudioData& in, AudioData& out, int blockSize)
{
    const size_t frames = in.numFrames();
    const auto block = (size_t) blockSize;
    out.sampleRate = in.sampleRate;
    // This wipes out before anything is read, so in and out must be different objects.
    out.channels.assign ((size_t) in.numChannels(), std::vector<float> (frames, 0.0f));
    std::vector<const float*> channels ((size_t) in.numChannels());

    for (auto& stage : stages)
        stage->activate();

    const auto start = std::chrono::steady_clock::now();
    // Only whole blocks run: 1000 frames in blocks of 512 give one pass, and frames 512 to 999
    // keep their zeros.
    for (size_t pos = 0; pos + block <= frames; pos += block)
    {
        for (size_t c = 0; c < channels.size(); ++c)
            channels[c] = in.channels[c].data() + pos;
        for (auto& stage : stages)
        {
            stage->runBlock (channels.data());
            for (size_t c = 0; c < channels.size(); ++c)
                channels[c] = stage->output ((int) c);
        }
        for (size_t c = 0; c < channels.size(); ++c)
            std::memcpy (out.channels[c].data() + pos, channels[c], block * sizeof (float));
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    for (auto& stage : stages)
        stage->deactivate();
    return elapsed.count();
}

} // namespace lv2host
