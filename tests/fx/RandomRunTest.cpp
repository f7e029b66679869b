// The run of random values the noisy effects draw per block against juce::Random's own calls.

#include "fx/RandomRun.h"

#include <gtest/gtest.h>

#include <vector>

TEST (RandomRun, GivesJuceRandomsValuesAndLeavesItWhereItsCallsWould)
{
    for (juce::int64 seed : { (juce::int64) 0, (juce::int64) 1818, (juce::int64) -5, (juce::int64) 0x7fffffffffffffffll })
        for (int n : { 0, 1, 3, 4, 5, 17, 1024 })
        {
            juce::Random reference (seed), fast (seed);
            std::vector<float> values ((size_t) n + 1);
            pm::nextFloats (fast, values.data(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (values[(size_t) i], reference.nextFloat()) << "seed " << seed << ", value " << i;
            EXPECT_EQ (fast.nextInt(), reference.nextInt()) << "seed " << seed << " after " << n;
        }
}
