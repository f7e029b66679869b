#include "fx/PitchFx.h"

#include "engine/SafeNumbers.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace pm
{

namespace
{
    constexpr float semis[] = { 12.0f, -12.0f, 7.0f, 5.0f, -5.0f };

    float readInterpolated (const std::vector<float>& samples, int writeIndex, float delay) noexcept
    {
        const int length = (int) samples.size();
        const float d = juce::jlimit (1.0f, (float) (length - 2), delay);

        float position = (float) writeIndex - d;
        if (position < 0.0f)
            position += (float) length;

        // Rounding can land a position just below the length on it; both indices wrap.
        int i0 = (int) position;
        const float frac = position - (float) i0;
        if (i0 >= length)
            i0 -= length;
        const int i1 = i0 + 1 < length ? i0 + 1 : 0;
        return samples[(size_t) i0] + (samples[(size_t) i1] - samples[(size_t) i0]) * frac;
    }
}

PitchFx::~PitchFx() = default;

void PitchFx::prepare (double newSampleRate, int, int)
{
    sampleRate = newSampleRate;
    const int n = clampToInt (0.2 * sampleRate, 0, std::numeric_limits<int>::max());
    const int length = n < 9 ? 8 : n;

    for (auto& line : lines)
        line.samples.assign ((size_t) length, 0.0f);

    window = toFloat (0.05 * sampleRate);
    reset();
}

void PitchFx::reset()
{
    for (auto& line : lines)
    {
        std::fill (line.samples.begin(), line.samples.end(), 0.0f);
        line.writeIndex = 0;
    }
    phase = 0.0f;
}

void PitchFx::setParams (const float* p)
{
    const int index = clampToInt (5.0f * p[0], 0, 4);
    ratio = std::exp2 (semis[index] / 12.0f);
}

float PitchFx::writeAndRead (Line& line, float x, float delayA, float delayB, float weightA) noexcept
{
    const int length = (int) line.samples.size();
    line.samples[(size_t) line.writeIndex] = x;
    if (++line.writeIndex >= length)
        line.writeIndex = 0;

    const float tapA = readInterpolated (line.samples, line.writeIndex, delayA);
    const float tapB = readInterpolated (line.samples, line.writeIndex, delayB);
    return tapA * weightA + tapB * (1.0f - weightA);
}

void PitchFx::process (float* const* channels, int numChannels, int numSamples)
{
    if (numSamples < 1)
        return;

    const float step = (1.0f - ratio) / window;
    const int channelCount = juce::jmin (numChannels, 2);

    for (int i = 0; i < numSamples; ++i)
    {
        phase += step;
        if (phase > 1.0f)
            phase -= 1.0f;
        if (phase < 0.0f)
            phase += 1.0f;

        float phase2 = phase + 0.5f;
        if (phase2 > 1.0f)
            phase2 -= 1.0f;

        const float s = std::sin (juce::MathConstants<float>::pi * phase);
        const float weightA = s * s;
        const float delayA = phase * window + 2.0f;
        const float delayB = phase2 * window + 2.0f;

        for (int k = 0; k < channelCount; ++k)
            channels[k][i] = writeAndRead (lines[k], channels[k][i], delayA, delayB, weightA);
    }
}

} // namespace pm
