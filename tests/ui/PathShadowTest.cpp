/*
 * Holds pm::drawShadowForPath and pm::blurMask to the exact pixels of juce::DropShadow. Each case
 * draws the same shadow on two equal canvases, one through JUCE and one through the code under
 * test, and reports the first pixel that differs. One test varies the path, radius, offset and
 * clip; the other blurs noise masks directly.
 */
#include "ui/PathShadow.h"

#include <gtest/gtest.h>

namespace
{

/** The first pixel at which two images differ, as text, or empty when they are identical. */
std::string firstDifference (const juce::Image& a, const juce::Image& b)
{
    // Both images must have the same size, as only a's bounds are walked. There is no tolerance:
    // one step in one channel counts as a difference.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                return "(" + std::to_string (x) + ", " + std::to_string (y) + "): "
                       + a.getPixelAt (x, y).toString().toStdString() + " vs " + b.getPixelAt (x, y).toString().toStdString();
    return {};
}

// The software image type keeps the platform's own renderer out of it, so both sides are drawn by
// the same JUCE rasteriser.
juce::Image canvas() { return juce::Image (juce::Image::ARGB, 160, 120, true, juce::SoftwareImageType()); }

struct ShadowCase
{
    const char* name;
    juce::Path path;
    int radius;
    juce::Point<int> offset;
    // An empty rectangle means no clipping, not a clip that hides everything.
    juce::Rectangle<int> clip;
};

juce::Path ellipse (float x, float y, float w, float h)
{
    juce::Path p;
    p.addEllipse (x, y, w, h);
    return p;
}

juce::Path ring()
{
    auto p = ellipse (20.3f, 10.6f, 90.0f, 90.0f);
    p.addEllipse (45.3f, 35.6f, 40.0f, 40.0f);
    // Even-odd filling makes the inner ellipse a hole. Under non-zero winding both ellipses, added
    // in the same direction, would fill as one disc.
    p.setUsingNonZeroWinding (false);
    return p;
}

TEST (PathShadow, PaintsWhatJuceDropShadowPaints)
{
    const ShadowCase cases[] {
        { "small radius", ellipse (40.5f, 30.25f, 50.0f, 40.0f), 1, {}, {} },
        { "radius wider than the margin", ellipse (50.7f, 40.2f, 40.0f, 30.0f), 36, {}, {} },
        { "offset shadow", ellipse (30.0f, 20.0f, 60.0f, 60.0f), 8, { 3, -5 }, {} },
        { "shape with a hole", ring(), 12, {}, {} },
        { "cut by the image edge", ellipse (-20.0f, 70.0f, 80.0f, 80.0f), 10, {}, {} },
        { "cut by a clip", ellipse (30.0f, 20.0f, 70.0f, 70.0f), 20, {}, { 50, 10, 40, 60 } },
    };

    for (const auto& c : cases)
    {
        auto expected = canvas(), actual = canvas();
        // An opaque ground under a shadow colour of alpha 0xc0 puts the blending to the test as
        // well as the blurred coverage.
        expected.clear (expected.getBounds(), juce::Colour (0xff203040));
        actual.clear (actual.getBounds(), juce::Colour (0xff203040));
        const juce::DropShadow shadow (juce::Colour (0xc0ffd080), c.radius, c.offset);
        {
            juce::Graphics g (expected);
            if (! c.clip.isEmpty())
                g.reduceClipRegion (c.clip);
            shadow.drawForPath (g, c.path);
        }
        {
            juce::Graphics g (actual);
            if (! c.clip.isEmpty())
                g.reduceClipRegion (c.clip);
            pm::drawShadowForPath (g, shadow, c.path);
        }
        EXPECT_EQ (firstDifference (actual, expected), "") << c.name;
    }
}

TEST (PathShadow, BlurMatchesJuceOnArbitraryMasks)
{
    // Noise has no zero margins to skip: every pixel of every pass counts.
    for (int radius : { 1, 3, 9 })
    {
        juce::Image mask (juce::Image::SingleChannel, 37, 23, true, juce::SoftwareImageType());
        // Seeding with the radius gives the same noise on each run, so a failure can be repeated.
        juce::Random random (radius);
        for (int y = 0; y < mask.getHeight(); ++y)
            for (int x = 0; x < mask.getWidth(); ++x)
                mask.setPixelAt (x, y, juce::Colours::white.withAlpha ((juce::uint8) random.nextInt (256)));

        auto expected = canvas(), actual = canvas();
        {
            juce::Graphics g (expected);
            juce::DropShadow (juce::Colours::white, radius, {}).drawForImage (g, mask);
        }
        // Copies of a juce::Image share their pixels; createCopy keeps the in-place blur from
        // changing mask.
        auto blurred = mask.createCopy();
        pm::blurMask (blurred, radius);
        {
            juce::Graphics g (actual);
            g.setColour (juce::Colours::white);
            // The last argument fills the blurred alpha with the current colour, white, which
            // matches the white DropShadow on the other side.
            g.drawImageAt (blurred, 0, 0, true);
        }
        EXPECT_EQ (firstDifference (actual, expected), "") << "radius " << radius;
    }
}

} // namespace
