#pragma once

#include "dsp/LineMemory.h"
#include "fx/Fx.h"
#include "fx/NamedSetting.h"
#include "fx/Tempo.h"

#include <array>

namespace pm
{

/**
    Records the input in segments of a tempo-derived length and plays each finished segment
    backwards while the next one records, with short fades at both ends against clicks. Fully
    wet; the first segment after a reset is silent.
*/
class ReverseFx final : public Fx
{
public:
    ~ReverseFx() override;
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override;
    void reset() override;
    /** What the settings p0..p2 come to in this class. */
    static NamedSettings describe (const float* p);
    void setParams (const float* p) override;
    void setTempo (double bpm) override;
    void process (float* const* channels, int numChannels, int numSamples) override;
    std::size_t sharedFloats (double sampleRate, int maxBlockSize, int numChannels) const noexcept override;
    void shareMemory (float* memory) noexcept override;

private:
    using Segment = std::array<FloatRun, 2>;

    /** The length for the current beats and tempo, within what the arrays hold. */
    int segmentLength() const noexcept;

    double sampleRate = 44100.0;
    double bpm = defaultBpm;
    LineMemory memory;   // the recording's and then the playing segment's arrays, channel by channel
    Segment recBuf, playBuf;
    int bufLen = 16;
    int segLen = 1000;
    int pos = 0;
    float beats = 1.0f;
};

} // namespace pm
