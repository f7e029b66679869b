#pragma once

#include "dsp/HoldCountdown.h"
#include "fx/Fx.h"
#include "fx/NamedSetting.h"

namespace pm
{

/** A game-console voice: a driven shaper, a few bits of amplitude, new values at 8 to 16 kHz
    whatever the host rate, and a fixed 7 kHz one-pole to take the edge off. Fully wet. */
class EightBitFx final : public Fx
{
public:
    EightBitFx();
    ~EightBitFx() override;
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override;
    void reset() override;
    /** What the settings p0..p2 come to in this class. */
    static NamedSettings describe (const float* p);
    void setParams (const float* p) override;
    void process (float* const* channels, int numChannels, int numSamples) override;

private:
    double sampleRate = 44100.0;
    float scale = 16.0f;
    float drive = 8.0f;
    float mix = 0.8f;
    float peakOverN = 0.5f;   // the shaped peak over tanh (drive), set with the drive
    bool straight = false;

    void setDrive (float newDrive) noexcept;

    /** Over a hold the low-pass sees a constant, so its outputs there are its step response from
        where the hold began: value + keep^(j+1) · gap on the hold's j-th sample, and each hold's
        gap follows from the last one's in one step. A hold longer than this begins its step again
        from where it got to. */
    static constexpr int longestStep = 64;

    float held[2] {};                  // the value of the hold under way
    float gap[2] {};                   // the output before its step began, less the value
    int stepped = 0;                   // samples of that step already out
    float fades[longestStep + 1] {};   // keep^i
    HoldCountdown countdown;
};

} // namespace pm
