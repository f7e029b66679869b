#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace pmbench
{

inline juce::AudioBuffer<float> noiseBlock (int channels, int samples, juce::int64 seed = 3)
{
    juce::Random r (seed);
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, (r.nextFloat() * 2.0f - 1.0f) * 0.3f);
    return b;
}

} // namespace pmbench
