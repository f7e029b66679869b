#pragma once

#include "dsp/HoldCounter.h"
#include "fx/Fx.h"
#include "fx/NamedSetting.h"

namespace pm
{

/** Coarse amplitude steps plus sample-and-hold decimation, with no anti-alias filter on purpose:
    the aliasing is the sound. Independent of the sample rate. Fully wet. */
class CrushFx final : public Fx
{
public:
    ~CrushFx() override;
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override;
    void reset() override;
    /** What the settings p0..p2 come to in this class. */
    static NamedSettings describe (const float* p);
    void setParams (const float* p) override;
    void process (float* const* channels, int numChannels, int numSamples) override;

private:
    float scale = 64.0f;
    float held[2] {};
    HoldCounter clock;
};

} // namespace pm
