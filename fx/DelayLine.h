#pragma once

#include <cstddef>
#include <vector>

namespace pm
{

/** A circular line read by linear interpolation, so that fractional (moving) delays glide. Its
    length is set where the effect is prepared; reads and writes never allocate. */
struct DelayLine
{
    /** Where a read lands: the two neighbouring samples and the weight of the later one. Lines of
        one length that are written in step share their taps, so stereo effects find them once. */
    struct Tap
    {
        int index, next;
        float frac;
    };

    std::vector<float> samples;
    int writeIndex = 0;

    /** The tap `delay` samples behind `writeIndex` in a line of `length`, for delay in
        1..length − 2. */
    static Tap tapAt (int writeIndex, int length, float delay) noexcept
    {
        float r = (float) writeIndex - delay;
        if (r < 0.0f)
            r += (float) length;

        // r may round up to exactly `length`; the fraction is taken before the index wraps so
        // that it stays in 0..1.
        const int whole = (int) r;
        const float frac = r - (float) whole;
        const int j = whole >= length ? whole - length : whole;
        return { j, j + 1 < length ? j + 1 : 0, frac };
    }

    /** The taps of a run of samples, tapAt() for each: sample i reads delay[i] behind
        firstWriteIndex + i (wrapped), for runs no longer than the line. Written as one loop the
        compiler vectorises, index, next and frac in arrays of their own. */
    static void tapsAt (int firstWriteIndex, int length, const float* delay, int n, int* index, int* next, float* frac) noexcept
    {
        // Every choice is a term added or a mask, never an operation made conditional: under the
        // build's trapping maths the compiler will not vectorise a loop that only sometimes adds.
        // r is never −0 (w − delay is +0 where they meet), so adding a zero wrap changes no bit.
        const float wholeLine = (float) length;
        for (int i = 0; i < n; ++i)
        {
            const int unwrapped = firstWriteIndex + i;
            const int w = unwrapped - (unwrapped >= length ? length : 0);
            float r = (float) w - delay[i];
            r = r + (r < 0.0f ? wholeLine : 0.0f);
            const int whole = (int) r;
            frac[i] = r - (float) whole;
            const int j = whole - (whole >= length ? length : 0);
            index[i] = j;
            next[i] = (j + 1) & -(int) (j + 1 < length);
        }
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

    /** Gives the line `length` silent samples; only where the effect is prepared. */
    void setLength (std::size_t length) { samples.assign (length, 0.0f); }

    /** Silences the line and rewinds it, keeping its length. */
    void clear() noexcept;
};

} // namespace pm
