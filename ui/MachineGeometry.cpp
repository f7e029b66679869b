#include "ui/MachineGeometry.h"

#include <cmath>

namespace pm::machine
{

namespace
{
    // What antialiasing and rounding the areas to whole pixels may touch beyond a shape's edge.
    constexpr int edgeMargin = 2;

    juce::Rectangle<int> squareAround (juce::Point<float> centre, float halfSide)
    {
        return juce::Rectangle<float> (2.0f * halfSide, 2.0f * halfSide).withCentre (centre).getSmallestIntegerContainer();
    }
}

juce::Path capsulePath (float shake)
{
    juce::Path capsule;
    capsule.addEllipse (centreX + shake - capsuleRadius, centreY - capsuleRadius, 2.0f * capsuleRadius, 2.0f * capsuleRadius);
    return capsule;
}

juce::RectangleList<int> analyserArea()
{
    // The longest bars reach this far; no bar comes nearer the centre than the square inside
    // barsRadius, which is left out.
    const auto outer = squareAround (centre(), barsRadius + barMinLength + barRange + (float) edgeMargin);
    const auto inner = squareAround (centre(), (barsRadius - (float) edgeMargin) * juce::MathConstants<float>::sqrt2 / 2.0f).reduced (1);
    juce::RectangleList<int> area (outer);
    area.subtract (inner);
    return area;
}

juce::Rectangle<int> machineArea()
{
    return analyserArea().getBounds();
}

juce::Rectangle<int> capsuleArea (float shake)
{
    // The shadow's mask reaches its blur radius and one pixel beyond the capsule's whole pixels.
    const auto capsule = capsulePath (shake).getBounds().getSmallestIntegerContainer();
    return capsule.expanded (capsuleShadowRadius + 1 + edgeMargin);
}

juce::Rectangle<int> handleArea()
{
    return knobBounds.getUnion (knobBounds.translated (0.0f, knobShadowDrop)).getSmallestIntegerContainer().expanded (edgeMargin);
}

juce::Rectangle<int> starsArea()
{
    constexpr int mostStars = 4;   // SSR's
    const float halfRow = starPitch * ((float) mostStars - 1.0f) / 2.0f + starOuterRadius + capsuleShakeAmplitude;
    return juce::Rectangle<float> (2.0f * halfRow, 2.0f * starOuterRadius)
        .withCentre ({ centreX, centreY + starsDrop })
        .getSmallestIntegerContainer()
        .expanded (edgeMargin);
}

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
