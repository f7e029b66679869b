#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <limits>

namespace pm
{

/** The next `n` values of `rng.nextFloat()`, bit for bit, and `rng` left where those calls would
    leave it. juce::Random is a linear congruential generator whose every step waits on the one
    before; four steps ahead is another such generator, so four values are worked out side by
    side from each group's start and only one step in four stays on the chain. */
inline void nextFloats (juce::Random& rng, float* out, int n) noexcept
{
    // juce::Random's step: seed = seed · a + c, modulo 2^48.
    constexpr std::uint64_t a = 0x5deece66dull, c = 11, mask = 0xffffffffffffull;
    struct Step { std::uint64_t mul, add; };
    constexpr auto ahead = [] {
        std::array<Step, 4> s {};
        Step k { 1, 0 };
        for (auto& step : s)
        {
            k = { (k.mul * a) & mask, (k.add * a + c) & mask };
            step = k;
        }
        return s;
    }();

    const auto toFloat = [] (std::uint64_t seed) noexcept {
        // As nextFloat(): the upper 32 of the 48 bits over 2^32, kept below 1.
        const float r = (float) (std::uint32_t) (seed >> 16) / (static_cast<float> (std::numeric_limits<std::uint32_t>::max()) + 1.0f);
        return r == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : r;
    };

    auto seed = (std::uint64_t) rng.getSeed();
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        for (int k = 0; k < 4; ++k)
            out[i + k] = toFloat ((seed * ahead[(size_t) k].mul + ahead[(size_t) k].add) & mask);
        seed = (seed * ahead[3].mul + ahead[3].add) & mask;
    }
    for (; i < n; ++i)
    {
        seed = (seed * a + c) & mask;
        out[i] = toFloat (seed);
    }
    rng.setSeed ((juce::int64) seed);
}

} // namespace pm
