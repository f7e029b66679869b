#pragma once

#include "dsp/DelayLine.h"
#include "dsp/OnePoleRun.h"
#include "fx/Fx.h"
#include "fx/NamedSetting.h"

#include <array>

namespace pm
{

/**
    Feedback echo in two flavours. The clean delay (mode false) can cross its feedback between
    the channels (ping-pong); the tape delay (mode true) darkens and saturates what it feeds back
    and wobbles its time slowly. Times are in seconds, independent of the host tempo. Fully wet.
*/
class DelayFx final : public Fx
{
public:
    explicit DelayFx (bool mode);
    ~DelayFx() override;
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override;
    void reset() override;
    /** What the settings p0..p2 come to in this class in the variant `mode`. */
    static NamedSettings describe (const float* p, bool mode);
    void setParams (const float* p) override;
    void process (float* const* channels, int numChannels, int numSamples) override;

private:
    /** Samples read, fed back and written at a time. */
    static constexpr int chunk = 256;

    template <bool tape, int count, bool crossed = false>
    void run (float* const* channels, int numSamples) noexcept;
    /** The clean delay over `n` samples whose taps move on with the write (DelayLine::steadyTaps). */
    template <int count, bool crossed>
    static void glide (float* const* line, const int* w, const DelayLine::Tap* tap, float* const* x, float gain, int n) noexcept;
    void advanceWow (double increment) noexcept;
    /** How the wow moves the delay: its phase's step per sample, its depth in samples, and the
        delay it moves about and the longest the lines can read, both in samples. */
    struct WowScale
    {
        double increment, depth;
        float base, longest;
    };
    /** The delay at each of the next n samples, the base plus the sine of the wow's phase times
        its depth, kept where the lines can read it, leaving wowPhase after them (advanceWow()
        n times). */
    void wowDelays (float* delay, int n, const WowScale& scale) noexcept;
    /** How the stretch of the wow that begins at wowPhase finds its phases and sines. */
    void startWowStretch (double increment) noexcept;

    bool mode;
    double sampleRate = 44100.0;
    std::array<DelayLine, 2> lines;
    float delayTime = 0.3f;
    float feedback = 0.4f;
    float tone = 1.0f;
    OnePoleRun tapeFilter;
    bool pingPong = false;
    double wowPhase = 0.0;

    // The wow goes in stretches of `chunk` samples counted from the reset, so that how a sine is
    // found never depends on where a block begins. Where a stretch's phases are its first one
    // plus i strides (steady), they are found so; where the stride is short enough, the sines
    // come from the first phase's sine and cosine and the offsets' sine and cosine less one,
    // which are kept for the stride they were found for.
    int wowPosition = 0;
    bool wowSteady = false, wowBySeries = false;
    double wowFirst = 0.0, wowStride = 0.0, wowFirstSine = 0.0, wowFirstCosine = 1.0;
    double offsetStride = 0.0;
    double offsetSines[chunk], offsetCosinesLessOne[chunk];
};

} // namespace pm
