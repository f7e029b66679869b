/*
 * Paints the window's backdrop around the machine's centre: turning rays, a radial glow, twinkling
 * sparkles and the header texts. Colours come from the theme, strength and shape mostly from the
 * tier. Nothing is kept between calls; movement follows from the time t passed in, so the same
 * arguments give the same picture. The ray geometry is built apart from its painting, as a list of
 * coloured paths to be filled in order.
 */
#include "ui/BackgroundPainting.h"

#include "ui/MachineGeometry.h"

namespace pm::background
{

namespace
{
    namespace machine = pm::machine;
    namespace window = pm::window;

    // Far enough from the centre that every ray runs out past the window's corners.
    constexpr float rayLength = 900.0f;
    constexpr float rayTurnPerSecond = 0.05f;   // radians, for the tiers whose rays turn

    // Angle 0 points straight up and angles grow clockwise, since y runs downwards: a quarter turn
    // gives the point to the right of the centre.
    juce::Point<float> onCircle (float radius, float angle)
    {
        return { machine::centreX + radius * std::sin (angle), machine::centreY - radius * std::cos (angle) };
    }

    struct RayStyle
    {
        // Both in degrees: a group of wedges starts at every step, and each wedge is width wide.
        // With 24, 5 and 3 wedges, 15 degrees are filled and 9 left open.
        float step, width;
        int wedges;
        juce::uint8 alpha;
    };

    struct Glow
    {
        juce::uint8 alpha;
        float radius;
    };

    constexpr Glow glows[] { { 0x29, 200.0f }, { 0x59, 200.0f }, { 0x73, 200.0f }, { 0x73, 240.0f } };
}

std::vector<RayLayer> rayLayers (const Theme& theme, int tier, float t)
{
    static constexpr RayStyle styles[] { { 20.0f, 8.0f, 1, 0x14 }, { 16.0f, 7.0f, 1, 0x21 }, { 24.0f, 5.0f, 3, 0x1f } };
    // Needs a tier from 1 to 3, as tier 0 has no ray style and the index is not clamped.
    const auto& style = styles[tier - 1];
    const float rotation = moves (tier) ? rayTurnPerSecond * t : 0.0f;
    const size_t numColours = theme.rainbow ? rainbowCols.size() : 1;

    // Wedges of one colour and one place in their group never touch away from the centre,
    // which the capsule covers, so one path per colour fills them as filling each alone
    // would. Wedges side by side still go down in their own order: they share an edge.
    std::vector<RayLayer> layers;
    for (int j = 0; j < style.wedges; ++j)
    {
        std::array<juce::Path, rainbowCols.size()> wedges;

        int k = 0;
        // A step of 16 does not divide 360: the 23rd wedge spans 352 to 359 degrees, still clear
        // of the first one at 0.
        for (float s = 0.0f; s < 360.0f; s += style.step, ++k)
        {
            const float a0 = juce::degreesToRadians ((float) j * style.width + s) + rotation;
            const float a1 = a0 + juce::degreesToRadians (style.width);
            // Neighbours within a group lie two colours apart, neighbouring groups one. Without
            // the rainbow the remainder is always 0, so one path takes all.
            wedges[(size_t) (k + 2 * j) % numColours].addTriangle (machine::centre(), onCircle (rayLength, a0), onCircle (rayLength, a1));
        }

        for (size_t c = 0; c < numColours; ++c)
            if (! wedges[c].isEmpty())
                layers.push_back ({ std::move (wedges[c]), (theme.rainbow ? juce::Colour (rainbowCols[c]) : theme.glow).withAlpha (style.alpha) });
    }
    return layers;
}

void paintRays (juce::Graphics& g, const Theme& theme, int tier, float t)
{
    for (const auto& layer : rayLayers (theme, tier, t))
    {
        g.setColour (layer.colour);
        g.fillPath (layer.wedges);
    }
}

juce::Rectangle<float> glowBounds (int tier) noexcept
{
    const float r = glows[clampedTier (tier)].radius;
    return { machine::centreX - r, machine::centreY - r, 2.0f * r, 2.0f * r };
}

void paintGlow (juce::Graphics& g, const Theme& theme, int tier)
{
    const auto& glow = glows[tier];
    const auto rgb = tier == tierSR ? juce::Colour (0xffffdc78) : (tier == tierSSR ? juce::Colours::white : theme.glow);
    // The outer stop lies one radius from the centre, so the glow reaches zero alpha at the
    // ellipse's edge and leaves no rim. Both stops share one colour, so only the opacity changes.
    const juce::ColourGradient gradient (rgb.withAlpha (glow.alpha), machine::centreX, machine::centreY,
                                         rgb.withAlpha ((juce::uint8) 0), machine::centreX + glow.radius, machine::centreY, true);
    g.setGradientFill (gradient);
    g.fillEllipse (glowBounds (tier));
}

void paintSparkles (juce::Graphics& g, float t)
{
    static constexpr float pts[8][2] { { 0.18f, 0.22f }, { 0.82f, 0.30f }, { 0.74f, 0.84f }, { 0.30f, 0.88f },
                                       { 0.62f, 0.16f }, { 0.92f, 0.62f }, { 0.40f, 0.30f }, { 0.55f, 0.92f } };
    for (int i = 0; i < 8; ++i)
    {
        // Swings between 0 and 1 about every 3.1 seconds, offset by 1.7 radians per sparkle so
        // that they do not pulse together. The radius thus runs from 4 to 8 and the opacity from
        // 0.35 to 0.9.
        const float s = 0.5f + 0.5f * std::sin (1.7f * (float) i + 2.0f * t);
        const float r = 4.0f + 4.0f * s;
        const float q = 0.22f * r;

        juce::Path sparkle;
        // Alternates long tips at r with inner corners at q, around the origin; the translation
        // below then moves the star to its fraction of the window's size.
        sparkle.startNewSubPath (0.0f, -r);
        sparkle.lineTo (q, -q);
        sparkle.lineTo (r, 0.0f);
        sparkle.lineTo (q, q);
        sparkle.lineTo (0.0f, r);
        sparkle.lineTo (-q, q);
        sparkle.lineTo (-r, 0.0f);
        sparkle.lineTo (-q, -q);
        sparkle.closeSubPath();

        g.setColour (withOpacity (juce::Colours::white, 0.35f + 0.55f * s));
        g.fillPath (sparkle, juce::AffineTransform::translation (pts[i][0] * (float) window::width, pts[i][1] * (float) window::height));
    }
}

void paintHeader (juce::Graphics& g, const Theme& theme)
{
    g.setColour (theme.text);
    g.setFont (uiFont (20.0f, true));
    g.drawText ("Pelmora", window::titleBox, juce::Justification::centredLeft, true);
    g.setColour (theme.border);
    g.fillRect (window::separator);
    g.setColour (theme.textDim);
    g.setFont (uiFont (12.0f, false));
    g.drawText ("Effects", window::sectionLabelBox, juce::Justification::centredLeft, true);
}

} // namespace pm::background
