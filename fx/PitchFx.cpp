#include "fx/PitchFx.h"

#include "engine/SafeNumbers.h"
#include "fx/VectorMaths.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

    /** Four floats (or ints) in one register, where the compiler has vectors of them (GCC and
        Clang). */
    typedef float Lanes __attribute__ ((vector_size (16)));
    typedef int IntLanes __attribute__ ((vector_size (16)));
    constexpr int width = 4;
    constexpr int channelsPerFrame = 2;

    Lanes load (const float* p) noexcept { Lanes v; std::memcpy (&v, p, sizeof v); return v; }
    void store (float* p, Lanes v) noexcept { std::memcpy (p, &v, sizeof v); }

    /** Where a run's two taps land, sample by sample: the frame each tap interpolates from (and
        the one after it), and per sample the interpolation's fractions and the crossfade's
        weights in the order a frame pair of both taps is laid out (A left, A right, B left,
        B right). */
    struct Taps
    {
        int frameA[chunk], frameB[chunk];
        float fractions[chunk][width], weights[chunk][width];
    };

    /** The taps of samples 0..n − 1 of a run (n a multiple of four) whose first sample is written
        at frame `write` (so it reads behind write + 1): each delay is limited to 1..length − 2,
        its read position wraps into the line, and the fraction is taken before the frame index
        wraps, so that it stays in 0..1. The same rounding as one sample at a time. */
    void findTaps (const float* phases, const float* sines, int n, int write, int length, float window, Taps& taps) noexcept
    {
        const float shortest = 1.0f, longest = (float) (length - 2), lineLength = (float) length;
        const auto limit = [&] (Lanes delay) {
            delay = delay > shortest ? delay : shortest;   // NaN reads the nearest sample
            return delay < longest ? delay : longest;
        };
        const auto wrap = [length] (IntLanes i) { return i >= length ? i - length : i; };

        // The line holds at least eight frames, so four steps wrap at most once.
        IntLanes writes = wrap (write + IntLanes { 1, 2, 3, 4 });
        for (int i = 0; i < n; i += width)
        {
            const Lanes phaseA = load (phases + i);
            Lanes phaseB = phaseA + tapOffset;
            phaseB = phaseB > 1.0f ? phaseB - 1.0f : phaseB;

            const Lanes at = __builtin_convertvector (writes, Lanes);
            Lanes positionA = at - limit (phaseA * window + nearestDelay);
            Lanes positionB = at - limit (phaseB * window + nearestDelay);
            positionA = positionA < 0.0f ? positionA + lineLength : positionA;
            positionB = positionB < 0.0f ? positionB + lineLength : positionB;
            const IntLanes wholeA = __builtin_convertvector (positionA, IntLanes);
            const IntLanes wholeB = __builtin_convertvector (positionB, IntLanes);
            const Lanes fractionA = positionA - __builtin_convertvector (wholeA, Lanes);
            const Lanes fractionB = positionB - __builtin_convertvector (wholeB, Lanes);
            const IntLanes frameA = wrap (wholeA), frameB = wrap (wholeB);
            std::memcpy (taps.frameA + i, &frameA, sizeof frameA);
            std::memcpy (taps.frameB + i, &frameB, sizeof frameB);

            const Lanes sine = load (sines + i);
            const Lanes weightA = sine * sine, weightB = 1.0f - weightA;

            // Per sample: its two fractions, then its two weights, each twice (left, right).
            const Lanes fractions01 = __builtin_shufflevector (fractionA, fractionB, 0, 4, 1, 5);
            const Lanes fractions23 = __builtin_shufflevector (fractionA, fractionB, 2, 6, 3, 7);
            const Lanes weights01 = __builtin_shufflevector (weightA, weightB, 0, 4, 1, 5);
            const Lanes weights23 = __builtin_shufflevector (weightA, weightB, 2, 6, 3, 7);
            store (taps.fractions[i], __builtin_shufflevector (fractions01, fractions01, 0, 0, 1, 1));
            store (taps.fractions[i + 1], __builtin_shufflevector (fractions01, fractions01, 2, 2, 3, 3));
            store (taps.fractions[i + 2], __builtin_shufflevector (fractions23, fractions23, 0, 0, 1, 1));
            store (taps.fractions[i + 3], __builtin_shufflevector (fractions23, fractions23, 2, 2, 3, 3));
            store (taps.weights[i], __builtin_shufflevector (weights01, weights01, 0, 0, 1, 1));
            store (taps.weights[i + 1], __builtin_shufflevector (weights01, weights01, 2, 2, 3, 3));
            store (taps.weights[i + 2], __builtin_shufflevector (weights23, weights23, 0, 0, 1, 1));
            store (taps.weights[i + 3], __builtin_shufflevector (weights23, weights23, 2, 2, 3, 3));

            writes = wrap (writes + width);
        }
    }
}

PitchFx::~PitchFx() = default;

void PitchFx::prepare (double newSampleRate, int, int)
{
    sampleRate = newSampleRate;
    const int n = clampToInt (lineSeconds * sampleRate, 0, std::numeric_limits<int>::max() - 1);
    length = std::max (n, shortestLine);
    frames.assign ((size_t) (length + 1) * channelsPerFrame, 0.0f);
    window = toFloat (windowSeconds * sampleRate);
    reset();
}

void PitchFx::reset()
{
    std::fill (frames.begin(), frames.end(), 0.0f);
    writeIndex[0] = writeIndex[1] = 0;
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
    float* const line = frames.data();
    float* const repeated = line + length * channelsPerFrame;

    // Writes sample x of channel k at its write index and advances the index.
    const auto write = [&] (int k, float x) {
        int& w = writeIndex[k];
        line[w * channelsPerFrame + k] = x;
        if (w == 0)
            repeated[k] = x;
        w = w + 1 < length ? w + 1 : 0;
    };

    // The channels are normally written in step, so that they share their taps and each tap's
    // samples of both channels are read and interpolated at once; only a change of channel
    // count between blocks can set them apart.
    const bool stereoInStep = channelCount == 2 && writeIndex[0] == writeIndex[1];
    float ph = phase;

    // A run at a time: the phases first (their steps do not depend on the audio), the crossfade
    // weights' sines in one vector call, the taps four samples at a time, then the lines.
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        const int lanesUsed = (n + width - 1) / width * width;
        float phases[chunk], sines[chunk];
        for (int i = 0; i < n; ++i)
        {
            ph += step;
            if (ph > 1.0f)
                ph -= 1.0f;
            if (ph < 0.0f)
                ph += 1.0f;
            phases[i] = ph;
            sines[i] = juce::MathConstants<float>::pi * ph;
        }
        // The last group's spare lanes take the last phase, so that they stay in range.
        std::fill (phases + n, phases + lanesUsed, ph);
        std::fill (sines + n, sines + lanesUsed, sines[n - 1]);
        vec::sin (sines, sines, lanesUsed);

        Taps taps;
        if (stereoInStep)
        {
            findTaps (phases, sines, lanesUsed, writeIndex[0], length, window, taps);
            float* const left = channels[0] + start;
            float* const right = channels[1] + start;
            for (int i = 0; i < n; ++i)
            {
                write (0, left[i]);
                write (1, right[i]);
                const Lanes a = load (line + taps.frameA[i] * channelsPerFrame);
                const Lanes b = load (line + taps.frameB[i] * channelsPerFrame);
                const Lanes now = __builtin_shufflevector (a, b, 0, 1, 4, 5);
                const Lanes next = __builtin_shufflevector (a, b, 2, 3, 6, 7);
                const Lanes out = (now + (next - now) * load (taps.fractions[i])) * load (taps.weights[i]);
                left[i] = out[0] + out[2];
                right[i] = out[1] + out[3];
            }
            continue;
        }

        for (int k = 0; k < channelCount; ++k)
        {
            findTaps (phases, sines, lanesUsed, writeIndex[k], length, window, taps);
            float* const x = channels[k] + start;
            for (int i = 0; i < n; ++i)
            {
                write (k, x[i]);
                const float* a = line + taps.frameA[i] * channelsPerFrame + k;
                const float* b = line + taps.frameB[i] * channelsPerFrame + k;
                const float* fraction = taps.fractions[i];
                const float* weight = taps.weights[i];
                x[i] = (a[0] + (a[channelsPerFrame] - a[0]) * fraction[0]) * weight[0]
                     + (b[0] + (b[channelsPerFrame] - b[0]) * fraction[2]) * weight[2];
            }
        }
    }

    phase = ph;
}

NamedSettings PitchFx::describe (const float* p)
{
    return { { "interval", semis[clampToInt ((float) numIntervals * p[0], 0, numIntervals - 1)], SettingUnit::semitones } };
}

} // namespace pm
