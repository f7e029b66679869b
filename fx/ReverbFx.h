#pragma once

#include "engine/Fx.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace pm
{

/** Reverberation only (no dry signal) from JUCE's comb and all-pass network; the mode picks the
    room: 0 Room, 1 Plate, anything else Hall. */
class ReverbFx final : public Fx
{
public:
    explicit ReverbFx (int mode);
    ~ReverbFx() override;
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override;
    void reset() override;
    void setParams (const float* p) override;
    void process (float* const* channels, int numChannels, int numSamples) override;

private:
    int mode;
    juce::Reverb reverb;
};

} // namespace pm
