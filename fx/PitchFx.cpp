#include "fx/PitchFx.h"

#include "dsp/Lanes.h"
#include "dsp/SafeNumbers.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

namespace pm
{

namespace
{
    /** The intervals the setting picks from, in semitones. */
    constexpr float semis[] = { 12.0f, -12.0f, 7.0f, 5.0f, -5.0f };
    constexpr int numIntervals = (int) std::size (semis);
    constexpr float semitonesPerOctave = 12.0f;

    /** The two taps sweep a window, half a cycle apart, through lines that hold four windows. */
    constexpr double windowSeconds = 0.05, lineSeconds = 0.2;
    constexpr float tapOffset = 0.5f;

    /** The floor keeps the read clamp meaningful at toy rates. */
    constexpr int shortestLine = 8;

    /** Each input is written before the taps are read: a delay of 2 is the previous input. */
    constexpr float nearestDelay = 2.0f;

    using lanes::Lanes, lanes::IntLanes, lanes::load, lanes::store, lanes::splat, lanes::width;
    constexpr int channelsPerFrame = 2;

    /** Frames 0 and 1 are repeated past the line's end, so that no tap's frames wrap: a read
        position may round up to the line's length. */
    constexpr int repeatedFrames = 2;

    int framesOfLine (double sampleRate) noexcept
    {
        return std::max (clampToInt (lineSeconds * sampleRate, 0, std::numeric_limits<int>::max() - 1), shortestLine);
    }

    std::size_t floatsOfLine (int length) noexcept { return (std::size_t) (length + repeatedFrames) * channelsPerFrame; }


    /** sin²(πx) / x² for x in 0..1/4, in powers of x²: a minimax fit of relative error below
        1e-9, so that the weights' float rounding (about 1e-7) outweighs it. */
    constexpr float sineSquaredFit[] = { 9.86960439f, -32.4696910f, 42.7276499f, -30.0887874f, 12.6032611f };

    /** The crossfade's weights sin²(π · phase) and 1 − sin²(π · phase) for phases in 0..1. The
        fit covers a quarter of the sine's cycle: phases beyond 1/2 mirror those below it (1 −
        phase is exact there), and beyond 1/4 the weight is 1 − sin²(π · (1/2 − phase)) (again
        exact), so that each weight comes either straight from the fit or as one minus a value
        of at most 1/2. */
    forcedinline void crossfadeWeights (Lanes phase, Lanes& weightA, Lanes& weightB) noexcept
    {
        const Lanes half = 1.0f - phase, t = half < phase ? half : phase;
        const Lanes rest = 0.5f - t, x = rest < t ? rest : t;
        const Lanes u = x * x;
        const Lanes u2 = u * u;
        const Lanes fit = (splat (sineSquaredFit[0]) + splat (sineSquaredFit[1]) * u)
                        + u2 * ((splat (sineSquaredFit[2]) + splat (sineSquaredFit[3]) * u) + splat (sineSquaredFit[4]) * u2);
        const Lanes near = u * fit, far = 1.0f - near;
        const IntLanes beyondQuarter = t > 0.25f;
        weightA = beyondQuarter ? far : near;
        weightB = beyondQuarter ? near : far;
    }

    /** Four steps of the phase in one addition where that gives the serial sum's bits. Between
        two powers of two a float's grid is fixed, so while the phase and its sums stay there,
        each sum rounds the step to the same multiple d of the grid (unless the step lies
        exactly half-way between two, where the phase's last bit decides): the next four
        phases are then exactly phase + d, + 2d, + 3d and + 4d. */
    struct FourSteps
    {
        Lanes multiples;   // d, 2d, 3d, 4d
        float lowest, highest;   // phase + 4d must land in here for the shortcut to hold

        /** Where the shortcut holds from this phase on; an empty range where it does not. */
        static FourSteps from (float phase, float step) noexcept
        {
            constexpr float smallest = 0x1p-10f;   // below it four steps may leave the grid
            constexpr double mantissaSteps = 0x1p23, exactMultiples = 0x1p24;
            FourSteps none { {}, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
            if (! (phase >= smallest && phase < 1.0f && std::isfinite (step)))
                return none;

            int exponent = 0;
            std::frexp (phase, &exponent);
            const double bottom = std::ldexp (1.0, exponent - 1), grid = bottom / mantissaSteps;
            const double steps = (double) step / grid, below = std::floor (steps);
            const double rounded = steps - below < 0.5 ? below : below + 1.0;
            if (steps - below == 0.5 || std::abs (4.0 * rounded) >= exactMultiples)
                return none;

            // A margin of one grid step keeps every exact sum inside, where the grid holds.
            const float d = (float) (rounded * grid);
            return { Lanes { d, 2.0f * d, 3.0f * d, 4.0f * d }, (float) (bottom + grid), (float) (2.0 * bottom - grid) };
        }
    };

    /** Samples whose taps are found at a time, before the lines are read. */
    constexpr int chunk = 128;

    /** Where a run's taps land, sample by sample: the float offset into the line of the frame
        each tap interpolates from (the next frame follows it), the fraction between the two, and
        each tap's weight in the crossfade. Found a run ahead, so that the reads do not wait on
        the long chain that leads to each position. */
    struct RunTaps
    {
        alignas (16) float phase[chunk];
        alignas (16) int offsetA[chunk], offsetB[chunk];
        alignas (16) float fractionA[chunk], fractionB[chunk], weightA[chunk], weightB[chunk];
    };

    /** The taps of samples i..i + 3 of a run, the first of them written at frame `write`, so that
        it reads behind write + 1: each delay is limited to 1..length − 2 and its read position
        wraps into the line (0..length, with the repeated frames). The same rounding as one
        sample at a time. */
    forcedinline void findTaps (RunTaps& run, int i, Lanes phaseA, int write, int length, float window) noexcept
    {
        const float shortest = 1.0f, longest = (float) (length - 2), lineLength = (float) length;
        const auto limit = [&] (Lanes delay) {
            delay = delay < shortest ? shortest : delay;
            return delay < longest ? delay : longest;   // NaN reads the farthest sample
        };
        const auto wrap = [length] (IntLanes w) { return w - (w >= length ? length : 0); };
        const auto tap = [&] (Lanes position, int* offset, float* fraction) {
            position += position < 0.0f ? lineLength : 0.0f;
            const IntLanes whole = __builtin_convertvector (position, IntLanes);
            const IntLanes offsets = whole * channelsPerFrame;
            std::memcpy (offset + i, &offsets, sizeof offsets);
            store (fraction + i, position - __builtin_convertvector (whole, Lanes));
        };

        Lanes phaseB = phaseA + tapOffset;
        phaseB -= phaseB > 1.0f ? 1.0f : 0.0f;

        // The line holds at least eight frames, so four steps wrap at most once.
        const Lanes at = __builtin_convertvector (wrap (write + IntLanes { 1, 2, 3, 4 }), Lanes);
        tap (at - limit (phaseA * window + nearestDelay), run.offsetA, run.fractionA);
        tap (at - limit (phaseB * window + nearestDelay), run.offsetB, run.fractionB);
    }

    /** Both channels' outputs of samples i..i + 3 of a run: each sample's taps are read just
        after writeSample (g) has written its input (for the first `count` samples), interpolated
        and crossfaded four samples at a time. */
    template <typename Count, typename WriteSample>
    forcedinline void readGroup (const float* line, const RunTaps& run, int i, Count count, WriteSample&& writeSample, Lanes& left, Lanes& right) noexcept
    {
        // Each load: a tap's frame and the next, left and right of each.
        Lanes a[width], b[width];
        for (int g = 0; g < width; ++g)
        {
            if (g < count)
                writeSample (g);
            a[g] = load (line + run.offsetA[i + g]);
            b[g] = load (line + run.offsetB[i + g]);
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
        tap (a, load (run.fractionA + i), leftA, rightA);
        tap (b, load (run.fractionB + i), leftB, rightB);
        const Lanes weightA = load (run.weightA + i), weightB = load (run.weightB + i);
        left = leftA * weightA + leftB * weightB;
        right = rightA * weightA + rightB * weightB;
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

    /** Stores the first `count` of four samples. */
    template <typename Count>
    void storeGroup (float* p, Lanes v, Count count) noexcept
    {
        std::memcpy (p, &v, sizeof (float) * (size_t) count);
    }

    /** The next `count` (up to four) phases one step at a time; a short group's spare lanes
        repeat its last phase, so that they stay in range. */
    forcedinline Lanes stepPhases (float& phase, float step, int count) noexcept
    {
        float p[width];
        for (int g = 0; g < width; ++g)
        {
            if (g < count)
            {
                phase += step;
                if (phase > 1.0f)
                    phase -= 1.0f;
                if (phase < 0.0f)
                    phase += 1.0f;
            }
            p[g] = phase;
        }
        return Lanes { p[0], p[1], p[2], p[3] };
    }

    /** Steps the phase through samples 0..n − 1 of a run and finds their crossfade weights and
        taps, these for a line whose write index is `write` at sample 0. */
    forcedinline void findRun (RunTaps& run, float& phase, float step, int n, int write, int length, float window) noexcept
    {
        FourSteps four = FourSteps::from (phase, step);
        for (int i = 0; i < n; i += width)
        {
            Lanes phases;
            const float fourAhead = phase + four.multiples[3];
            if (i + width <= n && fourAhead >= four.lowest && fourAhead <= four.highest)
            {
                phases = phase + four.multiples;
                phase = fourAhead;
            }
            else
            {
                phases = stepPhases (phase, step, std::min (width, n - i));
                four = FourSteps::from (phase, step);
            }
            store (run.phase + i, phases);

            Lanes weightA, weightB;
            crossfadeWeights (phases, weightA, weightB);
            store (run.weightA + i, weightA);
            store (run.weightB + i, weightB);

            // The line holds at least eight frames, so four steps wrap at most once.
            findTaps (run, i, phases, write, length, window);
            write = write + width >= length ? write + width - length : write + width;
        }
    }
}

PitchFx::~PitchFx() = default;

std::size_t PitchFx::sharedFloats (double rate, int, int) const noexcept
{
    return LineMemory::floatsFor (1, floatsOfLine (framesOfLine (rate)));
}

void PitchFx::shareMemory (float* memory) noexcept
{
    frames.share (memory);
}

void PitchFx::prepare (double newSampleRate, int, int)
{
    sampleRate = newSampleRate;
    length = framesOfLine (sampleRate);
    frames.prepare (1, floatsOfLine (length));
    window = toFloat (windowSeconds * sampleRate);
    reset();
}

void PitchFx::reset()
{
    frames.clear();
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

    // The line holds at least eight frames, so a group's writes wrap at most once.
    const auto wrap = [frameCount] (int at) { return at >= frameCount ? at - frameCount : at; };

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);

        RunTaps run;
        findRun (run, ph, step, n, writeIndex[0], frameCount, span);

        if (stereoInStep)
        {
            float* const left = channels[0] + start;
            float* const right = channels[1] + start;
            int first = writeIndex[0];
            forEachGroup (n, [&] (int i, auto count) {
                Lanes out[2];
                if (count == width && first >= repeatedFrames && first + width <= frameCount)
                {
                    // Neither wrapping nor repeated: the frames of samples 0 and 1, then of 2
                    // and 3, in one store each. A delay of at most length - 2 leaves a sample's
                    // two oldest frames unread, so sample 0 never reads frame 1, nor sample 1
                    // frames 2 and 3: each read still sees the line as the samples before it
                    // left it.
                    const Lanes inLeft = load (left + i), inRight = load (right + i);
                    const Lanes frames01 = __builtin_shufflevector (inLeft, inRight, 0, 4, 1, 5);
                    const Lanes frames23 = __builtin_shufflevector (inLeft, inRight, 2, 6, 3, 7);
                    float* const at = line + first * channelsPerFrame;
                    readGroup (line, run, i, count, [&] (int g) {
                        if (g == 0)
                            store (at, frames01);
                        else if (g == 2)
                            store (at + 2 * channelsPerFrame, frames23);
                    }, out[0], out[1]);
                }
                else
                {
                    readGroup (line, run, i, count, [&] (int g) {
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
            if (k > 0)
                for (int i = 0, first = writeIndex[k]; i < n; i += width, first = wrap (first + width))
                    findTaps (run, i, load (run.phase + i), first, frameCount, span);   // its own taps

            int first = writeIndex[k];
            forEachGroup (n, [&] (int i, auto count) {
                Lanes out[2];
                readGroup (line, run, i, count, [&] (int g) { write (k, wrap (first + g), x[i + g]); }, out[0], out[1]);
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
