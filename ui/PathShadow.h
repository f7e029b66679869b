#pragma once

#include <juce_graphics/juce_graphics.h>

namespace pm
{

/** Paints exactly what shadow.drawForPath (g, path) paints, pixel for pixel, in a fraction of
    its time. juce::DropShadow blurs with 2 × radius in-place passes of a rounded three-pixel mean
    along every row, then along every column; for a large radius that is most of a frame's
    painting. Here the passes run over whole rows at once and only where the mask can be
    non-zero, which gives the same bytes. */
void drawShadowForPath (juce::Graphics& g, const juce::DropShadow& shadow, const juce::Path& path);

/** The blurred mask that drawShadowForPath draws in the shadow's colour, where the window is
    clipped to `clip`, and its place. JUCE blurs only a little beyond the clip, so the mask of
    one shape depends on the clip it is made for: a mask kept for later frames is made for the
    whole window, as the window's full repaint makes it, and then serves any repaint of a part. */
struct ShadowMask
{
    juce::Image alpha;          // single channel; invalid when there is nothing to draw
    juce::Point<int> origin;
};

ShadowMask makeShadowMask (const juce::DropShadow& shadow, const juce::Path& path, juce::Rectangle<int> clip);
void drawShadowMask (juce::Graphics& g, juce::Colour colour, const ShadowMask& mask);

/** The blur itself, on a single-channel image: 2 × radius passes along the rows, then as many
    along the columns, each pass replacing a pixel by (left + self + right + 1) / 3 with the
    missing neighbour at either end counting as 0. */
void blurMask (juce::Image& mask, int radius);

} // namespace pm
