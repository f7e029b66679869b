#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined (__SSE2__)
 #include <immintrin.h>
#endif

/**
    The one place where the code names vector registers: the lane types, the few operations on
    them beyond + − × ÷, comparisons and bit operations (which GCC's and Clang's vector types
    have lane by lane, with the same IEEE operations and bits as on one float), and run(), which
    runs a kernel over a buffer.

    Every operation here does in each lane what its one-float form does, so a kernel written once
    for any width gives every value the same bits at every width, on every machine; only the
    speed differs. The eight-lane forms are built for AVX2 function by function and entered only
    where the machine has said once that it runs them (wide()). They live only in GCC's x86-64
    builds: Clang refuses eight-lane values in functions built without AVX, which a kernel
    written once for every width is.
*/
#if defined (__x86_64__) && defined (__GNUC__) && ! defined (__clang__)
 #define PM_WIDE_LANES 1
 #define PM_WIDE_TARGET [[gnu::target ("avx2")]]
#else
 #define PM_WIDE_LANES 0
#endif

namespace pm::lanes
{

template <int width> struct Vectors;
template <> struct Vectors<4>
{
    typedef float Floats __attribute__ ((vector_size (16)));
    typedef std::int32_t Ints __attribute__ ((vector_size (16)));
    typedef std::uint32_t UInts __attribute__ ((vector_size (16)));
    typedef double Doubles __attribute__ ((vector_size (32)));
    static constexpr Floats all (float x) noexcept { return Floats { x, x, x, x }; }
};
template <> struct Vectors<8>
{
    typedef float Floats __attribute__ ((vector_size (32)));
    typedef std::int32_t Ints __attribute__ ((vector_size (32)));
    typedef std::uint32_t UInts __attribute__ ((vector_size (32)));
    typedef double Doubles __attribute__ ((vector_size (64)));
    static constexpr Floats all (float x) noexcept { return Floats { x, x, x, x, x, x, x, x }; }
};

/** Four floats, or four ints, in one register. */
using Lanes = Vectors<4>::Floats;
using IntLanes = Vectors<4>::Ints;
using UIntLanes = Vectors<4>::UInts;
constexpr int width = 4;

/** Eight of each, for the kernels that run() takes eight values at a time. */
using WideLanes = Vectors<8>::Floats;
using WideIntLanes = Vectors<8>::Ints;
constexpr int wideWidth = 8;

/** Two doubles, and two 64-bit words, in one register. */
typedef double DoubleLanes __attribute__ ((vector_size (16)));
typedef std::uint64_t WordLanes __attribute__ ((vector_size (16)));

/** The int lanes (or int) that go with a float type: the results of its comparisons, and the
    type its bits are read as. */
template <typename V> struct IntsOf { using type = std::conditional_t<sizeof (V) == sizeof (Lanes), IntLanes, WideIntLanes>; };
template <> struct IntsOf<float> { using type = std::int32_t; };

/** As many doubles as a float type has lanes (or a double, for float): what a kernel widens its
    values to for a step it must take in double precision. */
template <typename V> struct DoublesOf { using type = typename Vectors<(int) (sizeof (V) / sizeof (float))>::Doubles; };
template <> struct DoublesOf<float> { using type = double; };

/** Each lane widened to a double (exactly), and each double rounded to the nearest float. */
template <typename V>
inline typename DoublesOf<V>::type toDoubles (V v) noexcept
{
    if constexpr (std::is_same_v<V, float>)
        return (double) v;
    else
        return __builtin_convertvector (v, typename DoublesOf<V>::type);
}
template <typename V>
inline V toFloats (typename DoublesOf<V>::type d) noexcept
{
    if constexpr (std::is_same_v<V, float>)
        return (float) d;
    else
        return __builtin_convertvector (d, V);
}

/** Consecutive floats at any alignment; for float, the one float. */
template <typename V>
inline V load (const float* p) noexcept { V v; std::memcpy (&v, p, sizeof v); return v; }
inline Lanes load (const float* p) noexcept { return load<Lanes> (p); }
template <typename V>
inline void store (float* p, V v) noexcept { std::memcpy (p, &v, sizeof v); }

/** A value in every lane. */
template <typename V = Lanes>
constexpr V splat (float x) noexcept
{
    if constexpr (std::is_same_v<V, float>)
        return x;
    else
        return Vectors<(int) (sizeof (V) / sizeof (float))>::all (x);
}

/** A float's bits as an int, and back, in each lane. */
template <typename V>
inline typename IntsOf<V>::type bitsOf (V v) noexcept
{
    if constexpr (std::is_same_v<V, float>)
    {
        std::int32_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        return bits;
    }
    else
        return (typename IntsOf<V>::type) v;
}
template <typename V>
inline V fromBits (typename IntsOf<V>::type bits) noexcept
{
    if constexpr (std::is_same_v<V, float>)
    {
        float v;
        std::memcpy (&v, &bits, sizeof v);
        return v;
    }
    else
        return (V) bits;
}

/** Each int as a float, and each float truncated to an int, in each lane. */
template <typename V>
inline V toFloats (typename IntsOf<V>::type i) noexcept
{
    if constexpr (std::is_same_v<V, float>)
        return (float) i;
    else
        return __builtin_convertvector (i, V);
}
template <typename V>
inline typename IntsOf<V>::type truncated (V v) noexcept
{
    if constexpr (std::is_same_v<V, float>)
        return (std::int32_t) v;
    else
        return __builtin_convertvector (v, typename IntsOf<V>::type);
}

// The lesser and the greater of a and b, as SSE's min and max: the second operand where either
// is NaN (or both are zeros). Vector types would take a < b ? a : b lane by lane too, but GCC
// builds that as a comparison and a blend instead of one instruction.
inline float least (float a, float b) noexcept { return a < b ? a : b; }
inline float most (float a, float b) noexcept { return a > b ? a : b; }
#if defined (__SSE2__)
inline Lanes least (Lanes a, Lanes b) noexcept { return _mm_min_ps (a, b); }
inline Lanes most (Lanes a, Lanes b) noexcept { return _mm_max_ps (a, b); }
#else
inline Lanes least (Lanes a, Lanes b) noexcept { return a < b ? a : b; }
inline Lanes most (Lanes a, Lanes b) noexcept { return a > b ? a : b; }
#endif
#if PM_WIDE_LANES
PM_WIDE_TARGET inline WideLanes least (WideLanes a, WideLanes b) noexcept { return _mm256_min_ps (a, b); }
PM_WIDE_TARGET inline WideLanes most (WideLanes a, WideLanes b) noexcept { return _mm256_max_ps (a, b); }
#endif

/** Each value's magnitude: its sign bit cleared, NaN included. (SSE's own and for floats: an
    and of ints costs a cycle more on its way into float operations.) */
inline float magnitude (float v) noexcept { return fromBits<float> (bitsOf (v) & 0x7fffffff); }
#if defined (__SSE2__)
inline Lanes magnitude (Lanes v) noexcept { return _mm_and_ps (v, (Lanes) (IntLanes {} + 0x7fffffff)); }
#else
inline Lanes magnitude (Lanes v) noexcept { return fromBits<Lanes> (bitsOf (v) & 0x7fffffff); }
#endif
#if PM_WIDE_LANES
PM_WIDE_TARGET inline WideLanes magnitude (WideLanes v) noexcept { return _mm256_and_ps (v, (WideLanes) (WideIntLanes {} + 0x7fffffff)); }
#endif

/** Each value's bits shifted up by `bits`, read as a float. */
template <typename V>
inline V shiftedUp (V v, int bits) noexcept
{
    if constexpr (std::is_same_v<V, float>)
        return fromBits<V> ((std::int32_t) ((std::uint32_t) bitsOf (v) << bits));
    else
    {
        using Unsigned = typename Vectors<(int) (sizeof (V) / sizeof (float))>::UInts;
        return fromBits<V> ((typename IntsOf<V>::type) ((Unsigned) bitsOf (v) << bits));
    }
}

/** The number of floats in a value of V (1 for float). */
template <typename V> constexpr int widthOf = (int) (sizeof (V) / sizeof (float));

/** Each lane's number, 0, 1, 2, … as an int: `laneNumbers<V>() < n` marks a value's first n
    lanes, for the end of a run that a kernel must not write past. */
template <typename V>
constexpr typename IntsOf<V>::type laneNumbers() noexcept
{
    if constexpr (widthOf<V> == width)
        return IntLanes { 0, 1, 2, 3 };
    else
        return WideIntLanes { 0, 1, 2, 3, 4, 5, 6, 7 };
}

/** A square of floats turned over its diagonal: lane j of rows[i] and lane i of rows[j] swap, so
    that values laid out along time (one row per line) come out one row per moment, and back. */
inline void transpose (Lanes (&rows)[width]) noexcept
{
    const Lanes a = __builtin_shufflevector (rows[0], rows[1], 0, 4, 1, 5);
    const Lanes b = __builtin_shufflevector (rows[0], rows[1], 2, 6, 3, 7);
    const Lanes c = __builtin_shufflevector (rows[2], rows[3], 0, 4, 1, 5);
    const Lanes d = __builtin_shufflevector (rows[2], rows[3], 2, 6, 3, 7);
    rows[0] = __builtin_shufflevector (a, c, 0, 1, 4, 5);
    rows[1] = __builtin_shufflevector (a, c, 2, 3, 6, 7);
    rows[2] = __builtin_shufflevector (b, d, 0, 1, 4, 5);
    rows[3] = __builtin_shufflevector (b, d, 2, 3, 6, 7);
}
#if PM_WIDE_LANES
// In three rounds of shuffles that each take one instruction: pairs within each half, then
// quarters within each half, then the halves.
PM_WIDE_TARGET inline void transpose (WideLanes (&rows)[wideWidth]) noexcept
{
    WideLanes pairs[wideWidth], quarters[wideWidth];
    for (int i = 0; i < wideWidth; i += 2)
    {
        pairs[i] = __builtin_shufflevector (rows[i], rows[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        pairs[i + 1] = __builtin_shufflevector (rows[i], rows[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int i = 0; i < wideWidth; i += 4)
        for (int k = 0; k < 2; ++k)
        {
            quarters[i + 2 * k] = __builtin_shufflevector (pairs[i + k], pairs[i + k + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            quarters[i + 2 * k + 1] = __builtin_shufflevector (pairs[i + k], pairs[i + k + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        }
    for (int i = 0; i < 4; ++i)
    {
        rows[i] = __builtin_shufflevector (quarters[i], quarters[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        rows[i + 4] = __builtin_shufflevector (quarters[i], quarters[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}
#endif

/** Two channels' four values side by side, as a recursion over groups of four carries them in
    eight lanes: a's four in the lower half, b's in the upper one; and the halves again. */
#if PM_WIDE_LANES
PM_WIDE_TARGET inline WideLanes joined (Lanes a, Lanes b) noexcept { return __builtin_shufflevector (a, b, 0, 1, 2, 3, 4, 5, 6, 7); }
PM_WIDE_TARGET inline Lanes lowerHalf (WideLanes v) noexcept { return __builtin_shufflevector (v, v, 0, 1, 2, 3); }
PM_WIDE_TARGET inline Lanes upperHalf (WideLanes v) noexcept { return __builtin_shufflevector (v, v, 4, 5, 6, 7); }
#endif

/** In each group of four lanes, the values `shift` places back along a run that the groups hold
    four at a time: the last `shift` lanes of `before`'s group, then the first 4 − shift of
    `now`'s (shift 1 to 3). */
template <int shift>
inline Lanes shiftedIn (Lanes before, Lanes now) noexcept
{
    static_assert (shift > 0 && shift < width);
    // Lane j of before is j, of now 4 + j: lane j of the result is 4 − shift + j either way.
    return __builtin_shufflevector (before, now, 4 - shift, 5 - shift, 6 - shift, 7 - shift);
}
#if PM_WIDE_LANES
template <int shift>
PM_WIDE_TARGET inline WideLanes shiftedIn (WideLanes before, WideLanes now) noexcept
{
    static_assert (shift > 0 && shift < width);
    // Lane j of before is j, of now 8 + j; each half as the four lanes' form does.
    constexpr auto at = [] (int j) { return j % 4 < shift ? j + 4 - shift : j + 8 - shift; };
    return __builtin_shufflevector (before, now, at (0), at (1), at (2), at (3), at (4), at (5), at (6), at (7));
}
#endif

/** Whether every lane of a comparison's result is set. */
inline bool allSet (IntLanes mask) noexcept
{
#if defined (__SSE2__)
    return _mm_movemask_ps ((__m128) mask) == 0xf;
#else
    return (mask[0] & mask[1] & mask[2] & mask[3]) != 0;
#endif
}
#if PM_WIDE_LANES
PM_WIDE_TARGET inline bool allSet (WideIntLanes mask) noexcept { return _mm256_movemask_ps ((__m256) mask) == 0xff; }
#endif

/** For taps at line[index[l]] (l = 0..3): each tap's sample and the one after it, two floats
    loaded at once per tap. */
inline void loadNeighbours (const float* line, const int* index, Lanes& first, Lanes& second) noexcept
{
#if defined (__SSE2__)
    const auto pair = [line] (int j) { return _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (line + j)); };
    const __m128 low = _mm_unpacklo_ps (pair (index[0]), pair (index[1]));    // a0 a1 b0 b1
    const __m128 high = _mm_unpacklo_ps (pair (index[2]), pair (index[3]));   // a2 a3 b2 b3
    first = _mm_movelh_ps (low, high);
    second = _mm_movehl_ps (high, low);
#else
    for (int l = 0; l < width; ++l)
    {
        first[l] = line[index[l]];
        second[l] = line[index[l] + 1];
    }
#endif
}

#if PM_WIDE_LANES
/** The same for eight taps. */
PM_WIDE_TARGET inline void loadNeighbours (const float* line, const int* index, WideLanes& first, WideLanes& second) noexcept
{
    Lanes lowFirst, lowSecond, highFirst, highSecond;
    loadNeighbours (line, index, lowFirst, lowSecond);
    loadNeighbours (line, index + width, highFirst, highSecond);
    first = __builtin_shufflevector (lowFirst, highFirst, 0, 1, 2, 3, 4, 5, 6, 7);
    second = __builtin_shufflevector (lowSecond, highSecond, 0, 1, 2, 3, 4, 5, 6, 7);
}
#endif

/** Each double rounded to the nearest float, and back. Written as conversions of lanes, which
    GCC keeps: the same two casts in scalar code that its vectoriser takes over lose the rounding
    (GCC 12 turns (double) (float) x into x there). */
inline DoubleLanes roundedToFloat (DoubleLanes d) noexcept
{
    typedef float FloatPair __attribute__ ((vector_size (8)));
    return __builtin_convertvector (__builtin_convertvector (d, FloatPair), DoubleLanes);
}

/** The product of each word's lower 32 bits, as 64 bits. */
inline WordLanes multiplyLowHalves (WordLanes a, WordLanes b) noexcept
{
#if defined (__SSE2__)
    return (WordLanes) _mm_mul_epu32 ((__m128i) a, (__m128i) b);
#else
    const WordLanes low = WordLanes {} + 0xffffffffu;
    return (a & low) * (b & low);
#endif
}

/** Each int lane as two signed 16-bit halves: a's lower half times b's, plus a's upper half times
    b's. */
inline IntLanes multiplyAddHalves (IntLanes a, IntLanes b) noexcept
{
#if defined (__SSE2__)
    return (IntLanes) _mm_madd_epi16 ((__m128i) a, (__m128i) b);
#else
    const auto low = [] (IntLanes v) { return (v << 16) >> 16; };
    return low (a) * low (b) + (a >> 16) * (b >> 16);
#endif
}

/** The upper and the lower 32 bits of the four words of a and b, in order. */
inline IntLanes upperHalves (WordLanes a, WordLanes b) noexcept { return __builtin_shufflevector ((IntLanes) a, (IntLanes) b, 1, 3, 5, 7); }
inline IntLanes lowerHalves (WordLanes a, WordLanes b) noexcept { return __builtin_shufflevector ((IntLanes) a, (IntLanes) b, 0, 2, 4, 6); }

namespace detail
{
    /** Whether the build has the eight-lane forms and the machine runs AVX2 (asked once, when the
        program starts, so that no audio thread ever waits on the question), and forceNarrow() is
        off. */
    extern std::atomic<bool> runsWide;
}

/** Whether run() takes eight values at a time. */
inline bool wide() noexcept { return detail::runsWide.load (std::memory_order_relaxed); }

/** Makes run() keep to four lanes while `narrow` is set, so that tests can hold the eight-lane
    forms to the four-lane ones on a machine that runs both. */
void forceNarrow (bool narrow) noexcept;

namespace detail
{
    /** T, once for each type of a pack. */
    template <typename T, typename> using As = T;

    /** Zero-padded lanes for a run's last values, for kernels that have no one-float form. */
    template <typename Kernel, typename... In>
    void padded (float* out, int n, Kernel& kernel, const In*... in) noexcept
    {
        const auto pad = [n] (const float* from) {
            float v[width] {};
            std::memcpy (v, from, sizeof (float) * (size_t) n);
            return load<Lanes> (v);
        };
        float v[width];
        store (v, kernel (pad (in)...));
        std::memcpy (out, v, sizeof (float) * (size_t) n);
    }

    /** Where a run puts the kernel's values: in one array, */
    struct ToOne
    {
        float* out;
        template <typename V>
        void put (int i, V v) const noexcept { store (out + i, v); }
    };

    /** or in several, from a kernel that gives an array of values, one for each. */
    template <std::size_t count>
    struct ToMany
    {
        std::array<float*, count> out;
        template <typename V>
        void put (int i, const std::array<V, count>& v) const noexcept
        {
            for (std::size_t j = 0; j < count; ++j)
                store (out[j] + i, v[j]);
        }
    };

#if PM_WIDE_LANES
    /** The run's whole eights. Everything the kernel calls is inlined here, where eight lanes are
        built for AVX2. */
    template <typename To, typename Kernel, typename... In>
    [[gnu::target ("avx2"), gnu::flatten]] int eights (To to, int n, Kernel kernel, const In*... in) noexcept
    {
        int i = 0;
        for (; i + wideWidth <= n; i += wideWidth)
            to.put (i, kernel (load<WideLanes> (in + i)...));
        return i;
    }
#endif

    template <typename To, typename Kernel, typename... In>
    inline void run (To to, int n, Kernel& kernel, const In*... in) noexcept
    {
        int i = 0;
#if PM_WIDE_LANES
        if constexpr (std::is_invocable_v<Kernel&, As<WideLanes, In>...>)
            if (n >= wideWidth && wide())
                i = eights (to, n, kernel, in...);
#endif
        for (; i + width <= n; i += width)
            to.put (i, kernel (load<Lanes> (in + i)...));
        if constexpr (std::is_invocable_v<Kernel&, As<float, In>...>)
        {
            for (; i < n; ++i)
                to.put (i, kernel (in[i]...));
        }
        else if (i < n)
        {
            static_assert (std::is_same_v<To, ToOne>, "a kernel of several values takes one float too");
            padded (to.out + i, n - i, kernel, (in + i)...);
        }
    }
}

namespace detail
{
#if PM_WIDE_LANES
    template <typename Work>
    [[gnu::target ("avx2"), gnu::flatten]] void wideWork (Work& work) noexcept { work (WideLanes {}); }
#endif
}

/**
    work (WideLanes {}) where wide() says so, else work (Lanes {}): for work written once for any
    lane type that is more than a run over one buffer. The eight-lane call is built for AVX2 with
    everything it calls inlined, as run()'s eights are.
*/
template <typename Work>
inline void atWidest (Work&& work) noexcept
{
#if PM_WIDE_LANES
    if (wide())
    {
        detail::wideWork (work);
        return;
    }
#endif
    work (Lanes {});
}

/**
    out[i] = kernel (in[i]) for a run of n values; in and out may be the same array. The kernel is
    a callable of a value type (float, Lanes, WideLanes) that it takes: the run goes eight values
    at a time where wide() says so and the kernel takes WideLanes, then four at a time, and its
    last values one at a time where the kernel takes a float, else through four padded lanes.
    A kernel for any width should be written once, with the operations above, so that each value
    gets the same bits whichever width it falls into. It is taken by value, so that what it
    captures stays in registers across the stores, which may write anywhere.
*/
template <typename Kernel>
inline void run (const float* in, float* out, int n, Kernel kernel) noexcept
{
    detail::run (detail::ToOne { out }, n, kernel, in);
}

namespace detail
{
    /** The larger of two ints in each lane. */
    template <typename V>
    inline V largerInts (V a, V b) noexcept { return a > b ? a : b; }

    /** The largest of int lanes, by halving them. */
    template <typename Ints>
    inline std::int32_t largestIntLane (Ints v) noexcept
    {
        if constexpr (sizeof (Ints) == 2 * sizeof (IntLanes))
        {
            v = largerInts (v, __builtin_shufflevector (v, v, 4, 5, 6, 7, 0, 1, 2, 3));
            v = largerInts (v, __builtin_shufflevector (v, v, 2, 3, 0, 1, 6, 7, 4, 5));
            v = largerInts (v, __builtin_shufflevector (v, v, 1, 0, 3, 2, 5, 4, 7, 6));
        }
        else
        {
            v = largerInts (v, __builtin_shufflevector (v, v, 2, 3, 0, 1));
            v = largerInts (v, __builtin_shufflevector (v, v, 1, 0, 3, 2));
        }
        return v[0];
    }

    /** largestMagnitudeBits() in lanes of V: four running maxima, so that the loads set the pace,
        then single vectors, then the last values one at a time. */
    template <typename V, typename Ints = typename IntsOf<V>::type>
    inline std::int32_t largestMagnitudeBitsOf (const float* in, int n) noexcept
    {
        constexpr int lanes = (int) (sizeof (V) / sizeof (float));
        const auto bitsAt = [in] (int i) { return bitsOf (load<V> (in + i)) & 0x7fffffff; };
        Ints m[4] {};
        int i = 0;
        for (; i + 4 * lanes <= n; i += 4 * lanes)
            for (int a = 0; a < 4; ++a)
                m[a] = largerInts (m[a], bitsAt (i + a * lanes));
        for (; i + lanes <= n; i += lanes)
            m[0] = largerInts (m[0], bitsAt (i));
        std::int32_t largest = largestIntLane (largerInts (largerInts (m[0], m[1]), largerInts (m[2], m[3])));
        for (; i < n; ++i)
            largest = largerInts (largest, bitsOf (in[i]) & 0x7fffffff);
        return largest;
    }

 #if PM_WIDE_LANES
    [[gnu::target ("avx2"), gnu::flatten]] inline std::int32_t largestMagnitudeBitsOfEights (const float* in, int n) noexcept
    {
        return largestMagnitudeBitsOf<WideLanes> (in, n);
    }
 #endif
}

/** The largest of a run's magnitudes, as the bits of a float read as an int (0 for no values):
    read so, magnitudes sort as the floats do, infinity above every finite value and NaN above
    infinity, so one comparison of the result tells whether any value is beyond a bound or NaN. */
inline std::int32_t largestMagnitudeBits (const float* in, int n) noexcept
{
#if PM_WIDE_LANES
    if (wide())
        return detail::largestMagnitudeBitsOfEights (in, n);
#endif
    return detail::largestMagnitudeBitsOf<Lanes> (in, n);
}

/** The same with two inputs: out[i] = kernel (a[i], b[i]). */
template <typename Kernel>
inline void run (const float* a, const float* b, float* out, int n, Kernel kernel) noexcept
{
    detail::run (detail::ToOne { out }, n, kernel, a, b);
}

/** The same with a kernel that gives several values, a std::array of `count`, from any number of
    inputs: out[j][i] = kernel (in[i]...)[j]. Each output may be one of the inputs (and read at
    the same index), not one of them at another. The kernel takes one float too, for the last
    values. */
template <std::size_t count, typename Kernel, typename... In>
inline void runToMany (const std::array<float*, count>& out, int n, Kernel kernel, const In*... in) noexcept
{
    detail::run (detail::ToMany<count> { out }, n, kernel, in...);
}

namespace detail
{
#if PM_WIDE_LANES
    template <typename Kernel>
    [[gnu::target ("avx2"), gnu::flatten]] void callWide (Kernel& kernel) noexcept
    {
        kernel (WideLanes {});
    }
#endif
}

/**
    kernel (V {}) once, with V the widest lane type run() would take here (WideLanes where wide()
    says so and the kernel takes them, else Lanes), for kernels that walk several buffers or carry
    a recursion across their lanes, and so load and store for themselves. As with run(),
    everything the kernel calls is inlined where eight lanes are built for AVX2, and a kernel is
    written once, for any width.
*/
template <typename Kernel>
inline void withWidest (Kernel&& kernel) noexcept
{
#if PM_WIDE_LANES
    if constexpr (std::is_invocable_v<Kernel&, WideLanes>)
        if (wide())
            return detail::callWide (kernel);
#endif
    kernel (Lanes {});
}

} // namespace pm::lanes
