#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace pm
{

/** std::round, bit for bit, NaN and the sign of zero included. The quantisers run it on every
    sample, and on x86-64's baseline instruction set the compiler turns std::round into a library
    call that costs more than the rest of a quantiser together. */
inline float roundHalfAway (float x) noexcept
{
    // From 2^23 up every float is whole.
    if (! (std::abs (x) < 8388608.0f))
        return std::isnan (x) ? x + x : x;

    // Both the truncation and the fraction are exact in this range; the step is added either
    // way (a zero one changes nothing once the sign is restored), so no branch mispredicts.
    const float t = (float) (int) x;
    const float step = std::abs (x - t) >= 0.5f ? 1.0f : 0.0f;
    return std::copysign (t + std::copysign (step, x), x);
}

/** Rounds x to the nearest multiple of 1 / scale, halves away from zero. */
inline float quantise (float x, float scale) noexcept
{
    return roundHalfAway (x * scale) / scale;
}

/** The quantisation scale 2^(bits − 1) of a continuous bit depth. The exponent is held within
    ±64: beyond it a finite scale would still pass (or mute) every audio sample alike, while an
    infinite or vanishing one would turn the quantiser into 0 / 0 or inf / inf. */
inline float quantiserScale (float bits) noexcept
{
    return std::exp2 (juce::jlimit (-64.0f, 64.0f, bits - 1.0f));
}

} // namespace pm
