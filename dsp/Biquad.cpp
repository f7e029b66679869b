#include "dsp/Biquad.h"

#include "dsp/Lanes.h"

#include <algorithm>
#include <iterator>

namespace pm
{

namespace
{
    using lanes::Lanes;

    /** One sample of every channel in V (float, or the two channels in a vector's first lanes). */
    template <typename V>
    struct Section
    {
        V b0, b1, b2, a1, a2;

        V step (V x, V& s1, V& s2) const noexcept
        {
            const V y = b0 * x + s1;
            s1 = (b1 * x - a1 * y) + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }
    };
}

void Biquad::setCoefficients (const std::array<float, 6>& design) noexcept
{
    // As JUCE's Coefficients: each times the reciprocal of a0, and all zero where a0 is.
    const float a0 = design[3];
    const float a0Inverse = a0 != 0.0f ? 1.0f / a0 : 0.0f;
    b0 = design[0] * a0Inverse;
    b1 = design[1] * a0Inverse;
    b2 = design[2] * a0Inverse;
    a1 = design[4] * a0Inverse;
    a2 = design[5] * a0Inverse;
}

void Biquad::reset() noexcept
{
    std::fill (std::begin (s1), std::end (s1), 0.0f);
    std::fill (std::begin (s2), std::end (s2), 0.0f);
}

void Biquad::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numChannels >= 2)
    {
        // The two channels in the first two lanes; the others carry zeros, which stay zeros.
        const auto all = [] (float c) { return lanes::splat (c); };
        const Section<Lanes> section { all (b0), all (b1), all (b2), all (a1), all (a2) };
        Lanes v1 { s1[0], s1[1], 0.0f, 0.0f }, v2 { s2[0], s2[1], 0.0f, 0.0f };
        float* const left = channels[0];
        float* const right = channels[1];
        for (int i = 0; i < numSamples; ++i)
        {
            const Lanes y = section.step (Lanes { left[i], right[i], 0.0f, 0.0f }, v1, v2);
            left[i] = y[0];
            right[i] = y[1];
        }
        s1[0] = v1[0]; s1[1] = v1[1];
        s2[0] = v2[0]; s2[1] = v2[1];
    }
    else if (numChannels == 1)
    {
        const Section<float> section { b0, b1, b2, a1, a2 };
        float v1 = s1[0], v2 = s2[0];
        float* const x = channels[0];
        for (int i = 0; i < numSamples; ++i)
            x[i] = section.step (x[i], v1, v2);
        s1[0] = v1;
        s2[0] = v2;
    }
}

} // namespace pm
