#pragma once

#include "dsp/SweptDelay.h"
#include "fx/Fx.h"
#include "fx/NamedSetting.h"

namespace pm
{

/** A swept delay that sounds as JUCE's chorus does; the variant picks the ranges of the three
    settings: a slow, deep chorus (false) or a short, resonant flanger (true). */
class ChorusFx final : public Fx
{
public:
    explicit ChorusFx (bool flanger);
    ~ChorusFx() override;
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override;
    void reset() override;
    /** What the settings p0..p2 come to in this class in the variant `mode`. */
    static NamedSettings describe (const float* p, bool mode);
    void setParams (const float* p) override;
    void process (float* const* channels, int numChannels, int numSamples) override;
    std::size_t sharedFloats (double sampleRate, int maxBlockSize, int numChannels) const noexcept override;
    void shareMemory (float* memory) noexcept override;

private:
    bool mode;
    SweptDelay chorus;
    int preparedChannels = 0;
    // What the chorus hears while it is given no channels: its sweep and ramps go on in silence.
    juce::AudioBuffer<float> silence;
};

} // namespace pm
