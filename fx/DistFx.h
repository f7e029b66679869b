#pragma once

#include "dsp/OnePoleRun.h"
#include "fx/Fx.h"
#include "fx/NamedSetting.h"

namespace pm
{

/** Drive into one of three saturation curves, scaled so that a sample of 0.3 keeps its level,
    then a one-pole low-pass to tame the fizz. Fully wet. */
class DistFx final : public Fx
{
public:
    ~DistFx() override;
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override;
    void reset() override;
    /** What the settings p0..p2 come to in this class. */
    static NamedSettings describe (const float* p);
    void setParams (const float* p) override;
    void process (float* const* channels, int numChannels, int numSamples) override;

private:
    double sampleRate = 44100.0;
    float drive = 8.0f;
    float outScale = 1.0f;
    OnePoleRun tone;
    int curve = 0;
};

} // namespace pm
