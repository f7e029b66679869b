#pragma once

#include "dsp/DelayLine.h"
#include "dsp/HoldCounter.h"
#include "dsp/OnePole.h"
#include "fx/Fx.h"
#include "fx/NamedSetting.h"

#include <juce_core/juce_core.h>

#include <array>

namespace pm
{

/** A worn playback: band-limited, slowly wobbling in time, 12-bit at half the rate, with hiss and
    crackle on top. Fully wet. */
class LoFiFx final : public Fx
{
public:
    LoFiFx() = default;
    /** A fixed noise seed, for renders that must repeat exactly (tests, benchmarks). */
    explicit LoFiFx (juce::int64 noiseSeed);
    ~LoFiFx() override;
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override;
    void reset() override;
    /** What the settings p0..p2 come to in this class. */
    static NamedSettings describe (const float* p);
    void setParams (const float* p) override;
    void process (float* const* channels, int numChannels, int numSamples) override;
    std::size_t sharedFloats (double sampleRate, int maxBlockSize, int numChannels) const noexcept override;
    void shareMemory (float* memory) noexcept override;

private:
    double sampleRate = 44100.0;
    LineMemory wowMemory;   // the wow lines, one channel's after the other's
    std::array<DelayLine, 2> wowBuf;
    float hpOut[2] {};
    float hpIn[2] {};
    float lp1[2] {};
    float lp2[2] {};
    float held[2] {};
    OnePole highPass { 0.98f, 0.98f };   // steps on the input's difference from the one before
    OnePole lowPass { 0.7f, 0.3f };      // twice
    float wowDepth = 20.0f;
    float wowInc = 0.0f;
    float wowPhase = 0.0f;
    float noiseLevel = 0.003f;
    float crackleProb = 0.0002f;
    float crackle[2] {};
    static constexpr int quantiserHold = 2;   // samples: the 12-bit values come at half the rate
    HoldCounter quantiserClock { quantiserHold };
    juce::Random rng;   // seeded randomly unless a seed is given; reset() leaves it running
};

} // namespace pm
