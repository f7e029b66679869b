// The delay line's run forms against its single tap: a stretch of a held delay, the taps of a
// run of moving delays and the reads of a run each give, bit for bit, what every sample would
// find on its own, across the line's end, the read position's wrap and its binades.

#include "dsp/DelayLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{

using Tap = pm::DelayLine::Tap;

bool same (Tap a, Tap b)
{
    return a.index == b.index && a.next == b.next && std::memcmp (&a.frac, &b.frac, sizeof a.frac) == 0;
}

::testing::AssertionResult sameTap (Tap a, Tap b)
{
    if (same (a, b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "{" << a.index << ", " << a.next << ", " << a.frac << "} against {"
                                         << b.index << ", " << b.next << ", " << b.frac << "}";
}

struct HeldDelay { int length; float delay; };

/** Whole and fractional times, the shortest and longest, a time whose position rounds up to the
    line's length, and a short line that wraps often. */
const HeldDelay heldDelays[] = {
    { 88208, 14880.0f },
    { 96008, 14880.37f },
    { 96008, 9481.5f },
    { 88208, 5292.0005f },   // just above a whole number: w − delay + length rounds to length
    { 96008, 96006.0f },     // reads just ahead of the write, around the line
    { 96008, 1.0f },
    { 96008, 1.75f },
    { 23, 7.3f },
};

TEST (DelayLine, StretchesOfAHeldDelayReadWhatEachSampleFindsAlone)
{
    for (const auto& c : heldDelays)
        for (int maxCount : { 1, 5, 256, 1000 })
        {
            const auto what = ::testing::Message() << "length " << c.length << ", delay " << c.delay << ", runs of up to " << maxCount;

            // Two laps, run after run, as an effect walks the line.
            int w = 0;
            int covered = 0;
            for (int done = 0; done < 2 * c.length; )
            {
                Tap first;
                const int n = pm::DelayLine::steadyTaps (w, c.length, c.delay, maxCount, first);
                ASSERT_TRUE (sameTap (first, pm::DelayLine::tapAt (w, c.length, c.delay))) << what << ", w " << w;
                ASSERT_GE (n, 0) << what;
                ASSERT_LE (n, maxCount) << what;
                ASSERT_LE (w + n, c.length) << what << ": the write must not wrap within a stretch";

                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE (sameTap ({ first.index + i, first.index + i + 1, first.frac }, pm::DelayLine::tapAt (w + i, c.length, c.delay)))
                        << what << ", w " << w << ", sample " << i << " of " << n;

                // No read of the stretch lands on a sample it writes.
                const bool apart = first.index + n < w || first.index > w + n - 1;
                ASSERT_TRUE (n == 0 || apart) << what << ", w " << w << ", reads from " << first.index << " over " << n;

                const int step = std::max (n, 1);
                covered += n;
                done += step;
                w = (w + step) % c.length;
            }

            // Reading where it writes, the shortest delay never forms a stretch; the others do
            // nearly everywhere.
            if (c.delay < 2.0f || maxCount == 1)
                continue;
            EXPECT_GT (covered, c.length) << what;
        }
}

/** A delay gliding like the tape's wow around a base time. */
std::vector<float> glidingDelays (float base, float depth, int n)
{
    std::vector<float> d;
    for (int i = 0; i < n; ++i)
        d.push_back (base + depth * (float) std::sin (0.003 * i));
    return d;
}

TEST (DelayLine, TapsAndReadsOfARunAreThoseOfEachSample)
{
    constexpr int length = 4003;
    std::vector<float> line[2];
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < length; ++i)
            line[k].push_back ((float) std::sin (0.37 * i * (k + 1)) + 0.001f * (float) i);

    struct Run { int firstWrite; float base, depth; int n; };
    const Run runs[] = {
        { 100, 60.0f, 12.5f, 600 },      // reads wrap back past the line's start
        { 3800, 1500.25f, 30.0f, 400 },  // the write wraps
        { 3990, 4001.0f, 0.7f, 300 },    // next wraps at the line's end
        { 0, 2000.0f, 0.0f, 256 },       // a held delay: one stretch
        { 5, 1.0f, 0.4f, 50 },
        { 2500, 1500.25f, 30.0f, 400 },  // neither writes nor reads wrap
        { 1531, 1531.0f, 0.0f, 2472 },   // nor here: the first read at the line's start, the last write at its end
    };

    for (const auto& r : runs)
    {
        const auto what = ::testing::Message() << "first write " << r.firstWrite << ", base " << r.base;
        auto delay = glidingDelays (r.base, r.depth, r.n);
        for (auto& d : delay)
            d = std::clamp (d, 1.0f, (float) length - 2.0f);

        std::vector<int> index ((size_t) r.n), next ((size_t) r.n);
        std::vector<float> frac ((size_t) r.n);
        pm::DelayLine::tapsAt (r.firstWrite, length, delay.data(), r.n, index.data(), next.data(), frac.data());

        if (r.firstWrite + r.n <= length && *std::max_element (delay.begin(), delay.end()) <= (float) r.firstWrite)
        {
            std::vector<int> unwrappedIndex ((size_t) r.n);
            std::vector<float> unwrappedFrac ((size_t) r.n);
            pm::DelayLine::tapsUnwrapped (r.firstWrite, delay.data(), r.n, unwrappedIndex.data(), unwrappedFrac.data());
            EXPECT_EQ (unwrappedIndex, index) << what;
            EXPECT_EQ (std::memcmp (unwrappedFrac.data(), frac.data(), frac.size() * sizeof (float)), 0) << what;
        }

        std::vector<float> out[2] = { std::vector<float> ((size_t) r.n), std::vector<float> ((size_t) r.n) };
        const float* from[2] = { line[0].data(), line[1].data() };
        float* to[2] = { out[0].data(), out[1].data() };
        for (int lines : { 1, 2 })
        {
            pm::DelayLine::readsAt (from, lines, length, index.data(), frac.data(), r.n, to);
            for (int i = 0; i < r.n; ++i)
            {
                const auto tap = pm::DelayLine::tapAt ((r.firstWrite + i) % length, length, delay[(size_t) i]);
                ASSERT_TRUE (sameTap ({ index[(size_t) i], next[(size_t) i], frac[(size_t) i] }, tap)) << what << ", sample " << i;
                for (int k = 0; k < lines; ++k)
                {
                    const float expected = pm::DelayLine::readAt (from[k], tap);
                    ASSERT_EQ (std::memcmp (&out[k][(size_t) i], &expected, sizeof expected), 0)
                        << what << ", line " << k << ", sample " << i << ": " << out[k][(size_t) i] << " against " << expected;
                }
            }
        }
    }
}

} // namespace
