#include "ui/MachineGeometry.h"

#include <cmath>

namespace pm::machine
{

Area hitTest (juce::Point<float> p) noexcept
{
    if (p.getDistanceFrom (knobCentre()) <= knobRadius)
        return Area::knob;

    const float d = p.getDistanceFrom (centre());
    if (d <= capsuleRadius)
        return Area::capsule;
    if (d <= ringReach)
        return Area::ring;
    return Area::none;
}

float mixForAngle (juce::Point<float> p, float current) noexcept
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    float a = std::atan2 (p.x - centreX, centreY - p.y);
    if (a < 0.0f)
        a += twoPi;
    float v = a / twoPi;

    if (v < 0.25f && current > 0.75f)
        v = 1.0f;
    else if (v > 0.75f && current < 0.25f)
        v = 0.0f;
    return v;
}

} // namespace pm::machine
