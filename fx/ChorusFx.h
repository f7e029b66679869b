#pragma once

#include "engine/Fx.h"
#include "fx/NamedSetting.h"

#include <juce_dsp/juce_dsp.h>

namespace pm
{

/** Modulated delay over JUCE's chorus; the variant picks the ranges of the three settings:
    a slow, deep chorus (false) or a short, resonant flanger (true). */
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

private:
    bool mode;
    juce::dsp::Chorus<float> chorus;
    // JUCE's chorus keeps per-channel and block-sized state, so it must never see more.
    int preparedChannels = 1, preparedBlockSize = 1;
    // What the chorus hears while it is given no channels: its LFO and ramps go on in silence.
    juce::AudioBuffer<float> silence;

    void processInPieces (juce::dsp::AudioBlock<float> block) noexcept;
};

} // namespace pm
