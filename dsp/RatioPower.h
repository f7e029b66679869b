#pragma once

#include "dsp/Lanes.h"

#include <cstdint>

namespace pm
{

/** x^e for x ≥ 1 and −1 ≤ e ≤ 0, a compressor's gain (x the envelope over the threshold, e one
    over the ratio less one), in plain float arithmetic, so the same bits on every machine.
    log2 x = k + log2 m with m in [√½, √2) (from x's bits) and log2 m by the atanh series to s^11;
    e · log2 x in pieces that lose nothing where they would lose most (e split so that its high
    part times k is exact, and the whole numbers taken out twice), then 2^f by its series to f^7
    for |f| ≤ 1/2, times 2^n from n's bits. Within 1.8 ulp of the power for x from 1 to 2^20 and e
    in −1..0 (a grid of 10^8 pairs against long double), and four or eight lanes at a time.
    Gains below 2^−126 come out as 2^−126. */
namespace ratioPowerTerms
{
    constexpr int mantissaBits = 23, exponentBias = 127;
    constexpr std::int32_t mantissaMask = (1 << mantissaBits) - 1, one = exponentBias << mantissaBits;
    /** e with its last 12 of 24 bits cleared: times any k below 2^12 it is exact. */
    constexpr std::int32_t highPartMask = ~std::int32_t { 0xfff };
    constexpr float rootTwo = 1.41421356f, rounder = 12582912.0f;
    constexpr float lowestPower = -126.0f;
    /** 2 / ln 2 · 1/(2j + 1): log2 m = s · Σ c_j s^2j, s = (m − 1) / (m + 1). */
    constexpr float c1 = 2.88539008f, c3 = 0.961796694f, c5 = 0.577078016f, c7 = 0.412198583f,
                    c9 = 0.320598898f, c11 = 0.262308190f;
    /** ln 2^k / k! for k = 1..7: 2^f = 1 + f · Σ d_k f^(k−1). */
    constexpr float d1 = 0.693147181f, d2 = 0.240226507f, d3 = 0.0555041087f, d4 = 0.00961812911f,
                    d5 = 0.00133335581f, d6 = 1.54035304e-4f, d7 = 1.52527338e-5f;
}

/** The power for one value or for lanes of any width, each lane the same operations. */
template <typename V>
inline V ratioPower (V x, float e) noexcept
{
    using namespace ratioPowerTerms;

    // x = 2^k · m, m in [1, 2), then in [√½, √2).
    const auto bits = lanes::bitsOf (x);
    const auto biased = bits >> mantissaBits;
    V m = lanes::fromBits<V> ((bits & mantissaMask) | one);
    const auto big = m > rootTwo;
    m = big ? m * 0.5f : m;
    const V k = lanes::toFloats<V> (biased - exponentBias) + (big ? V {} + 1.0f : V {});

    const V s = (m - 1.0f) / (m + 1.0f), s2 = s * s;
    const V lm = s * (((((s2 * c11 + c9) * s2 + c7) * s2 + c5) * s2 + c3) * s2 + c1);

    const float eHigh = lanes::fromBits<float> (lanes::bitsOf (e) & highPartMask);
    const float eLow = e - eHigh;

    // n + f = eHigh · k + (e · lm + eLow · k), the whole numbers out of the exact first part,
    // then out of the sum again.
    const V a = k * eHigh;
    const V n1 = (a + rounder) - rounder;
    const V sum = ((a - n1) + lm * e) + k * eLow;
    const V n2 = (sum + rounder) - rounder;
    const V f = sum - n2;
    const V n = lanes::most (n1 + n2, V {} + lowestPower);

    const V p = ((((((f * d7 + d6) * f + d5) * f + d4) * f + d3) * f + d2) * f + d1);
    const V y = p * f + 1.0f;
    return y * lanes::fromBits<V> ((lanes::truncated (n) + exponentBias) << mantissaBits);
}

/** out[i] = ratioPower (x[i], e) for a run (x and out may be the same). */
void ratioPower (const float* x, float e, float* out, int n) noexcept;

} // namespace pm
