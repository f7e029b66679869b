/*
 * Keeps a component's painting as a picture in physical pixels and draws that picture to the
 * window. Invalidated areas collect until the next paint, which repaints only those, or everything
 * when the size or scale has changed. A component that does not land on whole pixels is painted
 * directly instead.
 */
#include "ui/WindowBuffer.h"

namespace pm
{

bool fallsOnWholePixels (const juce::Component& c, float scale)
{
    for (auto* level = &c; level != nullptr; level = level->getParentComponent())
    {
        const auto t = level->getTransform();
        if (t.mat01 != 0.0f || t.mat10 != 0.0f || t.mat00 != t.mat11)
            return false;
    }
    // At scale 1.5 an origin at x = 3 lands on 4.5 and fails, while x = 4 lands on 6 and passes.
    const auto origin = c.getTopLevelComponent()->getLocalPoint (&c, juce::Point<float>()) * scale;
    return origin.x == std::round (origin.x) && origin.y == std::round (origin.y);
}

WindowBuffer::WindowBuffer (juce::Component& c, bool paintsEveryPixel) : owner (c), opaque (paintsEveryPixel) {}

bool WindowBuffer::invalidateAll()
{
    invalid = owner.getLocalBounds();
    return true;
}

bool WindowBuffer::invalidate (const juce::Rectangle<int>& area)
{
    // A child is repainted whole: cut off inside it, its shapes would be cut differently.
    auto grown = area;
    // Repeated because growing over one child can reach into another; it ends once every visible
    // child touched lies wholly inside.
    for (bool growing = true; growing;)
    {
        growing = false;
        for (auto* child : owner.getChildren())
            if (child->isVisible() && grown.intersects (child->getBounds()) && ! grown.contains (child->getBounds()))
            {
                grown = grown.getUnion (child->getBounds());
                growing = true;
            }
    }
    invalid.add (grown);
    return true;
}

void WindowBuffer::releaseResources()
{
    frame = {};
    scale = 0.0f;
}

void WindowBuffer::paint (juce::Graphics& g)
{
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! fallsOnWholePixels (owner, s))
    {
        // With the picture dropped, the next paint that does align finds its bounds different and
        // rebuilds it in full.
        frame = {};
        return owner.paintEntireComponent (g, false);
    }

    const auto size = owner.getLocalBounds() * s;
    if (s != scale || frame.getBounds() != size.withZeroOrigin())
    {
        frame = juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, std::max (1, size.getWidth()),
                             std::max (1, size.getHeight()), true, juce::SoftwareImageType());
        scale = s;
        invalid = owner.getLocalBounds();
    }
    repaintInvalidParts();

    // The owner's alpha is applied here, since the picture is painted with alpha ignored; applying
    // it in both places would fade twice.
    g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
    g.drawImageTransformed (frame, juce::AffineTransform::scale (1.0f / scale));
}

void WindowBuffer::repaintInvalidParts()
{
    invalid.clipTo (owner.getLocalBounds());
    if (invalid.isEmpty())
        return;

    auto area = invalid;
    area.add (owner.getLocalBounds().withHeight (1));   // see the class's note
    // Cleared before painting, so an area invalidated while the owner paints is kept for the next
    // time.
    invalid.clear();

    juce::RectangleList<int> pixels;
    for (const auto& r : area)
        pixels.add (r * scale);
    pixels.clipTo (frame.getBounds());
    // Without opaque painting, old pixels would show through and translucent ones build up on each
    // repaint.
    if (! opaque)
        for (const auto& r : pixels)
            frame.clear (r);

    juce::LowLevelGraphicsSoftwareRenderer context (frame, {}, pixels);
    context.addTransform (juce::AffineTransform::scale (scale));
    juce::Graphics g (context);
    owner.paintEntireComponent (g, true);
}

} // namespace pm
