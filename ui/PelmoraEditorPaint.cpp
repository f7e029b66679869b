// The editor's painting: background, header, analyser ring, mix ring, capsule and handle.

#include "ui/PelmoraEditor.h"

#include "ui/MachineGeometry.h"
#include "ui/PathShadow.h"

namespace
{
    namespace machine = pm::machine;
    namespace window = pm::window;

    constexpr float pi = juce::MathConstants<float>::pi;
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    // Far enough from the centre that every ray runs out past the window's corners.
    constexpr float rayLength = 900.0f;
    constexpr float rayTurnPerSecond = 0.05f;   // radians, for the tiers whose rays turn

    // The track of the mix ring is a polygon with corners this far apart, in radians.
    constexpr float trackStep = 0.05f;

    // The dark seam between the capsule's halves, and the glossy highlight on its upper left.
    constexpr float seamHeight = 4.0f;
    const juce::Point<float> highlightSize { 34.0f, 16.0f };
    const juce::Point<float> highlightOffset { -36.0f, -51.0f };   // from the capsule's centre

    const juce::Colour rimColour { 0xd9ffffff };
    constexpr int capsuleShadowRadius = 36;

    // While pulls are locked out the whole handle fades to this.
    constexpr float lockedHandleOpacity = 0.4f;

    juce::Point<float> onCircle (float radius, float angle)
    {
        return { machine::centreX + radius * std::sin (angle), machine::centreY - radius * std::cos (angle) };
    }

    void paintAnalyser (juce::Graphics& g, const pm::Theme& theme, const pm::SpectrumAnalyser& analyser, float mix, bool bypassed)
    {
        const float opacity = bypassed ? 0.4f : (0.55f + 0.45f * mix) * 0.9f;
        const auto& bands = analyser.bands();

        for (int i = 0; i < pm::SpectrumAnalyser::numBands; ++i)
        {
            const float angle = (float) i * twoPi / (float) pm::SpectrumAnalyser::numBands;
            const float length = machine::barMinLength + machine::barRange * bands[(size_t) i];

            auto colour = theme.rainbow ? juce::Colour::fromHSV ((float) i / (float) pm::SpectrumAnalyser::numBands, 0.65f, 1.0f, 1.0f)
                                        : theme.glow;
            if (bypassed)
                colour = pm::greyedOut (colour);

            juce::Path bar;
            bar.addRoundedRectangle (-machine::barWidth / 2.0f, machine::barsRadius, machine::barWidth, length, machine::barWidth / 2.0f);
            g.setColour (pm::withOpacity (colour, opacity));
            g.fillPath (bar, juce::AffineTransform::rotation (angle + pi)
                                 .translated (machine::centreX, machine::centreY));
        }
    }

    void paintMixRing (juce::Graphics& g, const pm::Theme& theme, float mix, bool bypassed)
    {
        const juce::PathStrokeType stroke (machine::ringWidth);
        const auto top = onCircle (machine::ringRadius, 0.0f);

        juce::Path track;
        track.startNewSubPath (top);
        for (int k = 1; trackStep * (float) k < twoPi; ++k)
            track.lineTo (onCircle (machine::ringRadius, trackStep * (float) k));
        track.lineTo (top);
        g.setColour (juce::Colour (0x1affffff));
        g.strokePath (track, stroke);

        if (mix > 0.001f)
        {
            juce::Path arc;
            arc.addCentredArc (machine::centreX, machine::centreY, machine::ringRadius, machine::ringRadius, 0.0f, 0.0f, twoPi * mix, true);
            g.setColour (bypassed ? pm::greyedOut (theme.accent) : theme.accent);
            g.strokePath (arc, stroke);
        }
    }

    struct RayStyle
    {
        float step, width;
        int wedges;
        bool turning;
        juce::uint8 alpha;
    };

    void paintRays (juce::Graphics& g, const pm::Theme& theme, int tier, float t)
    {
        static constexpr RayStyle styles[] { { 20.0f, 8.0f, 1, false, 0x14 },
                                             { 16.0f, 7.0f, 1, true, 0x21 },
                                             { 24.0f, 5.0f, 3, true, 0x1f } };
        const auto& style = styles[tier - 1];
        const float rotation = style.turning ? rayTurnPerSecond * t : 0.0f;
        const size_t numColours = theme.rainbow ? pm::rainbowCols.size() : 1;

        // Wedges of one colour and one place in their group never touch away from the centre,
        // which the capsule covers, so one path per colour fills them as filling each alone
        // would. Wedges side by side still go down in their own order: they share an edge.
        for (int j = 0; j < style.wedges; ++j)
        {
            std::array<juce::Path, pm::rainbowCols.size()> wedges;

            int k = 0;
            for (float s = 0.0f; s < 360.0f; s += style.step, ++k)
            {
                const float a0 = juce::degreesToRadians ((float) j * style.width + s) + rotation;
                const float a1 = a0 + juce::degreesToRadians (style.width);
                wedges[(size_t) (k + 2 * j) % numColours].addTriangle (machine::centre(), onCircle (rayLength, a0), onCircle (rayLength, a1));
            }

            for (size_t c = 0; c < numColours; ++c)
            {
                const auto colour = theme.rainbow ? juce::Colour (pm::rainbowCols[c]) : theme.glow;
                g.setColour (colour.withAlpha (style.alpha));
                g.fillPath (wedges[c]);
            }
        }
    }

    void paintGlow (juce::Graphics& g, const pm::Theme& theme, int tier)
    {
        struct Glow { juce::uint8 alpha; float radius; };
        static constexpr Glow glows[] { { 0x29, 200.0f }, { 0x59, 200.0f }, { 0x73, 200.0f }, { 0x73, 240.0f } };
        const auto& glow = glows[tier];

        const auto rgb = tier == pm::tierSR ? juce::Colour (0xffffdc78) : (tier == pm::tierSSR ? juce::Colours::white : theme.glow);
        const juce::ColourGradient gradient (rgb.withAlpha (glow.alpha), machine::centreX, machine::centreY,
                                             rgb.withAlpha ((juce::uint8) 0), machine::centreX + glow.radius, machine::centreY, true);
        g.setGradientFill (gradient);
        g.fillEllipse (machine::centreX - glow.radius, machine::centreY - glow.radius, 2.0f * glow.radius, 2.0f * glow.radius);
    }

    void paintSparkles (juce::Graphics& g, float t)
    {
        static constexpr float pts[8][2] { { 0.18f, 0.22f }, { 0.82f, 0.30f }, { 0.74f, 0.84f }, { 0.30f, 0.88f },
                                           { 0.62f, 0.16f }, { 0.92f, 0.62f }, { 0.40f, 0.30f }, { 0.55f, 0.92f } };
        for (int i = 0; i < 8; ++i)
        {
            const float s = 0.5f + 0.5f * std::sin (1.7f * (float) i + 2.0f * t);
            const float r = 4.0f + 4.0f * s;
            const float q = 0.22f * r;

            juce::Path sparkle;
            sparkle.startNewSubPath (0.0f, -r);
            sparkle.lineTo (q, -q);
            sparkle.lineTo (r, 0.0f);
            sparkle.lineTo (q, q);
            sparkle.lineTo (0.0f, r);
            sparkle.lineTo (-q, q);
            sparkle.lineTo (-r, 0.0f);
            sparkle.lineTo (-q, -q);
            sparkle.closeSubPath();

            g.setColour (pm::withOpacity (juce::Colours::white, 0.35f + 0.55f * s));
            g.fillPath (sparkle, juce::AffineTransform::translation (pts[i][0] * (float) window::width, pts[i][1] * (float) window::height));
        }
    }
}

void PelmoraEditor::paint (juce::Graphics& g)
{
    const auto theme = this->theme();
    const float mix = pm::asFactor (processorRef.parameters.mix);
    const bool bypassed = pm::isOn (processorRef.parameters.bypass);

    {
        // The capsule paints its inside opaquely; the background under it would never show.
        juce::Graphics::ScopedSaveState unclipped (g);
        const float half = (machine::capsuleRadius - 2.0f) * (juce::MathConstants<float>::sqrt2 / 2.0f);
        const auto core = juce::Rectangle<float> (2.0f * half, 2.0f * half)
                              .withCentre ({ machine::centreX + animation.capsuleShake(), machine::centreY });
        g.excludeClipRegion (core.getSmallestIntegerContainer().reduced (1));
        g.fillAll (theme.background);
        paintBackground (g, theme);
    }

    g.setColour (theme.text);
    g.setFont (pm::uiFont (20.0f, true));
    g.drawText ("Pelmora", window::titleBox, juce::Justification::centredLeft, true);
    g.setColour (theme.border);
    g.fillRect (window::separator);
    g.setColour (theme.textDim);
    g.setFont (pm::uiFont (12.0f, false));
    g.drawText ("Effects", window::sectionLabelBox, juce::Justification::centredLeft, true);

    paintAnalyser (g, theme, analyser, mix, bypassed);
    paintMixRing (g, theme, mix, bypassed);
    paintCapsule (g, theme, mix, bypassed);
    paintHandle (g, theme);
}

void PelmoraEditor::paintBackground (juce::Graphics& g, const pm::Theme& theme)
{
    const int tier = pm::clampedTier (processorRef.chain.tier());
    const float t = (float) ((now() - openedMs) / 1000.0);

    if (tier > 0)
        paintRays (g, theme, tier, t);
    paintGlow (g, theme, tier);
    if (tier == pm::tierSSR)
        paintSparkles (g, t);
}

void PelmoraEditor::paintCapsule (juce::Graphics& g, const pm::Theme& theme, float mix, bool bypassed)
{
    const float cx = machine::centreX + animation.capsuleShake();
    const float left = cx - machine::capsuleRadius;
    const float top = machine::centreY - machine::capsuleRadius;
    const float side = 2.0f * machine::capsuleRadius;

    juce::Path capsule;
    capsule.addEllipse (left, top, side, side);
    if (! bypassed)
        pm::drawShadowForPath (g, juce::DropShadow (theme.capsuleShadow, capsuleShadowRadius, {}), capsule);

    const float satMul = 0.35f + 0.65f * mix, briMul = 0.7f + 0.3f * mix;
    const auto dim = [=] (juce::Colour c) {
        return bypassed ? pm::greyedOut (c) : c.withMultipliedSaturation (satMul).withMultipliedBrightness (briMul);
    };

    {
        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (capsule);

        const juce::Rectangle<float> upper (left, top, side, machine::capsuleRadius);
        if (theme.rainbow)
            g.setGradientFill (pm::rainbowGradient (upper, dim));
        else
            g.setGradientFill (juce::ColourGradient (dim (theme.capsuleLight), left, top, dim (theme.capsuleDark), left, machine::centreY, false));
        g.fillRect (upper);

        g.setColour (dim (juce::Colour (0xfff4f5f8)));
        g.fillRect (juce::Rectangle<float> (left, machine::centreY, side, machine::capsuleRadius));

        g.setColour (juce::Colour (0x2e000000));
        g.fillRect (juce::Rectangle<float> (left, machine::centreY - seamHeight / 2.0f, side, seamHeight));

        // The highlight, tilted 25° anticlockwise. Its matrix is given as numbers: the float cosine
        // of degreesToRadians (-25.0f) differs from them in the last bit, which moves pixels.
        juce::Path highlight;
        highlight.addEllipse (juce::Rectangle<float> (highlightSize.x, highlightSize.y).withCentre ({}));
        const float c = 0.9063078f, s = -0.42261827f;
        g.setColour (juce::Colour (0x8cffffff));
        g.fillPath (highlight, juce::AffineTransform (c, -s, cx + highlightOffset.x, s, c, machine::centreY + highlightOffset.y));

        const float f = animation.flash();
        if (f > 0.0f)
        {
            g.setColour (pm::withOpacity (juce::Colours::white, f));
            g.fillRect (juce::Rectangle<float> (left, top, side, side));
        }
    }

    g.setColour (rimColour);
    g.drawEllipse (juce::Rectangle<float> (left, top, side, side).reduced (machine::rimInset), machine::rimWidth);

    const int tier = pm::clampedTier (processorRef.chain.tier());

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (pm::uiFont (48.0f, true), pm::tierLabel (tier), 0.0f, 0.0f);
    juce::Path label;
    glyphs.createPath (label);
    const auto bounds = label.getBounds();
    const float dx = cx - bounds.getCentreX();
    const float dy = machine::centreY - machine::labelRise - bounds.getCentreY();
    g.setColour (juce::Colour (bypassed ? 0x59000000 : 0x8c000000));
    g.fillPath (label, juce::AffineTransform::translation (dx, dy + machine::labelShadowDrop));
    g.setColour (juce::Colours::white);
    g.fillPath (label, juce::AffineTransform::translation (dx, dy));

    const float x0 = cx - machine::starPitch / 2.0f * (float) (tier + 1);
    for (int n = 0; n <= tier; ++n)
    {
        juce::Path star;
        star.addStar ({ ((float) n + 0.5f) * machine::starPitch + x0, machine::centreY + machine::starsDrop },
                      5, machine::starInnerRadius, machine::starOuterRadius, 0.0f);
        const auto colour = theme.rainbow ? juce::Colour (pm::rainbowCols[(size_t) (2 * n) % pm::rainbowCols.size()]).darker (0.15f) : theme.capsuleDark;
        g.setColour (dim (colour));
        g.fillPath (star);
    }
}

void PelmoraEditor::paintHandle (juce::Graphics& g, const pm::Theme& theme)
{
    // A layer, so that the whole handle fades as one while pulls are locked out.
    const bool locked = processorRef.chain.globalLock();
    if (locked)
        g.beginTransparencyLayer (lockedHandleOpacity);

    const auto knob = machine::knobBounds;
    g.setColour (juce::Colour (0x59000000));
    g.fillEllipse (knob.translated (0.0f, machine::knobShadowDrop));

    if (theme.rainbow)
        g.setGradientFill (pm::rainbowGradient (knob, [] (juce::Colour c) { return c; }));
    else
        g.setGradientFill (juce::ColourGradient::vertical (theme.knobLight, theme.knobDark, knob));
    g.fillEllipse (knob);

    g.setColour (rimColour);
    g.drawEllipse (knob.reduced (machine::rimInset), machine::rimWidth);

    juce::Path lever;
    lever.addRoundedRectangle (juce::Rectangle<float> (machine::leverLength, machine::leverThickness).withCentre ({}),
                               machine::leverThickness / 2.0f);
    g.setColour (juce::Colours::white);
    g.fillPath (lever, juce::AffineTransform::rotation (animation.leverAngle()).translated (machine::knobX, machine::knobY));

    if (locked)
        g.endTransparencyLayer();
}
