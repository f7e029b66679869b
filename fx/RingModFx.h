#pragma once

#include "dsp/SineOscillator.h"
#include "fx/Fx.h"
#include "fx/NamedSetting.h"

namespace pm
{

/** Multiplies the signal by an audio-rate sine carrier; the output holds no dry signal. */
class RingModFx final : public Fx
{
public:
    ~RingModFx() override;
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override;
    void reset() override;
    /** What the settings p0..p2 come to in this class. */
    static NamedSettings describe (const float* p);
    void setParams (const float* p) override;
    void process (float* const* channels, int numChannels, int numSamples) override;

private:
    double sampleRate = 44100.0;
    SineOscillator carrier;
};

} // namespace pm
