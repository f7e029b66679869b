#pragma once

#include "dsp/SweptAllPass.h"
#include "fx/Fx.h"
#include "fx/NamedSetting.h"

namespace pm
{

/** Six swept all-passes that sound as JUCE's phaser does, their depth and feedback tied to one
    setting, their mix fixed at half. */
class PhaserFx final : public Fx
{
public:
    PhaserFx();
    ~PhaserFx() override;
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override;
    void reset() override;
    /** What the settings p0..p2 come to in this class. */
    static NamedSettings describe (const float* p);
    void setParams (const float* p) override;
    void process (float* const* channels, int numChannels, int numSamples) override;

private:
    SweptAllPass phaser;
    // The phaser's per-channel state is set up by prepare(); until then nothing is handed to it.
    int preparedChannels = 0;
    // What the phaser hears while it is given no channels: its sweep goes on in silence.
    juce::AudioBuffer<float> silence;
};

} // namespace pm
