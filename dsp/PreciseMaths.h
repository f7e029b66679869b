#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace pm::precise
{

/** exp2, exp, log2, pow, sin, cos and tan in double precision from plain IEEE operations, so the
    same bits on every machine (glibc picks its own per CPU, with or without fused multiply-adds,
    and they differ now and then). Each is within 3 ulp of double, so that a result rounded
    once to float is the correctly rounded float but for a few arguments in a hundred million:
    for the settings' coefficients and the compressor's gain, where the cost of double is no
    concern. The series are templates, so that they can serve lanes of doubles as well. */

namespace detail
{
    inline std::uint64_t bitsOf (double x) noexcept { std::uint64_t b; std::memcpy (&b, &x, sizeof b); return b; }
    inline double fromBits (std::uint64_t b) noexcept { double x; std::memcpy (&x, &b, sizeof x); return x; }

    /** Added and taken away again, 1.5 · 2^52 rounds a double below 2^51 to the nearest integer. */
    constexpr double rounder = 6755399441055744.0;

    constexpr int mantissaBits = 52, exponentBias = 1023;

    /** 2^n for a whole n in the normal range −1022..1023, from its bits. */
    inline double powerOfTwo (int n) noexcept { return fromBits ((std::uint64_t) (n + exponentBias) << mantissaBits); }

    constexpr double ln2 = 0.693147180559945309417232121458176568;
    constexpr double log2e = 1.44269504088896340735992468100189214;

    /** ln 2 · f^k / k! for k = 1..13: the series of 2^f − 1, which for |f| ≤ 1/2 ends below
        2^-60 of 2^f. */
    constexpr double exp2Terms[] = {
        0.693147180559945309417, 0.240226506959100712334, 0.0555041086648215799531, 0.00961812910762847716198,
        0.00133335581464284434234, 0.000154035303933816099544, 1.525273380405984028e-5, 1.32154867901443094884e-6,
        1.01780860092396997275e-7, 7.05491162080112332988e-9, 4.4455382718708114976e-10, 2.5678435993488205142e-11,
        1.36914888539041288809e-12 };

    /** c as a T: a double, or a lane of doubles holding c in every lane. */
    template <typename T>
    T constant (double c) noexcept
    {
        if constexpr (std::is_same_v<T, double>)
            return c;
        else
            return T {} + c;
    }

    /** sin r and cos r for |r| ≤ π/4: Taylor series to the terms below 2^-55. */
    template <typename T>
    T sinOfReduced (T r) noexcept
    {
        const T s = r * r;
        const T p = ((((((constant<T> (1.0 / 1307674368000.0) * s - (1.0 / 6227020800.0)) * s + (1.0 / 39916800.0)) * s
                      - (1.0 / 362880.0)) * s + (1.0 / 5040.0)) * s - (1.0 / 120.0)) * s + (1.0 / 6.0));
        return r - r * s * p;
    }

    template <typename T>
    T cosOfReduced (T r) noexcept
    {
        const T s = r * r;
        const T p = (((((((constant<T> (1.0 / 20922789888000.0) * s - (1.0 / 87178291200.0)) * s + (1.0 / 479001600.0)) * s
                       - (1.0 / 3628800.0)) * s + (1.0 / 40320.0)) * s - (1.0 / 720.0)) * s + (1.0 / 24.0)) * s - 0.5);
        return 1.0 + s * p;
    }

    /** 2^f for |f| ≤ 1/2 by its series. */
    template <typename T>
    T exp2OfFraction (T f) noexcept
    {
        T p = constant<T> (exp2Terms[12]);
        for (int k = 11; k >= 0; --k)
            p = p * f + exp2Terms[k];
        return 1.0 + p * f;
    }

    /** x less the nearest multiple n of π/2 (π/2 in three parts, the first two with trailing
        zeros, so that n times them is exact up to |n| of 2^20), and n. */
    template <typename T>
    T reducedBy (T x, T& n) noexcept
    {
        constexpr double twoOverPi = 0.636619772367581343075535053490057448;
        constexpr double piOver2High = 0x1.921fb544p+0;        // 33 bits
        constexpr double piOver2Middle = 0x1.0b4611a6p-34;     // the next 33
        constexpr double piOver2Low = 0x1.3198a2e037073p-69;   // the rest
        n = (x * twoOverPi + rounder) - rounder;
        return ((x - n * piOver2High) - n * piOver2Middle) - n * piOver2Low;
    }

    /** The same, and n's quarter of a turn. */
    inline double reduced (double x, int& quadrant) noexcept
    {
        double n = 0.0;
        const double r = reducedBy (x, n);
        quadrant = (int) ((std::int64_t) n & 3);
        return r;
    }

    /** Beyond this size the reduction loses accuracy; the functions still give values in −1..1. */
    constexpr double largestReducible = 1048576.0 * 1.5;
}

/** 2^x. Below −1074 it is 0, above 1024 infinity, NaN stays NaN. */
inline double exp2 (double x) noexcept
{
    using namespace detail;
    if (! (x > -1075.0))
        return x != x ? x : 0.0;
    if (x >= 1024.0)
        return std::numeric_limits<double>::infinity();
    const double n = (x + rounder) - rounder;
    const double f = x - n;   // exact, |f| ≤ 1/2
    const double y = exp2OfFraction (f);
    // 2^n in two normal halves, so that the results below the normal range come out right too.
    const int whole = (int) n, first = whole / 2;
    return y * powerOfTwo (first) * powerOfTwo (whole - first);
}

/** e^x: x = n · ln 2 + r with |r| ≤ ln 2 / 2 (ln 2 in two parts, the first with trailing zeros,
    so that n times it is exact), e^r by its series to r^14, then times 2^n. Below −745.2 it is 0,
    above 709.79 infinity, NaN stays NaN. */
inline double exp (double x) noexcept
{
    using namespace detail;
    if (! (x > -745.2))
        return x != x ? x : 0.0;
    if (x > 709.79)
        return std::numeric_limits<double>::infinity();
    constexpr double ln2High = 0x1.62e42fefa38p-1, ln2Low = 0x1.ef35793c7673p-45;
    const double n = (x * log2e + rounder) - rounder;
    const double r = (x - n * ln2High) - n * ln2Low;
    // Σ r^(k−1) / k! for k = 1..14, so that e^r = 1 + r · p.
    constexpr double terms[] = { 1.0, 1.0 / 2.0, 1.0 / 6.0, 1.0 / 24.0, 1.0 / 120.0, 1.0 / 720.0, 1.0 / 5040.0,
                                 1.0 / 40320.0, 1.0 / 362880.0, 1.0 / 3628800.0, 1.0 / 39916800.0, 1.0 / 479001600.0,
                                 1.0 / 6227020800.0, 1.0 / 87178291200.0 };
    double p = terms[13];
    for (int k = 12; k >= 0; --k)
        p = p * r + terms[k];
    const double y = 1.0 + r * p;
    const int whole = (int) n, first = whole / 2;
    return y * powerOfTwo (first) * powerOfTwo (whole - first);
}

/** log2 x for x > 0; −infinity at 0, NaN below it and for NaN, infinity at infinity. */
inline double log2 (double x) noexcept
{
    using namespace detail;
    if (! (x > 0.0))
        return x == 0.0 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    if (x == std::numeric_limits<double>::infinity())
        return x;

    // x = m · 2^e with m in [√½, √2): log2 x = e + 2 atanh (s) / ln 2, s = (m − 1) / (m + 1).
    int e = 0;
    if (x < std::numeric_limits<double>::min())
    {
        x *= 18014398509481984.0;   // 2^54: subnormals made normal
        e = -54;
    }
    const std::uint64_t bits = bitsOf (x);
    e += (int) (bits >> mantissaBits) - exponentBias;
    double m = fromBits ((bits & ((std::uint64_t { 1 } << mantissaBits) - 1)) | ((std::uint64_t) exponentBias << mantissaBits));
    constexpr double rootTwo = 1.41421356237309504880;
    if (m > rootTwo)
    {
        m *= 0.5;
        ++e;
    }
    const double s = (m - 1.0) / (m + 1.0), s2 = s * s;
    // 2 atanh (s) = 2 (s + s³/3 + s⁵/5 + …); |s| < 0.172, so the terms past s^21 lie below 2^-60.
    double p = 1.0 / 21.0;
    for (int k = 19; k >= 3; k -= 2)
        p = p * s2 + 1.0 / k;
    const double lnM = 2.0 * (s + s * s2 * p);
    return (double) e + lnM * log2e;
}

/** log10 x, as log2 x · log10 2. */
inline double log10 (double x) noexcept
{
    constexpr double log10Of2 = 0.301029995663981195213738894724493027;
    return log2 (x) * log10Of2;
}

/** b^y for b > 0, as 2^(y · log2 b). */
inline double pow (double b, double y) noexcept { return exp2 (y * log2 (b)); }

namespace detail
{
    /** sin (x + quarters · π/2): the sine for 0 quarters, the cosine for 1. */
    inline double shiftedSine (double x, int quarters) noexcept
    {
        if (! (x - x == 0.0))
            return x - x;   // NaN for NaN and the infinities
        if (x > largestReducible || x < -largestReducible)
            return quarters == 0 ? 0.0 : 1.0;
        int quadrant = 0;
        const double r = reduced (x, quadrant);
        switch ((quadrant + quarters) & 3)
        {
            case 0:  return sinOfReduced (r);
            case 1:  return cosOfReduced (r);
            case 2:  return -sinOfReduced (r);
            default: return -cosOfReduced (r);
        }
    }
}

inline double sin (double x) noexcept { return detail::shiftedSine (x, 0); }
inline double cos (double x) noexcept { return detail::shiftedSine (x, 1); }

inline double tan (double x) noexcept { return sin (x) / cos (x); }

/** The float functions the effects' settings need, each worked out in double and rounded once. */
inline float exp (float x) noexcept  { return (float) exp ((double) x); }
inline float pow (float b, float y) noexcept  { return (float) pow ((double) b, (double) y); }
inline float log10 (float x) noexcept  { return (float) log10 ((double) x); }
inline float sin (float x) noexcept  { return (float) sin ((double) x); }

/** A level in dB as a gain: 10^(0.05 · dB), the product in float as JUCE's Decibels forms it. */
inline float decibelsToGain (float db) noexcept  { return pow (10.0f, db * 0.05f); }

} // namespace pm::precise
