#pragma once

#include "engine/Fx.h"
#include "fx/NamedSetting.h"

#include <juce_dsp/juce_dsp.h>

namespace pm
{

/** JUCE's six-stage phaser, its depth and feedback tied to one setting, its mix fixed at half. */
class PhaserFx final : public Fx
{
public:
    ~PhaserFx() override;
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override;
    void reset() override;
    /** What the settings p0..p2 come to in this class. */
    static NamedSettings describe (const float* p);
    void setParams (const float* p) override;
    void process (float* const* channels, int numChannels, int numSamples) override;

private:
    juce::dsp::Phaser<float> phaser;

    // The phaser's per-channel state and its dry and LFO buffers are sized by prepare(); until
    // then nothing may be handed to it.
    int preparedChannels = 0, preparedBlockSize = 0;
    // What the phaser hears while it is given no channels: its sweep goes on in silence.
    juce::AudioBuffer<float> silence;

    void processInPieces (float* const* channels, int numChannels, int numSamples) noexcept;
};

} // namespace pm
