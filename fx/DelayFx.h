#pragma once

#include "fx/EchoLines.h"
#include "fx/Fx.h"
#include "fx/NamedSetting.h"

namespace pm
{

/** A clean feedback echo whose repeats may cross between the channels (ping-pong). Times are in
    seconds, independent of the host tempo. Fully wet. */
class DelayFx final : public Fx
{
public:
    ~DelayFx() override;
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override;
    void reset() override;
    /** What the settings p0..p2 come to in this class. */
    static NamedSettings describe (const float* p);
    void setParams (const float* p) override;
    void process (float* const* channels, int numChannels, int numSamples) override;
    std::size_t sharedFloats (double sampleRate, int maxBlockSize, int numChannels) const noexcept override;
    void shareMemory (float* memory) noexcept override;

private:
    template <int count, bool crossed>
    void run (float* const* channels, int numSamples) noexcept;

    double sampleRate = 44100.0;
    EchoLines echo;
    float delayTime = 0.3f;
    float feedback = 0.4f;
    bool pingPong = false;
};

} // namespace pm
