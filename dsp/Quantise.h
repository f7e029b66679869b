#pragma once

#include "dsp/Lanes.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace pm
{

/** The float just below 0.5. */
constexpr float justBelowHalf = 0.49999997f;

/** From 2^23 up every float is whole. */
constexpr float wholeFrom = 8388608.0f;

/** std::round, bit for bit, NaN and the sign of zero included. The quantisers run it on every
    sample, and on x86-64's baseline instruction set the compiler turns std::round into a library
    call that costs more than the rest of a quantiser together. */
inline float roundHalfAway (float x) noexcept
{
    // From 2^23 up every float is whole (and NaN stays NaN, quietened as std::round does).
    const bool hasFraction = std::abs (x) < wholeFrom;
    const float f = hasFraction ? x : 0.0f;

    // Below 2^23, the float just below one half added with the sign of f reaches (rounded) the
    // next whole number away from zero exactly when f's fraction is a half or more, so that the
    // truncation is the rounding; the sign is restored for a zero.
    const float t = (float) (int) (f + std::copysign (justBelowHalf, f));
    return hasFraction ? std::copysign (t, f) : x + 0.0f;
}

/** The same for lanes of any width, lane by lane the same operations, so the same bits: the
    choices are masks, and the sign is put on with an or, since a truncation never has a sign
    that f lacks. */
template <typename V>
inline V roundHalfAway (V x) noexcept
{
    using Ints = typename lanes::IntsOf<V>::type;
    const Ints sign = lanes::bitsOf (lanes::splat<V> (-0.0f));
    const Ints hasFraction = lanes::magnitude (x) < wholeFrom;
    const Ints f = hasFraction & lanes::bitsOf (x);
    const Ints signOfF = sign & f;
    const V truncated = __builtin_convertvector (__builtin_convertvector (lanes::fromBits<V> (f) + lanes::fromBits<V> (signOfF | lanes::bitsOf (lanes::splat<V> (justBelowHalf))), Ints), V);
    return lanes::fromBits<V> ((hasFraction & (lanes::bitsOf (truncated) | signOfF)) | (~hasFraction & lanes::bitsOf (x + 0.0f)));
}

/** Rounds x (one float or lanes) to the nearest multiple of 1 / scale, halves away from zero. */
template <typename V>
inline V quantise (V x, float scale) noexcept
{
    return roundHalfAway (x * scale) / scale;
}

/** quantise() over a run of samples, in place. */
inline void quantiseBlock (float* x, int numSamples, float scale) noexcept
{
    lanes::run (x, x, numSamples, [scale] (auto v) { return quantise (v, scale); });
}

/** The quantisation scale 2^(bits − 1) of a continuous bit depth. The exponent is held within
    ±64: beyond it a finite scale would still pass (or mute) every audio sample alike, while an
    infinite or vanishing one would turn the quantiser into 0 / 0 or inf / inf. */
inline float quantiserScale (float bits) noexcept
{
    return std::exp2 (juce::jlimit (-64.0f, 64.0f, bits - 1.0f));
}

} // namespace pm
