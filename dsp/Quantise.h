#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace pm
{

/** The float just below 0.5. */
constexpr float justBelowHalf = 0.49999997f;

/** std::round, bit for bit, NaN and the sign of zero included. The quantisers run it on every
    sample, and on x86-64's baseline instruction set the compiler turns std::round into a library
    call that costs more than the rest of a quantiser together. */
inline float roundHalfAway (float x) noexcept
{
    // From 2^23 up every float is whole (and NaN stays NaN, quietened as std::round does).
    const bool hasFraction = std::abs (x) < 8388608.0f;
    const float f = hasFraction ? x : 0.0f;

    // Below 2^23, the float just below one half added with the sign of f reaches (rounded) the
    // next whole number away from zero exactly when f's fraction is a half or more, so that the
    // truncation is the rounding; the sign is restored for a zero.
    const float t = (float) (int) (f + std::copysign (justBelowHalf, f));
    return hasFraction ? std::copysign (t, f) : x + 0.0f;
}

/** Rounds x to the nearest multiple of 1 / scale, halves away from zero. */
inline float quantise (float x, float scale) noexcept
{
    return roundHalfAway (x * scale) / scale;
}

/** quantise() over a run of samples, in place. On SSE2 four samples go at once through the same
    operations as roundHalfAway(), lane by lane, so the results are the same to the bit. */
inline void quantiseBlock (float* x, int numSamples, float scale) noexcept
{
    int i = 0;
#if defined (__SSE2__)
    const __m128 s = _mm_set1_ps (scale), sign = _mm_set1_ps (-0.0f);
    const __m128 wholeFrom = _mm_set1_ps (8388608.0f), half = _mm_set1_ps (justBelowHalf), zero = _mm_setzero_ps();
    for (; i + 4 <= numSamples; i += 4)
    {
        const __m128 v = _mm_mul_ps (_mm_loadu_ps (x + i), s);
        const __m128 hasFraction = _mm_cmplt_ps (_mm_andnot_ps (sign, v), wholeFrom);
        const __m128 f = _mm_and_ps (hasFraction, v);
        const __m128 signOfF = _mm_and_ps (sign, f);
        const __m128 t = _mm_cvtepi32_ps (_mm_cvttps_epi32 (_mm_add_ps (f, _mm_or_ps (signOfF, half))));
        const __m128 rounded = _mm_or_ps (_mm_and_ps (hasFraction, _mm_or_ps (t, signOfF)), _mm_andnot_ps (hasFraction, _mm_add_ps (v, zero)));
        _mm_storeu_ps (x + i, _mm_div_ps (rounded, s));
    }
#endif
    for (; i < numSamples; ++i)
        x[i] = quantise (x[i], scale);
}

/** The quantisation scale 2^(bits − 1) of a continuous bit depth. The exponent is held within
    ±64: beyond it a finite scale would still pass (or mute) every audio sample alike, while an
    infinite or vanishing one would turn the quantiser into 0 / 0 or inf / inf. */
inline float quantiserScale (float bits) noexcept
{
    return std::exp2 (juce::jlimit (-64.0f, 64.0f, bits - 1.0f));
}

} // namespace pm
