#pragma once

#include "dsp/PeakCompressor.h"
#include "fx/Fx.h"
#include "fx/NamedSetting.h"

namespace pm
{

/** Feed-forward peak compressor with automatic makeup gain. */
class CompFx final : public Fx
{
public:
    ~CompFx() override;
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override;
    void reset() override;
    /** What the settings p0..p2 come to in this class. */
    static NamedSettings describe (const float* p);
    void setParams (const float* p) override;
    void process (float* const* channels, int numChannels, int numSamples) override;

private:
    PeakCompressor comp;
    float makeup = 1.0f;
};

} // namespace pm
