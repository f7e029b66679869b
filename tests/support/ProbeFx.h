#pragma once

#include "fx/Fx.h"

#include <array>
#include <functional>
#include <vector>

namespace pmtest
{

/** An effect that records how the slot drives it and outputs a constant, so crossfades and
    blends can be read straight off the output. Its records are reserved up front, so it never
    allocates on the audio thread during a test of ordinary length. */
class ProbeFx final : public pm::Fx
{
public:
    explicit ProbeFx (float outputValue = 1.0f) : output (outputValue)
    {
        processSizes.reserve (4096);
        tempos.reserve (4096);
        settings.reserve (4096);
    }

    void prepare (double rate, int maxBlock, int channels) override
    {
        ++prepares;
        sampleRate = rate;
        maxBlockSize = maxBlock;
        numChannels = channels;
    }
    void reset() override { ++resets; }
    void setParams (const float* p) override { settings.push_back ({ p[0], p[1], p[2] }); }
    void setTempo (double bpm) override { tempos.push_back (bpm); }
    void process (float* const* channels, int channelCount, int numSamples) override
    {
        processSizes.push_back (numSamples);
        lastChannelCount = channelCount;
        for (int c = 0; c < channelCount; ++c)
            for (int i = 0; i < numSamples; ++i)
                channels[c][i] = output;
        if (onProcess)
            onProcess();
    }

    float output;
    int prepares = 0, resets = 0, lastChannelCount = 0, maxBlockSize = 0, numChannels = 0;
    double sampleRate = 0.0;
    std::vector<int> processSizes;
    std::vector<double> tempos;
    std::vector<std::array<float, 3>> settings;
    std::function<void()> onProcess;
};

} // namespace pmtest
