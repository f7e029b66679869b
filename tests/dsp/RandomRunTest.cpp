// The run of random values the noisy effects draw per block against juce::Random's own calls.

#include "dsp/RandomRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
/** Deals `frames` frames of `perFrame` values, leaving out the places whose bit is set in
    `skipped`, and holds them and where the generator is left to juce::Random's own calls. */
void expectJuceRandomsValues (juce::int64 seed, int perFrame, int frames, unsigned skipped = 0)
{
    juce::Random reference (seed), fast (seed);
    std::vector<std::vector<float>> values ((size_t) perFrame, std::vector<float> ((size_t) frames + 1, -1.0f));
    float* out[pm::randomRun::mostPerFrame] {};
    for (int j = 0; j < perFrame; ++j)
        out[j] = (skipped >> j) & 1 ? nullptr : values[(size_t) j].data();
    pm::FloatDealer dealer (fast, perFrame, out);
    int dealt = 0;
    for (; dealt + pm::randomRun::framesAtOnce <= frames; dealt += pm::randomRun::framesAtOnce)
        dealer.group (dealt);
    dealer.finish (dealt, frames);
    for (int i = 0; i < frames; ++i)
        for (int j = 0; j < perFrame; ++j)
        {
            const float expected = reference.nextFloat();
            if (out[j] != nullptr)
            {
                ASSERT_EQ (values[(size_t) j][(size_t) i], expected) << "seed " << seed << ", " << perFrame << " a frame, value " << j << " of frame " << i;
            }
        }
    EXPECT_EQ (fast.nextInt(), reference.nextInt()) << "seed " << seed << ", " << perFrame << " a frame, " << frames << " frames";
}

/** The seed from which `steps` steps of juce::Random's generator lead to `target`. */
juce::int64 seedBefore (std::uint64_t target, int steps)
{
    constexpr std::uint64_t a = 0x5deece66dull, c = 11, mask = 0xffffffffffffull;
    std::uint64_t inverse = a;   // Newton's iteration doubles the correct low bits each time
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - a * inverse;
    for (int i = 0; i < steps; ++i)
        target = ((target - c) * inverse) & mask;
    return (juce::int64) target;
}
}

TEST (RandomRun, DealsJuceRandomsValuesOutByTheirPlaceInAFrame)
{
    // Every frame size, with values left out at the start, inside and at the end of a frame,
    // from seeds beyond 48 bits and negative ones too.
    for (juce::int64 seed : { (juce::int64) 0, (juce::int64) 1818, (juce::int64) -5, (juce::int64) 0x7fffffffffffffffll })
        for (int perFrame = 1; perFrame <= pm::randomRun::mostPerFrame; ++perFrame)
            for (unsigned skipped : { 0u, 1u, 2u, 8u, 5u })
                for (int frames : { 0, 1, 3, 4, 5, 9, 256 })
                    expectJuceRandomsValues (seed, perFrame, frames, skipped);
}

TEST (RandomRun, KeepsAValueThatRoundsUpToOneBelowOneAtEveryPlaceOfAGroup)
{
    // The upper 32 bits all set round to 2^32, which nextFloat() turns into the float just below
    // 1 by its epsilon; and the largest value that rounds below 2^32 on its own.
    for (std::uint64_t target : { 0xffffffffffffull, 0xffffff7f0000ull })
        for (int perFrame = 1; perFrame <= pm::randomRun::mostPerFrame; ++perFrame)
            for (int place = 0; place < 4 * perFrame + 2; ++place)
                expectJuceRandomsValues (seedBefore (target, place + 1), perFrame, 8);
}

TEST (RandomRun, JumpsToTheValueOfAnyLaterCall)
{
    for (juce::int64 seed : { (juce::int64) 0, (juce::int64) -5, (juce::int64) 0x7fffffffffffffffll })
    {
        juce::Random reference (seed);
        for (int steps = 1; steps <= 1100; ++steps)
            ASSERT_EQ (pm::floatAfter (seed, steps), reference.nextFloat()) << "seed " << seed << ", call " << steps;
    }
}
