#pragma once

#include "dsp/Biquad.h"
#include "fx/Fx.h"
#include "fx/NamedSetting.h"

namespace pm
{

/** One band of equalisation: low shelf, peak or high shelf, both channels sharing one response.
    The filter is juce::dsp::IIR::Filter's, bit for bit (Biquad). */
class EqFx final : public Fx
{
public:
    ~EqFx() override;
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override;
    void reset() override;
    /** What the settings p0..p2 come to in this class. */
    static NamedSettings describe (const float* p);
    /** The response for settings p0..p2 at a sample rate: b0, b1, b2, a0, a1, a2 as JUCE's designs
        give them. */
    static std::array<float, 6> design (const float* p, double sampleRate);
    void setParams (const float* p) override;
    void process (float* const* channels, int numChannels, int numSamples) override;

private:
    double sampleRate = 44100.0;
    Biquad filter;
};

} // namespace pm
