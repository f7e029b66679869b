// The quantisers' own rounding must be std::round exactly, for every float.
#include "dsp/Quantise.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
std::uint32_t bitsOf (float v)
{
    std::uint32_t b;
    std::memcpy (&b, &v, sizeof b);
    return b;
}

float floatOf (std::uint32_t b)
{
    float v;
    std::memcpy (&v, &b, sizeof v);
    return v;
}

TEST (RoundHalfAway, MatchesStdRoundOnTheEdges)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float cases[] = { 0.0f, -0.0f, 0.49999997f, 0.5f, -0.5f, 1.5f, 2.5f, -2.5f, -0.3f, 0.7f,
                            8388607.5f, -8388607.5f, 8388608.0f, 8388609.0f, 16777216.0f, 1e30f,
                            std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::min(),
                            inf, -inf, std::numeric_limits<float>::quiet_NaN() };
    for (float x : cases)
        EXPECT_EQ (bitsOf (pm::roundHalfAway (x)), bitsOf (std::round (x))) << x;
}

TEST (RoundHalfAway, MatchesStdRoundAcrossEveryExponent)
{
    // A prime stride visits every exponent, both signs and scattered mantissas; the range just
    // around the halves of small numbers is walked densely on top.
    int mismatches = 0;
    for (std::uint64_t b = 0; b < (1ull << 32); b += 251)
    {
        const float x = floatOf ((std::uint32_t) b);
        mismatches += bitsOf (pm::roundHalfAway (x)) != bitsOf (std::round (x));
    }
    for (std::uint32_t b = bitsOf (0.5f) - 4096; b < bitsOf (2.5f) + 4096; ++b)
        for (float x : { floatOf (b), -floatOf (b) })
            mismatches += bitsOf (pm::roundHalfAway (x)) != bitsOf (std::round (x));
    EXPECT_EQ (mismatches, 0);
}

TEST (QuantiseBlock, MatchesQuantiseSampleBySample)
{
    // Odd lengths leave a tail after the groups of four; the values reach past 2^23 once scaled
    // and include halves, negative zero, infinities and NaN.
    const float inf = std::numeric_limits<float>::infinity();
    for (float scale : { 8.0f, 512.0f, 1.0e6f, 1.8446744e19f, 5.421011e-20f })
        for (int length : { 1, 3, 4, 7, 64, 1001 })
        {
            std::vector<float> x ((size_t) length);
            for (int i = 0; i < length; ++i)
                x[(size_t) i] = (float) (i * 37 % 101 - 50) / 16.0f + (float) i * 1.0e-3f;
            const float specials[] = { -0.0f, 0.5f / scale, -1.5f / scale, inf, -inf, std::numeric_limits<float>::quiet_NaN(), 3.0e7f };
            for (int i = 0; i < length && i < 7; ++i)
                x[(size_t) (i * 5 % length)] = specials[i];

            auto expected = x;
            for (auto& v : expected)
                v = pm::quantise (v, scale);
            pm::quantiseBlock (x.data(), length, scale);
            for (int i = 0; i < length; ++i)
                EXPECT_EQ (bitsOf (x[(size_t) i]), bitsOf (expected[(size_t) i])) << "scale " << scale << " length " << length << " at " << i;
        }
}
}
