#pragma once

#include "dsp/LineMemory.h"
#include "fx/Fx.h"
#include "fx/NamedSetting.h"
#include "fx/Tempo.h"

#include <juce_core/juce_core.h>

namespace pm
{

/** Passes the input through in tempo-synced slices and, at random slice ends, replays the slice
    just heard one to three times (optionally backwards) in place of the live input. */
class GlitchFx final : public Fx
{
public:
    GlitchFx();
    /** A fixed seed for the repeat draws, for renders that must repeat exactly. */
    explicit GlitchFx (juce::int64 seed);
    ~GlitchFx() override;
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override;
    void reset() override;
    /** What the settings p0..p2 come to in this class. */
    static NamedSettings describe (const float* p);
    void setParams (const float* p) override;
    void setTempo (double bpm) override;
    void process (float* const* channels, int numChannels, int numSamples) override;
    std::size_t sharedFloats (double sampleRate, int maxBlockSize, int numChannels) const noexcept override;
    void shareMemory (float* memory) noexcept override;

private:
    void updateSliceLength() noexcept;

    double sampleRate = 44100.0;
    double bpm = defaultBpm;
    LineMemory memory;   // the slice arrays, one channel's after the other's
    FloatRun sliceBuf[2];
    int bufLen = 16;
    int sliceLen = 1000;
    int pos = 0;
    int repeatsLeft = 0;
    int division = 4;
    float prob = 0.5f;
    bool reverse = false;
    juce::Random rng;
};

} // namespace pm
