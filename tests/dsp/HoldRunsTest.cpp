// The sample-and-hold runs of whole-sample holds: the clock against its rule followed sample by
// sample, across runs of any length and changes of length under way, and the held values against
// a plain fill, for every hold length the writer treats its own way, never writing past the run.

#include "dsp/HeldValues.h"
#include "dsp/HoldCounter.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{

/** The rule, one sample at a time: a new value where no sample of a hold has passed yet, and
    then after `length` samples; a hold shortened below what it has lasted ends after one more
    sample. */
struct SerialCounter
{
    int length = 1, elapsed = 0;
    bool endsNext = false;

    void setLength (int samples)
    {
        length = std::max (1, samples);
        endsNext = elapsed > 0 && elapsed >= length;
    }

    std::vector<int> advance (int numSamples)
    {
        std::vector<int> at;
        for (int i = 0; i < numSamples; ++i)
        {
            if (elapsed == 0)
                at.push_back (i);
            elapsed = endsNext || elapsed + 1 >= length ? 0 : elapsed + 1;
            endsNext = false;
        }
        return at;
    }
};

TEST (HoldCounter, RenewsWhereTheSerialRuleDoesAcrossRunsAndChangesOfLength)
{
    juce::Random r (5);
    for (int trial = 0; trial < 200; ++trial)
    {
        pm::HoldCounter clock;
        SerialCounter serial;
        for (int run = 0; run < 40; ++run)
        {
            if (r.nextInt (4) == 0)
            {
                const int length = r.nextInt (3) == 0 ? 1 + r.nextInt (3) : 1 + r.nextInt (40);
                clock.setLength (length);
                serial.setLength (length);
            }
            const int n = 1 + r.nextInt (300);
            const auto expected = serial.advance (n);
            const auto renewals = clock.advance (n);
            ASSERT_EQ (renewals.count, (int) expected.size()) << "trial " << trial << " run " << run;
            for (int m = 0; m < renewals.count; ++m)
                ASSERT_EQ (renewals.first + m * clock.getLength(), expected[(size_t) m]) << "trial " << trial << " run " << run;
        }
    }
}

TEST (HoldCounter, TheLongestLengthNeverOverflows)
{
    pm::HoldCounter clock (std::numeric_limits<int>::max());
    for (int run = 0; run < 3; ++run)
    {
        const auto renewals = clock.advance (512);
        EXPECT_EQ (renewals.count, run == 0 ? 1 : 0);
        EXPECT_EQ (renewals.first, run == 0 ? 0 : std::numeric_limits<int>::max() - 512 * run);
    }
}

TEST (HoldValues, WriteEachValueOverItsHoldAndNothingPastTheRun)
{
    constexpr float before = -1.0f, beyond = 99.0f;
    for (int length : { 1, 2, 3, 4, 5, 8, 9, 12, 13, 40 })
        for (int n : { 1, 2, 7, 64, 255 })
            for (int first = 0; first <= std::min (length, n); ++first)
            {
                const int count = first < n ? (n - 1 - first) / length + 1 : 0;
                std::vector<float> values;
                for (int m = 0; m < count; ++m)
                    values.push_back ((float) m);

                std::vector<float> x ((size_t) n + 16, beyond);
                pm::holdValues (x.data(), n, first, length, values.data(), count, before);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (x[(size_t) i], i < first ? before : (float) ((i - first) / length))
                        << "length " << length << ", n " << n << ", first " << first << ", sample " << i;
                for (size_t i = (size_t) n; i < x.size(); ++i)
                    ASSERT_EQ (x[i], beyond) << "length " << length << ", n " << n << ", first " << first << ": written past the run";
            }
}

} // namespace
