#include "fx/PitchFx.h"

#include "engine/SafeNumbers.h"
#include "fx/VectorMaths.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace pm
{

namespace
{
    /** The intervals the setting picks from, in semitones. */
    constexpr float semis[] = { 12.0f, -12.0f, 7.0f, 5.0f, -5.0f };
    constexpr int numIntervals = (int) std::size (semis);
    constexpr float semitonesPerOctave = 12.0f;

    /** Samples whose phases and sines are worked out at a time. */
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

    /** Frames 0 and 1 are repeated past the line's end, so that no tap's frames wrap: a read
        position may round up to the line's length. */
    constexpr int repeatedFrames = 2;

    Lanes load (const float* p) noexcept { Lanes v; std::memcpy (&v, p, sizeof v); return v; }
    void store (float* p, Lanes v) noexcept { std::memcpy (p, &v, sizeof v); }

    /** Where a group of four samples' taps land: the frame each tap interpolates from (and the
        one after it), the fraction between them, and the tap's weight in the crossfade. */
    struct Taps
    {
        IntLanes frameA, frameB;
        Lanes fractionA, fractionB, weightA, weightB;
    };

    /** The taps of four samples whose first one is written at frame `write`, so that it reads
        behind write + 1: each delay is limited to 1..length − 2 and its read position wraps into
        the line (0..length, with the repeated frames). The same rounding as one sample at a
        time. */
    forcedinline Taps tapsAt (Lanes phaseA, Lanes sine, int write, int length, float window) noexcept
    {
        const float shortest = 1.0f, longest = (float) (length - 2), lineLength = (float) length;
        const auto limit = [&] (Lanes delay) {
            delay = shortest < delay ? delay : shortest;   // NaN reads the nearest sample
            return delay < longest ? delay : longest;
        };
        const auto wrap = [length] (IntLanes i) { return i >= length ? i - length : i; };
        const auto tap = [&] (Lanes position, IntLanes& frame, Lanes& fraction) {
            position = position < 0.0f ? position + lineLength : position;
            const IntLanes whole = __builtin_convertvector (position, IntLanes);
            fraction = position - __builtin_convertvector (whole, Lanes);
            frame = whole;
        };

        Lanes phaseB = phaseA + tapOffset;
        phaseB = phaseB > 1.0f ? phaseB - 1.0f : phaseB;

        // The line holds at least eight frames, so four steps wrap at most once.
        const Lanes at = __builtin_convertvector (wrap (write + IntLanes { 1, 2, 3, 4 }), Lanes);
        Taps taps;
        tap (at - limit (phaseA * window + nearestDelay), taps.frameA, taps.fractionA);
        tap (at - limit (phaseB * window + nearestDelay), taps.frameB, taps.fractionB);
        taps.weightA = sine * sine;
        taps.weightB = 1.0f - taps.weightA;
        return taps;
    }

    /** Both channels' outputs of a group of four samples: each sample's taps are read just after
        writeSample (g) has written its input (for the first `count` samples), interpolated and
        crossfaded four samples at a time. */
    template <typename Count, typename WriteSample>
    forcedinline void readGroup (const float* line, const Taps& taps, Count count, WriteSample&& writeSample, Lanes& left, Lanes& right) noexcept
    {
        // In float offsets, each frame a tap's first.
        const IntLanes offsetA = taps.frameA * channelsPerFrame, offsetB = taps.frameB * channelsPerFrame;
        int atA[width], atB[width];
        std::memcpy (atA, &offsetA, sizeof atA);
        std::memcpy (atB, &offsetB, sizeof atB);

        // Each load: a tap's frame and the next, left and right of each.
        Lanes a[width], b[width];
        for (int g = 0; g < width; ++g)
        {
            if (g < count)
                writeSample (g);
            a[g] = load (line + atA[g]);
            b[g] = load (line + atB[g]);
        }

        // Transposed: one register per tap, channel and neighbour, four samples in each.
        const auto tap = [] (const Lanes* v, Lanes fraction, Lanes& tapLeft, Lanes& tapRight) {
            const Lanes t0 = __builtin_shufflevector (v[0], v[1], 0, 4, 1, 5);
            const Lanes t1 = __builtin_shufflevector (v[2], v[3], 0, 4, 1, 5);
            const Lanes t2 = __builtin_shufflevector (v[0], v[1], 2, 6, 3, 7);
            const Lanes t3 = __builtin_shufflevector (v[2], v[3], 2, 6, 3, 7);
            const Lanes nowLeft = __builtin_shufflevector (t0, t1, 0, 1, 4, 5);
            const Lanes nowRight = __builtin_shufflevector (t0, t1, 2, 3, 6, 7);
            const Lanes nextLeft = __builtin_shufflevector (t2, t3, 0, 1, 4, 5);
            const Lanes nextRight = __builtin_shufflevector (t2, t3, 2, 3, 6, 7);
            tapLeft = nowLeft + (nextLeft - nowLeft) * fraction;
            tapRight = nowRight + (nextRight - nowRight) * fraction;
        };
        Lanes leftA, rightA, leftB, rightB;
        tap (a, taps.fractionA, leftA, rightA);
        tap (b, taps.fractionB, leftB, rightB);
        left = leftA * taps.weightA + leftB * taps.weightB;
        right = rightA * taps.weightA + rightB * taps.weightB;
    }

    /** Calls group (i, count) for the groups of four samples of 0..n − 1, the full ones with a
        count the compiler knows. */
    template <typename Group>
    forcedinline void forEachGroup (int n, Group&& group)
    {
        int i = 0;
        for (; i + width <= n; i += width)
            group (i, std::integral_constant<int, width>());
        if (i < n)
            group (i, n - i);
    }

    template <typename Count>
    void storeGroup (float* p, Lanes v, Count count) noexcept
    {
        std::memcpy (p, &v, sizeof (float) * (size_t) count);
    }
}

PitchFx::~PitchFx() = default;

void PitchFx::prepare (double newSampleRate, int, int)
{
    sampleRate = newSampleRate;
    const int n = clampToInt (lineSeconds * sampleRate, 0, std::numeric_limits<int>::max() - 1);
    length = std::max (n, shortestLine);
    frames.assign ((size_t) (length + repeatedFrames) * channelsPerFrame, 0.0f);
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
    const int frameCount = length;   // in locals, so that the writes to the line cannot change them
    const float span = window;

    // Writes sample x of channel k into frame `at`, and the repeated frames once more past the
    // line's end (the other frames twice, which is cheaper than a branch).
    const auto write = [line, frameCount] (int k, int at, float x) {
        line[at * channelsPerFrame + k] = x;
        line[(at < repeatedFrames ? at + frameCount : at) * channelsPerFrame + k] = x;
    };

    // The channels are normally written in step, so that they share their taps and each tap's
    // samples of both channels are read and interpolated at once; only a change of channel
    // count between blocks can set them apart.
    const bool stereoInStep = channelCount == 2 && writeIndex[0] == writeIndex[1];
    float ph = phase;

    // A run at a time: the phases first (their steps do not depend on the audio), the crossfade
    // weights' sines in one vector call, then four samples at a time their taps and the lines.
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        const int lanesUsed = (n + width - 1) / width * width;
        alignas (16) float phases[chunk], sines[chunk];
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
        // The last group's spare lanes repeat the last phase, so that they stay in range.
        std::fill (phases + n, phases + lanesUsed, ph);
        std::fill (sines + n, sines + lanesUsed, sines[n - 1]);
        vec::sin (sines, sines, lanesUsed);

        // The line holds at least eight frames, so a group's writes wrap at most once.
        const auto wrap = [frameCount] (int at) { return at >= frameCount ? at - frameCount : at; };
        const auto tapsOf = [&] (int i, int first) {
            return tapsAt (load (phases + i), load (sines + i), first, frameCount, span);
        };
        Lanes out[2];
        if (stereoInStep)
        {
            float* const left = channels[0] + start;
            float* const right = channels[1] + start;
            int first = writeIndex[0];
            forEachGroup (n, [&] (int i, auto count) {
                const Taps taps = tapsOf (i, first);
                if (count == width && first >= repeatedFrames && first + width <= frameCount)
                {
                    // Neither wrapping nor repeated: the frames of samples 0 and 1, then of 2 and
                    // 3, in one store each. A delay of at most length - 2 leaves a sample's two
                    // oldest frames unread, so sample 0 never reads frame 1, nor sample 1 frames
                    // 2 and 3: each read still sees the line as the samples before it left it.
                    const Lanes inLeft = load (left + i), inRight = load (right + i);
                    const Lanes frames01 = __builtin_shufflevector (inLeft, inRight, 0, 4, 1, 5);
                    const Lanes frames23 = __builtin_shufflevector (inLeft, inRight, 2, 6, 3, 7);
                    float* const at = line + first * channelsPerFrame;
                    readGroup (line, taps, count, [&] (int g) {
                        if (g == 0)
                            store (at, frames01);
                        else if (g == 2)
                            store (at + 2 * channelsPerFrame, frames23);
                    }, out[0], out[1]);
                }
                else
                {
                    readGroup (line, taps, count, [&] (int g) {
                        const int at = wrap (first + g);
                        write (0, at, left[i + g]);
                        write (1, at, right[i + g]);
                    }, out[0], out[1]);
                }
                storeGroup (left + i, out[0], count);
                storeGroup (right + i, out[1], count);
                first = wrap (first + count);
            });
            writeIndex[0] = writeIndex[1] = first;
            continue;
        }

        for (int k = 0; k < channelCount; ++k)
        {
            float* const x = channels[k] + start;
            int first = writeIndex[k];
            forEachGroup (n, [&] (int i, auto count) {
                readGroup (line, tapsOf (i, first), count, [&] (int g) { write (k, wrap (first + g), x[i + g]); }, out[0], out[1]);
                storeGroup (x + i, out[k], count);
                first = wrap (first + count);
            });
            writeIndex[k] = first;
        }
    }

    phase = ph;
}

NamedSettings PitchFx::describe (const float* p)
{
    return { { "interval", semis[clampToInt ((float) numIntervals * p[0], 0, numIntervals - 1)], SettingUnit::semitones } };
}

} // namespace pm
