#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace pm
{

/**
    The sine that sweeps the chorus's delay and the phaser's all-passes: the value at each step is
    sin (phase − π), the phase then advancing by 2π · rate / sample rate and wrapping below 2π by
    whole subtractions of 2π, all in single precision. A new rate glides there over 50 ms. This is
    what JUCE's oscillator over std::sin computes, to the bit: the same library sine, the same
    float steps in the same order, and JUCE's own ramp (juce::SmoothedValue) for the rate.

    The phases of a run are found first and their sines after; where the rate holds, stretches of
    phases come from one multiplication each instead of a chain of sums.
*/
class SweepLfo
{
public:
    /** Its steps come at `stepsPerSecond`; the rate's glide is counted in them. */
    void prepare (double stepsPerSecond) noexcept;

    /** Back to phase 0, ending a glide at its target. */
    void reset() noexcept;

    void setRate (float hz) noexcept { rate.setTargetValue (hz); }

    /** The next n values. */
    void fill (float* out, int n) noexcept;

    /** The arguments fill() takes the sines of (the phase less π), for a caller that takes them
        itself. */
    void fillArguments (float* out, int n) noexcept;

private:
    /** The rate before the first setRate(), from which a setRate() before reset() glides. */
    static constexpr float initialRateHz = 440.0f;

    float stepsPerSecond = 48000.0f;
    juce::SmoothedValue<float> rate { initialRateHz };
    float phase = 0.0f;
};

} // namespace pm
