#pragma once

#include "dsp/ReverbNetwork.h"
#include "fx/Fx.h"
#include "fx/NamedSetting.h"

namespace pm
{

/** Reverberation only (no dry signal) from JUCE's comb and all-pass network (computed as
    juce::Reverb computes it, to the bit); the mode picks the room: 0 Room, 1 Plate, anything
    else Hall. */
class ReverbFx final : public Fx
{
public:
    explicit ReverbFx (int mode);
    ~ReverbFx() override;
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override;
    void reset() override;
    /** What the settings p0..p2 come to in this class in the variant `mode`. */
    static NamedSettings describe (const float* p, int mode);
    void setParams (const float* p) override;
    void process (float* const* channels, int numChannels, int numSamples) override;
    std::size_t sharedFloats (double sampleRate, int maxBlockSize, int numChannels) const noexcept override;
    void shareMemory (float* memory) noexcept override;

private:
    int mode;
    ReverbNetwork reverb;
};

} // namespace pm
