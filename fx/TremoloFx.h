#pragma once

#include "dsp/SineOscillator.h"
#include "fx/Fx.h"
#include "fx/NamedSetting.h"

namespace pm
{

/** Gain modulation by a sine between unity and 1 - depth; in stereo the second channel can move
    in opposite phase, which pans the sound back and forth. */
class TremoloFx final : public Fx
{
public:
    ~TremoloFx() override;
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override;
    void reset() override;
    /** What the settings p0..p2 come to in this class. */
    static NamedSettings describe (const float* p);
    void setParams (const float* p) override;
    void process (float* const* channels, int numChannels, int numSamples) override;

private:
    double sampleRate = 44100.0;
    SineOscillator lfo;
    float depth = 0.5f;
    bool stereo = false;
};

} // namespace pm
