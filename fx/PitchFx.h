#pragma once

#include "engine/Fx.h"

#include <vector>

namespace pm
{

/** Fixed-interval pitch shifter: two taps sweep through a delay line half a window apart, each
    faded out where it jumps back. */
class PitchFx final : public Fx
{
public:
    ~PitchFx() override;
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override;
    void reset() override;
    void setParams (const float* p) override;
    void process (float* const* channels, int numChannels, int numSamples) override;

private:
    struct Line
    {
        std::vector<float> samples;
        int writeIndex = 0;
    };

    /** Writes x, then crossfades the two taps read that many samples back (2 is the previous
        input, since the write index has already moved on). */
    static float writeAndRead (Line& line, float x, float delayA, float delayB, float weightA) noexcept;

    double sampleRate = 44100.0;
    Line lines[2];
    float ratio = 2.0f;
    float phase = 0.0f;
    float window = 2000.0f;
};

} // namespace pm
