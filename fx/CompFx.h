#pragma once

#include "dsp/PeakEnvelope.h"
#include "fx/Fx.h"
#include "fx/NamedSetting.h"

namespace pm
{

/**
    Feed-forward peak compressor with automatic makeup gain. Its sound is juce::dsp::Compressor's,
    bit for bit: a peak envelope e (PeakEnvelope), a gain of 1 below the threshold t and
    (e / t)^(1/ratio − 1) at or above it, by glibc's powf as there; then the makeup. Only at the
    lowest threshold, −200 dB, it differs: JUCE's takes it for a threshold of 0, which turns
    silence into NaN.
*/
class CompFx final : public Fx
{
public:
    /** The compressor's quantities as the effect applies them. */
    struct Levels
    {
        float thresholdDb, ratio, attackMs, releaseMs;
    };

    /** What settings p0..p2 come to. Settings from a document may be anything; non-finite ones act
        as the middle setting, and the derived quantities are kept where the compressor's maths
        stays finite. */
    static Levels levelsOf (const float* p) noexcept;
    /** The make-up in dB as the effect applies it. */
    static float makeupDb (const Levels& l) noexcept;

    ~CompFx() override;
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override;
    void reset() override;
    /** What the settings p0..p2 come to in this class. */
    static NamedSettings describe (const float* p);
    void setParams (const float* p) override;
    void process (float* const* channels, int numChannels, int numSamples) override;

private:
    void updateEnvelope() noexcept;

    double sampleRate = 44100.0;
    /** JUCE's compressor's own until the first settings. */
    Levels levels { 0.0f, 1.0f, 1.0f, 100.0f };
    float threshold = 1.0f, thresholdInverse = 1.0f, exponent = 0.0f, makeup = 1.0f;
    PeakEnvelope envelope;
};

} // namespace pm
