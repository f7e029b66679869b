#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace pm
{

/** Whether a component's pixels fall on whole pixels of the display at this scale: its origin
    lands on a whole pixel and nothing on the way turns or stretches it unevenly. Only then can a
    picture of it be copied onto the display unchanged. */
bool fallsOnWholePixels (const juce::Component& c, float scale);

/**
    Keeps the window's last frame, children included, at the display's scale, repaints only the
    parts of it that were asked for, and copies it to the screen.

    JUCE's software renderer does not give quite the same pixels for a part of a window as for
    the whole window: shapes are placed with the window's position in the area being painted,
    cut off at that area's right edge, and scaled images sampled from its left edge, each of
    which can move a pixel's value by one step. So the parts are repainted here the way the
    whole window is painted: in a frame whose origin is the window's own, within an area that
    always reaches from the window's top left corner to its right edge (its top row is painted
    along with every part), and over whole children. A frame kept this way holds exactly the
    pixels that painting the whole window gives.
*/
class WindowBuffer final : public juce::CachedComponentImage
{
public:
    /** `paintsEveryPixel`: the owner paints all of its pixels opaquely, so its frame keeps no
        alpha and is copied to the screen without being blended. */
    WindowBuffer (juce::Component& owner, bool paintsEveryPixel);

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

private:
    juce::Component& owner;
    const bool opaque;
    juce::Image frame;
    float scale = 0.0f;
    juce::RectangleList<int> invalid;

    void repaintInvalidParts();
};

} // namespace pm
