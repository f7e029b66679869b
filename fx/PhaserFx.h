#pragma once

#include "dsp/SweptAllPass.h"
#include "fx/Fx.h"
#include "fx/NamedSetting.h"

namespace pm
{

/** A six-stage phaser, its depth and feedback tied to one setting, its mix fixed at half. */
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
    int preparedChannels = 0;   // none until prepare(): nothing reaches the phaser before it
};

} // namespace pm
