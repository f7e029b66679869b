#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace pm
{

/** Rounds x to the nearest multiple of 1 / scale, halves away from zero. */
inline float quantise (float x, float scale) noexcept
{
    return std::round (x * scale) / scale;
}

/** The quantisation scale 2^(bits − 1) of a continuous bit depth. The exponent is held within
    ±64: beyond it a finite scale would still pass (or mute) every audio sample alike, while an
    infinite or vanishing one would turn the quantiser into 0 / 0 or inf / inf. */
inline float quantiserScale (float bits) noexcept
{
    return std::exp2 (juce::jlimit (-64.0f, 64.0f, bits - 1.0f));
}

} // namespace pm
