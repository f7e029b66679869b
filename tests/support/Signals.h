#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>

namespace pmtest
{

/** Fills channels with a sine of the given frequency and peak amplitude. */
inline void fillSine (juce::AudioBuffer<float>& b, double frequency, double sampleRate, float amplitude, int startSample = 0)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (c, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (startSample + i) / sampleRate));
}

/** RMS of a channel over [start, start + length). */
inline double rms (const juce::AudioBuffer<float>& b, int channel, int start, int length)
{
    double sum = 0.0;
    for (int i = start; i < start + length; ++i)
        sum += (double) b.getSample (channel, i) * b.getSample (channel, i);
    return std::sqrt (sum / length);
}

inline double toDb (double gain) { return 20.0 * std::log10 (gain); }

/** Runs `process` over the buffer in blocks of at most `block` samples. */
inline void inBlocks (juce::AudioBuffer<float>& b, int block, const std::function<void (float* const*, int, int)>& process)
{
    for (int start = 0; start < b.getNumSamples(); start += block)
    {
        const int n = std::min (block, b.getNumSamples() - start);
        float* ptrs[2] = { b.getWritePointer (0, start), b.getWritePointer (b.getNumChannels() > 1 ? 1 : 0, start) };
        process (ptrs, b.getNumChannels(), n);
    }
}

} // namespace pmtest
