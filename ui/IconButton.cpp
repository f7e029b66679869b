/*
 * Draws the padlock and floppy disk icons as vector shapes, and the button that carries one of
 * them on a rounded tile. Both icons take their measures as fractions of a square's side, so they
 * scale without images. The button keeps no state of its own beyond its kind: each paint asks the
 * processor for the tier that picks the theme, and isActive for the look.
 */
#include "ui/IconButton.h"

#include "engine/PelmoraProcessor.h"
#include "ui/Theme.h"

namespace pm
{

void drawLockIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool locked)
{
    // The icon lives in the largest square that fits, centred along the longer side: a 40 × 20
    // area gives side 20, starting 10 pixels in from the left.
    const float s = std::min (area.getWidth(), area.getHeight());
    const float ox = area.getX() + (area.getWidth() - s) / 2.0f;
    const float oy = area.getY() + (area.getHeight() - s) / 2.0f;

    const float cx = ox + 0.5f * s;
    const float r = 0.19f * s;
    const float ay = oy + 0.3f * s;
    // The same height as the body's top edge below, so the shackle's legs end where the body
    // begins.
    const float bt = oy + 0.46f * s;

    juce::Path shackle;
    shackle.startNewSubPath (cx - r, bt);
    shackle.lineTo (cx - r, ay);
    // JUCE measures arc angles clockwise from straight up, so this runs from the left leg over the
    // top to the right one. Passing false continues the current line instead of starting a new
    // one. An empty area has radius 0 and skips the arc.
    if (r > 0.0f)
        shackle.addCentredArc (cx, ay, r, r, 0.0f, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, false);
    shackle.lineTo (cx + r, bt);

    const float stroke = 0.09f * s;
    g.setColour (colour);
    g.strokePath (shackle, juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const juce::Rectangle<float> body (ox + 0.17f * s, oy + 0.46f * s, 0.66f * s, 0.42f * s);
    if (locked)
        g.fillRoundedRectangle (body, 0.08f * s);
    else
        g.drawRoundedRectangle (body, 0.08f * s, stroke);
}

} // namespace pm

namespace
{
    /** A floppy disk in a square of side `side` at `corner`: a body with its top-right corner cut
        off, a shutter at the top and a label below. */
    void drawDiskIcon (juce::Graphics& g, juce::Point<float> corner, float side, juce::Colour colour)
    {
        const float x0 = corner.x + 0.1f * side;
        const float y0 = corner.y + 0.1f * side;
        // The outline is centred on its path and reaches 0.045 of the side beyond it, which the
        // 0.1 inset keeps inside the square.
        const float body = 0.8f * side, cut = 0.16f * side, stroke = 0.09f * side;

        juce::Path outline;
        outline.startNewSubPath (x0, y0);
        outline.lineTo (x0 + body - cut, y0);
        outline.lineTo (x0 + body, y0 + cut);
        outline.lineTo (x0 + body, y0 + body);
        outline.lineTo (x0, y0 + body);
        outline.closeSubPath();

        g.setColour (colour);
        g.strokePath (outline, juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.drawRect (juce::Rectangle<float> (x0 + 0.176f * side, y0, 0.36f * side, 0.24f * side), stroke);
        // The label is centred, with 0.16 of the side left on each flank of the 0.8 body, and its
        // bottom meets the body's at 0.44 + 0.36 = 0.8.
        g.drawRect (juce::Rectangle<float> (x0 + 0.16f * side, y0 + 0.44f * side, 0.48f * side, 0.36f * side), stroke);
    }
}

// The button keeps a reference to the processor, which must therefore outlive it.
IconButton::IconButton (Kind k, const PelmoraProcessor& p)
    : juce::Button (k == Kind::lock ? "lock" : "save"), kind (k), processor (p)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

IconButton::~IconButton() = default;

void IconButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto theme = pm::themeFor (processor.chain.tier());
    // Calling an empty std::function throws, so an unset isActive is tested first and counts as
    // inactive.
    const bool active = isActive && isActive();

    auto tile = theme.panel;
    if (shouldDrawButtonAsHighlighted)
        tile = tile.brighter (0.15f);
    // Adds to the hover step above, so a button both hovered and pressed is brightened twice.
    if (shouldDrawButtonAsDown)
        tile = tile.brighter (0.3f);

    const float w = std::max ((float) getWidth() - 1.0f, 0.0f);
    const float h = std::max ((float) getHeight() - 1.0f, 0.0f);
    const juce::Rectangle<float> r (0.5f, 0.5f, w, h);

    g.setColour (tile);
    g.fillRoundedRectangle (r, 12.0f);
    g.setColour (active ? theme.accent : theme.border);
    g.drawRoundedRectangle (r, 12.0f, active ? 2.0f : 1.0f);

    constexpr float iconSide = 22.0f;
    // The added half pixel makes up for the one taken off the size: at width 48, w is 47 and the
    // icon starts at 12.5 + 0.5 = 13, the true centre.
    const juce::Rectangle<float> icon ((w - iconSide) / 2.0f + 0.5f, (h - iconSide) / 2.0f + 0.5f, iconSide, iconSide);

    if (kind == Kind::lock)
        pm::drawLockIcon (g, icon, active ? theme.accent : theme.text, active);
    else
        drawDiskIcon (g, icon.getTopLeft(), iconSide, theme.text);
}
