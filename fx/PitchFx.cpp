#include "fx/PitchFx.h"

#include "engine/SafeNumbers.h"
#include "fx/VectorMaths.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace pm
{

namespace
{
    /** The intervals the setting picks from, in semitones. */
    constexpr float semis[] = { 12.0f, -12.0f, 7.0f, 5.0f, -5.0f };
    constexpr int numIntervals = (int) std::size (semis);
    constexpr float semitonesPerOctave = 12.0f;

    /** Samples worked out at a time. */
    constexpr int chunk = 256;

    /** The two taps sweep a window, half a cycle apart, through lines that hold four windows. */
    constexpr double windowSeconds = 0.05, lineSeconds = 0.2;
    constexpr float tapOffset = 0.5f;

    /** The floor keeps the read clamp meaningful at toy rates. */
    constexpr int shortestLine = 8;

    /** Each input is written before the taps are read: a delay of 2 is the previous input. */
    constexpr float nearestDelay = 2.0f;
}

PitchFx::~PitchFx() = default;

void PitchFx::prepare (double newSampleRate, int, int)
{
    sampleRate = newSampleRate;
    const int n = clampToInt (lineSeconds * sampleRate, 0, std::numeric_limits<int>::max());
    const int length = std::max (n, shortestLine);

    for (auto& line : lines)
        line.setLength ((size_t) length);

    window = toFloat (windowSeconds * sampleRate);
    reset();
}

void PitchFx::reset()
{
    for (auto& line : lines)
        line.clear();
    phase = 0.0f;
}

void PitchFx::setParams (const float* p)
{
    const int index = clampToInt ((float) numIntervals * p[0], 0, numIntervals - 1);
    ratio = std::exp2 (semis[index] / semitonesPerOctave);
}

void PitchFx::process (float* const* channels, int numChannels, int numSamples)
{
    if (numSamples < 1)
        return;

    const float step = (1.0f - ratio) / window;
    const int channelCount = juce::jmin (numChannels, 2);

    // The lines have one length and are normally written in step, so that they share their
    // taps; only a change of channel count between blocks can set them apart.
    const int length = (int) lines[0].samples.size();
    const float shortest = 1.0f, longest = (float) (length - 2);
    float* line[2] = { lines[0].samples.data(), lines[1].samples.data() };
    int w[2] = { lines[0].writeIndex, lines[1].writeIndex };
    const bool inStep = channelCount < 2 || w[0] == w[1];
    float ph = phase;

    // A run at a time: the phases first (their steps do not depend on the audio), the crossfade
    // weights' sines in one vector call, then the lines.
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        float phases[chunk], weight[chunk];
        for (int i = 0; i < n; ++i)
        {
            ph += step;
            if (ph > 1.0f)
                ph -= 1.0f;
            if (ph < 0.0f)
                ph += 1.0f;
            phases[i] = ph;
            weight[i] = juce::MathConstants<float>::pi * ph;
        }
        vec::sin (weight, weight, n);

        for (int i = 0; i < n; ++i)
        {
            float phase2 = phases[i] + tapOffset;
            if (phase2 > 1.0f)
                phase2 -= 1.0f;

            const float weightA = weight[i] * weight[i];
            const float delayA = juce::jlimit (shortest, longest, phases[i] * window + nearestDelay);
            const float delayB = juce::jlimit (shortest, longest, phase2 * window + nearestDelay);

            DelayLine::Tap tapA {}, tapB {};
            for (int k = 0; k < channelCount; ++k)
            {
                float* x = channels[k] + start;
                line[k][w[k]] = x[i];
                w[k] = w[k] + 1 < length ? w[k] + 1 : 0;

                if (k == 0 || ! inStep)
                {
                    tapA = DelayLine::tapAt (w[k], length, delayA);
                    tapB = DelayLine::tapAt (w[k], length, delayB);
                }
                x[i] = DelayLine::readAt (line[k], tapA) * weightA + DelayLine::readAt (line[k], tapB) * (1.0f - weightA);
            }
        }
    }

    phase = ph;
    for (int k = 0; k < 2; ++k)
        lines[k].writeIndex = w[k];
}

NamedSettings PitchFx::describe (const float* p)
{
    return { { "interval", semis[clampToInt ((float) numIntervals * p[0], 0, numIntervals - 1)], SettingUnit::semitones } };
}

} // namespace pm
