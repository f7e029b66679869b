#pragma once

#include "engine/Fx.h"

#include <juce_dsp/juce_dsp.h>

namespace pm
{

/** Feed-forward peak compressor with automatic makeup gain. */
class CompFx final : public Fx
{
public:
    ~CompFx() override;
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override;
    void reset() override;
    void setParams (const float* p) override;
    void process (float* const* channels, int numChannels, int numSamples) override;

private:
    juce::dsp::Compressor<float> comp;
    float makeup = 1.0f;
};

} // namespace pm
