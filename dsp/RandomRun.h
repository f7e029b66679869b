#pragma once

#include "dsp/Lanes.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <limits>

namespace pm
{

namespace randomRun
{
    // juce::Random's step: seed = seed · a + c, modulo 2^48.
    constexpr std::uint64_t a = 0x5deece66dull, c = 11, mask = 0xffffffffffffull;

    /** n steps of the generator at once: seed · mul + add, modulo 2^48. */
    struct Step { std::uint64_t mul, add; };

    /** The most values per frame that a FloatDealer deals out, and the frames it works out side by
        side from each group's start: only one step per group stays on the chain from group to
        group. */
    constexpr int mostPerFrame = 4, framesAtOnce = 4;

    /** ahead[k] is k + 1 steps. */
    constexpr auto ahead = [] {
        std::array<Step, mostPerFrame * framesAtOnce> s {};
        Step k { 1, 0 };
        for (auto& step : s)
        {
            k = { (k.mul * a) & mask, (k.add * a + c) & mask };
            step = k;
        }
        return s;
    }();

    /** As nextFloat(): the upper 32 of the 48 bits over 2^32, kept below 1. */
    inline float toFloat (std::uint64_t seed) noexcept
    {
        const float r = (float) (std::uint32_t) (seed >> 16) / (static_cast<float> (std::numeric_limits<std::uint32_t>::max()) + 1.0f);
        return r == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : r;
    }

    /** Four values of a group from `base`. The lanes have neither a 64-bit multiply nor an
        unsigned conversion. The 48-bit product is the product of the multiplier's and the seed's
        lower 32 bits (one 32 × 32 multiply) plus the cross terms, of which only 16 bits reach the
        value and which one multiply-add of 16-bit pairs gives (the lower 16 bits of a product are
        the same signed or unsigned); the value's 32 bits are converted as their two 16-bit halves,
        whose scaled sum rounds once, as the conversion of the whole does. */
    struct FourAhead
    {
        lanes::WordLanes mulLow[2], add[2];   // the multiplier's lower 32 bits, the increment
        lanes::IntLanes mulCross;             // the multiplier's lowest 16 bits, then its bits 32 to 47

        /** Lane l is the (k + 1 + spacing · l)-th step. */
        FourAhead (int k, int spacing) noexcept
        {
            std::uint64_t mul[4];
            for (int l = 0; l < 4; ++l)
                mul[l] = ahead[(size_t) (k + spacing * l)].mul;
            for (int h = 0; h < 2; ++h)
            {
                mulLow[h] = lanes::WordLanes { mul[2 * h] & 0xffffffffu, mul[2 * h + 1] & 0xffffffffu };
                add[h] = lanes::WordLanes { ahead[(size_t) (k + spacing * 2 * h)].add, ahead[(size_t) (k + spacing * (2 * h + 1))].add };
            }
            const auto cross = [] (std::uint64_t m) { return (std::int32_t) ((m & 0xffffu) | ((m >> 32) << 16)); };
            mulCross = lanes::IntLanes { cross (mul[0]), cross (mul[1]), cross (mul[2]), cross (mul[3]) };
        }

        /** The values from `base`, a seed of 48 bits. */
        lanes::Lanes values (std::uint64_t base) const noexcept
        {
            using namespace lanes;
            const WordLanes baseLow = WordLanes {} + (base & 0xffffffffu);
            // Pairs the multiplier's lowest 16 bits with the seed's bits 32 to 47, and the other way round.
            const IntLanes baseCross = IntLanes {} + (std::int32_t) ((base >> 32) | ((base & 0xffffu) << 16));
            const IntLanes cross = multiplyAddHalves (baseCross, mulCross);
            const WordLanes p0 = multiplyLowHalves (baseLow, mulLow[0]) + add[0];
            const WordLanes p1 = multiplyLowHalves (baseLow, mulLow[1]) + add[1];
            // Unsigned, so that the sum wraps as the 32-bit words it stands for do.
            const IntLanes upper = (IntLanes) (((UIntLanes) upperHalves (p0, p1) + (UIntLanes) cross) & 0xffffu);
            const IntLanes lower = (IntLanes) ((UIntLanes) lowerHalves (p0, p1) >> 16);
            const Lanes r = __builtin_convertvector (upper, Lanes) * 0x1p-16f + __builtin_convertvector (lower, Lanes) * 0x1p-32f;
            return r - fromBits<Lanes> ((r == 1.0f) & bitsOf (splat (std::numeric_limits<float>::epsilon())));
        }
    };
}

/** The next values of rng.nextFloat(), bit for bit, dealt out by their place in a frame, a group
    of framesAtOnce frames at a time, for loops that have other work to do between the groups:
    out[j][i] is value j of frame i, for each j < perFrame whose out[j] is not null; the values of
    the others are not worked out, but their steps are taken. perFrame is 1 to mostPerFrame.

    juce::Random is a linear congruential generator whose every step waits on the one before;
    k steps ahead is another such generator, so a group's values are worked out side by side
    from its start, one vector per value that is dealt. */
class FloatDealer
{
public:
    FloatDealer (juce::Random& generator, int valuesPerFrame, float* const* outputs) noexcept
        : rng (generator), perFrame (valuesPerFrame), out (outputs), seed ((std::uint64_t) generator.getSeed() & randomRun::mask)
    {
        for (int j = 0; j < perFrame; ++j)
            fours[(size_t) j] = randomRun::FourAhead (j, perFrame);
    }

    /** The values of frames i to i + framesAtOnce − 1: groups in order, from frame 0. */
    void group (int i) noexcept
    {
        for (int j = 0; j < perFrame; ++j)
            if (out[j] != nullptr)
                lanes::store (out[j] + i, fours[(size_t) j].values (seed));
        seed = (seed * stepFrames.mul + stepFrames.add) & randomRun::mask;
    }

    /** The values of frames i to numFrames − 1, after the groups before i, and rng left where
        all those calls would leave it. */
    void finish (int i, int numFrames) noexcept
    {
        for (; i < numFrames; ++i)
            for (int j = 0; j < perFrame; ++j)
            {
                seed = (seed * randomRun::a + randomRun::c) & randomRun::mask;
                if (out[j] != nullptr)
                    out[j][i] = randomRun::toFloat (seed);
            }
        rng.setSeed ((juce::int64) seed);
    }

private:
    juce::Random& rng;
    const int perFrame;
    float* const* out;
    std::uint64_t seed;
    const randomRun::Step stepFrames = randomRun::ahead[(size_t) (perFrame * randomRun::framesAtOnce - 1)];
    std::array<randomRun::FourAhead, randomRun::mostPerFrame> fours { randomRun::FourAhead (0, 0), randomRun::FourAhead (0, 0),
                                                                     randomRun::FourAhead (0, 0), randomRun::FourAhead (0, 0) };
};

/** The value that the `steps`-th call of nextFloat() returns on a juce::Random whose seed is
    `seed` (as getSeed() gives it), for steps of 1 and more, without taking the steps one by one. */
inline float floatAfter (juce::int64 seed, int steps) noexcept
{
    using namespace randomRun;
    const auto then = [] (Step first, Step second) {
        return Step { (second.mul * first.mul) & mask, (second.mul * first.add + second.add) & mask };
    };
    Step total { 1, 0 }, power { a, c };
    for (; steps > 0; steps >>= 1)
    {
        if ((steps & 1) != 0)
            total = then (total, power);
        power = then (power, power);
    }
    return toFloat ((((std::uint64_t) seed & mask) * total.mul + total.add) & mask);
}

} // namespace pm
