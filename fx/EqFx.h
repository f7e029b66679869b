#pragma once

#include "fx/Fx.h"
#include "fx/NamedSetting.h"

#include <juce_dsp/juce_dsp.h>

namespace pm
{

/** One band of equalisation: low shelf, peak or high shelf, both channels sharing one response. */
class EqFx final : public Fx
{
public:
    ~EqFx() override;
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override;
    void reset() override;
    /** What the settings p0..p2 come to in this class. */
    static NamedSettings describe (const float* p);
    void setParams (const float* p) override;
    void process (float* const* channels, int numChannels, int numSamples) override;

private:
    double sampleRate = 44100.0;
    juce::dsp::IIR::Filter<float> filters[2];
};

} // namespace pm
