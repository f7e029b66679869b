#pragma once

#include "dsp/DelayLine.h"

#include <array>

namespace pm
{

/**
    What Delay and Tape Delay share: a line per channel, long enough for the longest time plus
    the wow, whose repeats are fed back into it; the loop gain's limit; and the way a block walks
    the lines (EchoRun).
*/
struct EchoLines
{
    static constexpr std::size_t numLines = 2;
    std::array<DelayLine, numLines> lines;
    LineMemory memory;

    /** The floats both lines take at the rate. */
    static std::size_t floatsFor (double sampleRate) noexcept;

    /** Sizes the lines' memory for the rate, which clear() then places them in; only where the
        effect is prepared. */
    void prepare (double sampleRate);
    /** Places the lines in their memory, silent and rewound. */
    void clear() noexcept;

    /** A loop gain of one or more lets the repeats grow without end (into infinity and then NaN),
        which only a setting outside 0..1 can reach. */
    static float limitFeedback (float gain) noexcept;
};

/**
    The lines over one block of `count` channels (1 or 2): their samples and write positions in
    locals, handed back when the run ends. The lines have one length and are normally written in
    step, so that they share their taps; only a change of channel count between blocks can set
    them apart.
*/
template <int count>
struct EchoRun
{
    explicit EchoRun (EchoLines& echo) noexcept
        : lines (echo.lines),
          line { lines[0].samples.data(), lines[1].samples.data() },
          w { lines[0].writeIndex, lines[1].writeIndex },
          length ((int) lines[0].samples.size()),
          longest ((float) length - 2.0f),
          inStep (count < 2 || w[0] == w[1])
    {
    }

    ~EchoRun()
    {
        for (int k = 0; k < count; ++k)
            lines[(size_t) k].writeIndex = w[k];
    }

    /** One sample i of x, read before write: each line's echo `delay` samples back goes out, and
        what goes back in is the input plus the echo (the other channel's where `crossed`), passed
        through `loop` (which works on both channels' values in place), times the gain. */
    template <bool crossed, typename Loop>
    void step (float* const* x, int i, float delay, float gain, Loop&& loop) noexcept
    {
        const auto tap = DelayLine::tapAt (w[0], length, delay);
        float out[2];
        for (int k = 0; k < count; ++k)
            out[k] = DelayLine::readAt (line[k], inStep ? tap : DelayLine::tapAt (w[k], length, delay));

        float s[2] = { out[crossed ? 1 : 0], out[crossed ? 0 : count - 1] };
        loop (s);
        for (int k = 0; k < count; ++k)
        {
            line[k][w[k]] = s[k] * gain + x[k][i];
            x[k][i] = out[k];
            w[k] = w[k] + 1 < length ? w[k] + 1 : 0;
        }
    }

    std::array<DelayLine, 2>& lines;
    float* const line[2];
    int w[2];
    const int length;
    const float longest;   // the longest delay the lines read
    const bool inStep;
};

} // namespace pm
