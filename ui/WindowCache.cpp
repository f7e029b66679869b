/*
 * Paints the window's background, header and capsule shadow from pictures kept at the display's
 * scale, and keeps the outlines of the ring track and the tier labels. The paint methods run the
 * matching prepare step first, which returns at once while its stored keys match and otherwise
 * rebuilds, so preparing ahead only moves the work to an earlier moment. A new key replaces the
 * one entry kept, except for labels, which have a slot per tier. Where pixels do not line up, the
 * pictures are passed over and the drawing is done directly.
 */
#include "ui/WindowCache.h"

#include "fx/Catalogue.h"
#include "ui/BackgroundPainting.h"
#include "ui/MachineGeometry.h"

namespace pm
{

namespace
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    // The track of the mix ring is a polygon with corners this far apart, in radians.
    constexpr float trackStep = 0.05f;

    /** Everything below the analyser ring in a tier whose background stands still. */
    void paintStillBackground (juce::Graphics& g, const Theme& theme, int tier)
    {
        // Tier 0 goes without rays. The others get them at moment 0, so the result does not depend
        // on time and can be kept.
        g.fillAll (theme.background);
        if (tier > 0)
            background::paintRays (g, theme, tier, 0.0f);
        background::paintGlow (g, theme, tier);
        background::paintHeader (g, theme);
    }

    /** A picture of the whole window at the scale: RGB where what it holds covers every pixel
        opaquely (it is then copied onto the window's frame without being blended), else ARGB. */
    juce::Image pictureOf (float scale, bool opaque, const std::function<void (juce::Graphics&)>& paint)
    {
        juce::Image image (opaque ? juce::Image::RGB : juce::Image::ARGB, juce::roundToInt ((float) window::width * scale),
                           juce::roundToInt ((float) window::height * scale), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        paint (g);
        return image;
    }

    /** Copies a picture of the whole window onto whole pixels of the display. */
    void copyPicture (juce::Graphics& g, const juce::Image& picture, float scale)
    {
        // Images are drawn with the context's current opacity, hence the reset. The transform
        // cancels the display's scale: at 1.5 a picture pixel covers 1/1.5 of a unit, which is one
        // display pixel.
        g.setOpacity (1.0f);
        g.drawImageTransformed (picture, juce::AffineTransform::scale (1.0f / scale));
    }

    juce::Point<float> onRing (float angle)
    {
        return { machine::centreX + machine::ringRadius * std::sin (angle), machine::centreY - machine::ringRadius * std::cos (angle) };
    }
}

void WindowCache::prepare (int pull, float scale)
{
    // The key is the pull and not its tier, because the theme is looked up by pull.
    if (backdrop.pull == pull && backdrop.scale == scale)
        return;

    const auto theme = themeFor (pull);
    const int tier = clampedTier (pull);
    backdrop.image = pictureOf (scale, ! background::moves (tier), [&] (juce::Graphics& g) {
        if (background::moves (tier))
            background::paintGlow (g, theme, tier);
        else
            paintStillBackground (g, theme, tier);
    });
    backdrop.pull = pull;
    backdrop.scale = scale;
    ringTrack (scale);
    label (tier);
}

void WindowCache::paintBackdrop (juce::Graphics& g, int pull, float t, float scale, bool onWholePixels)
{
    const auto theme = themeFor (pull);
    const int tier = clampedTier (pull);
    const bool moving = background::moves (tier);

    if (! onWholePixels)
    {
        if (! moving)
            return paintStillBackground (g, theme, tier);
        g.fillAll (theme.background);
        background::paintRays (g, theme, tier, t);
        background::paintGlow (g, theme, tier);
    }
    else
    {
        // Has to come before the turning pass, which is handed the glow in backdrop.image.
        prepare (pull, scale);
        if (! moving)
            return copyPicture (g, backdrop.image, scale);

        turning.paint (turningFrame, theme, tier, t, scale, backdrop.image);
        copyPicture (g, turningFrame, scale);
    }

    // Still tiers have returned by now, their header being part of the picture. Sparkles change
    // with t, so they are drawn afresh.
    if (tier == tierSSR)
        background::paintSparkles (g, t);
    background::paintHeader (g, theme);
}

// Neither colour nor scale is in the key, so a change of either reuses the blur. The made flag
// covers the first call, whose shake may equal the field's initial 0. The reference is to the
// single slot, which the next different shape overwrites.
const ShadowMask& WindowCache::capsuleShadowBlur (float shake, juce::Rectangle<int> window)
{
    auto& b = shadowBlur;
    if (! b.made || b.shake != shake || b.window != window)
    {
        b.mask = makeShadowMask (juce::DropShadow ({}, machine::capsuleShadowRadius, {}), machine::capsulePath (shake), window);
        b.shake = shake;
        b.window = window;
        b.made = true;
    }
    return b.mask;
}

void WindowCache::prepareCapsuleShadow (juce::Colour colour, float shake, juce::Rectangle<int> window, float scale)
{
    auto& p = shadowPicture;
    if (p.picture.isValid() && p.colour == colour && p.shake == shake && p.scale == scale && p.window == window)
        return;

    const auto& mask = capsuleShadowBlur (shake, window);
    // Emptied before the mask is checked: without a mask the picture stays invalid,
    // paintCapsuleShadow draws nothing, and the next call tries again.
    p = {};
    if (! mask.alpha.isValid())
        return;

    // Drawn as the whole window's frame draws it, then cut down to where it falls.
    const auto whole = pictureOf (scale, false, [&] (juce::Graphics& g) { drawShadowMask (g, colour, mask); });
    const auto area = (juce::Rectangle<int> (mask.origin.x, mask.origin.y, mask.alpha.getWidth(), mask.alpha.getHeight()) * scale)
                          .getIntersection (whole.getBounds());
    // At least 1 by 1, since an image needs a size above zero. A shadow wholly outside the window
    // leaves one clear pixel, which still counts as made.
    p.picture = juce::Image (juce::Image::ARGB, std::max (1, area.getWidth()), std::max (1, area.getHeight()), true, juce::SoftwareImageType());
    {
        const juce::Image::BitmapData from (whole, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (p.picture, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < area.getHeight(); ++y)
            std::memcpy (to.getLinePointer (y), from.getPixelPointer (area.getX(), area.getY() + y), (size_t) (area.getWidth() * to.pixelStride));
    }
    p.at = area.getPosition();
    p.colour = colour;
    p.shake = shake;
    p.scale = scale;
    p.window = window;
}

void WindowCache::paintCapsuleShadow (juce::Graphics& g, juce::Colour colour, float shake, juce::Rectangle<int> window, float scale, bool onWholePixels)
{
    if (! onWholePixels)
        return drawShadowMask (g, colour, capsuleShadowBlur (shake, window));

    prepareCapsuleShadow (colour, shake, window, scale);
    if (! shadowPicture.picture.isValid())
        return;
    g.setOpacity (1.0f);
    // The offset is in display pixels and is scaled with the picture: at 1.5 an offset of 30
    // becomes 20 units, which the display's scale brings back to 30.
    g.drawImageTransformed (shadowPicture.picture, juce::AffineTransform::translation (shadowPicture.at.toFloat()).scaled (1.0f / scale));
}

const juce::Path& WindowCache::ringTrack (float scale)
{
    if (track.scale != scale)
    {
        const auto top = onRing (0.0f);
        juce::Path polygon;
        polygon.startNewSubPath (top);
        // The last corner is k = 125, at 6.25 radians, as 126 would pass the full turn of about
        // 6.283. The side back to the top is therefore shorter, about 0.033.
        for (int k = 1; trackStep * (float) k < twoPi; ++k)
            polygon.lineTo (onRing (trackStep * (float) k));
        polygon.lineTo (top);

        // What Graphics::strokePath fills: the stroke made at the accuracy of the display's scale.
        track.outline.clear();
        juce::PathStrokeType (machine::ringWidth).createStrokedPath (track.outline, polygon, {}, scale);
        track.scale = scale;
    }
    return track.outline;
}

const juce::Path& WindowCache::label (int tier)
{
    const auto i = (size_t) clampedTier (tier);
    if (! labelsMade[i])
    {
        // The outline is in unscaled units, so one per tier serves every scale. Its baseline is at
        // y = 0, with the letters rising above it.
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (uiFont (48.0f, true), tierLabel ((int) i), 0.0f, 0.0f);
        glyphs.createPath (labels[i]);
        labelsMade[i] = true;
    }
    return labels[i];
}

} // namespace pm
