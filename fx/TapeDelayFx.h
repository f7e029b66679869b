#pragma once

#include "dsp/DelayWow.h"
#include "dsp/OnePoleRun.h"
#include "fx/EchoLines.h"
#include "fx/Fx.h"
#include "fx/NamedSetting.h"

namespace pm
{

/** A tape echo: later and longer repeats than the clean delay's, each darkened and saturated on
    its way round the loop, with a time that wobbles slowly. Times are in seconds, independent of
    the host tempo. Fully wet. */
class TapeDelayFx final : public Fx
{
public:
    ~TapeDelayFx() override;
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override;
    void reset() override;
    /** What the settings p0..p2 come to in this class. */
    static NamedSettings describe (const float* p);
    void setParams (const float* p) override;
    void process (float* const* channels, int numChannels, int numSamples) override;
    std::size_t sharedFloats (double sampleRate, int maxBlockSize, int numChannels) const noexcept override;
    void shareMemory (float* memory) noexcept override;

private:
    /** Samples read, fed back and written at a time. */
    static constexpr int chunk = 256;

    template <int count>
    void run (float* const* channels, int numSamples) noexcept;

    double sampleRate = 44100.0;
    EchoLines echo;
    float delayTime = 0.3f;
    float feedback = 0.4f;
    OnePoleRun loopFilter;
    DelayWow wow;
};

} // namespace pm
