#include "dsp/PeakEnvelope.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <iterator>

namespace pm
{

float PeakEnvelope::coefficientFor (float ms, double sampleRate) noexcept
{
    constexpr float shortest = 1.0e-3f;
    constexpr double msPerSecond = 1000.0;
    const double factor = -2.0 * juce::MathConstants<double>::pi * msPerSecond / sampleRate;
    return ms < shortest ? 0.0f : (float) std::exp (factor / (double) ms);
}

void PeakEnvelope::setCoefficients (float newAttack, float newRelease) noexcept
{
    attack = newAttack;
    release = newRelease;
}

void PeakEnvelope::reset() noexcept
{
    std::fill (std::begin (state), std::end (state), 0.0f);
}

} // namespace pm
