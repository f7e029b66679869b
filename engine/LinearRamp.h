#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace pm
{

/**
    A level that ramps linearly to each new target over a fixed number of samples: JUCE's linear
    smoothed value, whose skip() takes the same steps, one sample at a time, as getNextValue().
    JUCE's own skip adds the step times the count at once, which rounds differently, so the
    level a ramp had reached when a slot woke or a chain came out of idling would depend on how
    the host had cut its blocks. Only a ramp under way costs a step per sample.
*/
class LinearRamp
{
public:
    /** Ramps last floor (rampSeconds · sampleRate) samples; the level jumps to the target. */
    void reset (double sampleRate, double rampSeconds) noexcept { level.reset (sampleRate, rampSeconds); }

    void setCurrentAndTargetValue (float value) noexcept { level.setCurrentAndTargetValue (value); }

    /** A target equal to the present one changes nothing; any other starts a ramp of the full
        length from where the level is. */
    void setTargetValue (float value) noexcept { level.setTargetValue (value); }

    float getNextValue() noexcept { return level.getNextValue(); }

    void skip (int numSamples) noexcept
    {
        for (int i = 0; i < numSamples && level.isSmoothing(); ++i)
            level.getNextValue();
    }

    bool isSmoothing() const noexcept { return level.isSmoothing(); }
    float getCurrentValue() const noexcept { return level.getCurrentValue(); }
    float getTargetValue() const noexcept { return level.getTargetValue(); }

private:
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> level;
};

} // namespace pm
