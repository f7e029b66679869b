#pragma once

#include "dsp/LineMemory.h"
#include "fx/Fx.h"
#include "fx/NamedSetting.h"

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
    /** What the settings p0..p2 come to in this class. */
    static NamedSettings describe (const float* p);
    void setParams (const float* p) override;
    void process (float* const* channels, int numChannels, int numSamples) override;
    std::size_t sharedFloats (double sampleRate, int maxBlockSize, int numChannels) const noexcept override;
    void shareMemory (float* memory) noexcept override;

private:
    double sampleRate = 44100.0;
    /** Both channels' lines in one array, frame by frame (left, right), so that one load fetches
        a tap's two neighbouring samples of both channels. The first frames are repeated past the
        line's end, so that a tap's frames never wrap. */
    LineMemory frames;
    int length = 0;   // of each channel's line, without the repeated frames
    int writeIndex[2] {};
    float ratio = 2.0f;
    float phase = 0.0f;
    float window = 2000.0f;
};

} // namespace pm
