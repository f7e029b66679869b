#pragma once

#include "dsp/LineMemory.h"

#include <array>
#include <cstddef>

namespace pm
{

/** A circular line read by linear interpolation, so that fractional (moving) delays glide. Its
    samples are memory its effect owns or shares (LineMemory), placed where the effect is prepared
    or reset; reads and writes never allocate. */
struct DelayLine
{
    /** Where a read lands: the two neighbouring samples and the weight of the later one. Lines of
        one length that are written in step share their taps, so stereo effects find them once. */
    struct Tap
    {
        int index, next;
        float frac;
    };

    FloatRun samples;
    int writeIndex = 0;

    /** The read position `delay` samples behind `writeIndex`, before the line's length is added
        to one that reaches back past the line's start. */
    static float behind (int writeIndex, float delay) noexcept { return (float) writeIndex - delay; }

    /** That position on the line. The length comes as a float: converted under the condition, it
        would keep the compiler from vectorising a run's loop (the conversion may raise a flag, so
        the build's trapping maths forbids making it unconditional). */
    static float wrapped (float behind, float length) noexcept { return behind + (behind < 0.0f ? length : 0.0f); }

    /** The tap `delay` samples behind `writeIndex` in a line of `length`, for delay in
        1..length − 2. */
    static Tap tapAt (int writeIndex, int length, float delay) noexcept
    {
        const float r = wrapped (behind (writeIndex, delay), (float) length);

        // r may round up to exactly `length`; the fraction is taken before the index wraps so
        // that it stays in 0..1.
        const int whole = (int) r;
        const float frac = r - (float) whole;
        const int j = whole >= length ? whole - length : whole;
        return { j, nextOf (j, length), frac };
    }

    /** The taps of a run of samples, tapAt() for each: sample i reads delay[i] behind
        firstWriteIndex + i (wrapped), for runs no longer than the line. Written as one loop the
        compiler vectorises, index and frac in arrays of their own, every choice an addition of 0
        or the length instead of a branch. Each next is the index's neighbour, found by nextOf(). */
    static void tapsAt (int firstWriteIndex, int length, const float* delay, int n, int* index, float* frac) noexcept
    {
        tapsOfRun<false> (firstWriteIndex, length, delay, n, index, nullptr, frac);
    }

    /** The same, with the nexts too, in the same loop. */
    static void tapsAt (int firstWriteIndex, int length, const float* delay, int n, int* index, int* next, float* frac) noexcept
    {
        tapsOfRun<true> (firstWriteIndex, length, delay, n, index, next, frac);
    }

    /** tapsAt() for a run in which neither the writes nor the reads wrap: firstWriteIndex + n is
        at most the line's length and every delay[i] at most firstWriteIndex. Then every position
        is simply the write index less the delay, found with fewer operations. */
    static void tapsUnwrapped (int firstWriteIndex, const float* delay, int n, int* index, float* frac) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const float r = behind (firstWriteIndex + i, delay[i]);
            const int whole = (int) r;
            frac[i] = r - (float) whole;
            index[i] = whole;
        }
    }

    /** The sample after `index` (in 0..length − 1) on a line of `length`: a mask rather than a
        choice, which the compiler vectorises more readily. */
    static int nextOf (int index, int length) noexcept { return (index + 1) & -(int) (index + 1 < length); }

    /** readAt() for each tap of a run (index and frac as tapsAt() finds them) on each of
        `numLines` lines of `length` that share them: out[k][i] from lines[k]. Where the taps move
        on one sample per sample, as they do while the delay's whole part holds, the reads come
        straight from the line, which the compiler vectorises. */
    static void readsAt (const float* const* lines, int numLines, int length, const int* index, const float* frac, int n, float* const* out) noexcept;

    /** For a delay that holds: how many samples from `writeIndex` on, up to `maxCount`, read at
        tapAt() values that simply move on with the write, the first one's index and next one
        further each sample and the same frac (`first` is the first one's tap). Within them the
        write index does not wrap, neither does a read, and no read lands where one of them writes,
        so they may be read and written in any order. 0 where even the first sample reads where
        it writes or next wraps; then tapAt() alone holds. */
    static int steadyTaps (int writeIndex, int length, float delay, int maxCount, Tap& first) noexcept;

    /** A delay that a line whose longest readable delay is `longest` (its length less 2) can
        read: held to 1..longest. Written so that a NaN delay (no time at all) reads as the
        shortest one, and as the comparisons SSE's max and min make (in that order of operands),
        so that the compiler may use them (it does for the min). */
    static float readableDelay (float d, float longest) noexcept
    {
        const float atLeastOne = d > 1.0f ? d : 1.0f;
        return atLeastOne < longest ? atLeastOne : longest;
    }

    static float readAt (const float* line, Tap t) noexcept
    {
        return line[t.index] + (line[t.next] - line[t.index]) * t.frac;
    }

    /** The value written `delay` samples ago, for delay in 1..size − 2. */
    float read (float delay) const noexcept
    {
        return readAt (samples.data(), tapAt (writeIndex, (int) samples.size(), delay));
    }

    void write (float value) noexcept
    {
        samples[(std::size_t) writeIndex] = value;
        if (++writeIndex >= (int) samples.size())
            writeIndex = 0;
    }

    /** Places the line's samples, which it then reads and writes from its start; clear() them
        before the line is used. */
    void place (FloatRun run) noexcept { samples = run; }

    /** Silences the line and rewinds it, keeping its length. */
    void clear() noexcept;

private:
    template <bool withNext>
    static void tapsOfRun (int firstWriteIndex, int length, const float* delay, int n, int* index, int* next, float* frac) noexcept
    {
        const float wholeLine = (float) length;
        for (int i = 0; i < n; ++i)
        {
            const int w = firstWriteIndex + i - (firstWriteIndex + i >= length ? length : 0);
            const float r = wrapped (behind (w, delay[i]), wholeLine);
            const int whole = (int) r;
            const int j = whole - (whole >= length ? length : 0);
            frac[i] = r - (float) whole;
            index[i] = j;
            if constexpr (withNext)
                next[i] = nextOf (j, length);
        }
    }
};

/** Places the lines on the lines of `memory`, silent and rewound. */
template <std::size_t count>
void placeSilent (std::array<DelayLine, count>& lines, LineMemory& memory) noexcept
{
    for (std::size_t k = 0; k < count; ++k)
    {
        lines[k].place (memory.line (k));
        lines[k].clear();
    }
}

} // namespace pm
