// The editor's painting: background, header, analyser ring, mix ring, capsule and handle.

#include "ui/PelmoraEditor.h"

#include "ui/BackgroundPainting.h"
#include "ui/MachineGeometry.h"
#include "ui/WindowBuffer.h"

namespace
{
    namespace machine = pm::machine;

    constexpr float pi = juce::MathConstants<float>::pi;
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    // The dark seam between the capsule's halves, and the glossy highlight on its upper left.
    constexpr float seamHeight = 4.0f;
    const juce::Point<float> highlightSize { 34.0f, 16.0f };
    const juce::Point<float> highlightOffset { -36.0f, -51.0f };   // from the capsule's centre

    // Both are white with the opacity in the top byte: 0xd9 is 217 of 255, about 85%, and 0x1a is
    // 26 of 255, about 10%.
    const juce::Colour rimColour { 0xd9ffffff };
    const juce::Colour trackColour { 0x1affffff };

    // While pulls are locked out the whole handle fades to this.
    constexpr float lockedHandleOpacity = 0.4f;

    /** Paints a small part of the window with the clip cut down to around it: JUCE's renderer
        builds a shape's edge table over the whole clip, which for a bar of the analyser in a
        repaint of the window is hundreds of rows for a few dozen. Not where the area being
        repainted ends inside the part: a table that ends there shades the part's last column a
        step differently (the window's own buffer relies on tables reaching its right edge).
        Skipped where it would not be seen. */
    template <typename Paint>
    void paintWithin (juce::Graphics& g, juce::Rectangle<int> around, Paint&& paint)
    {
        if (! g.clipRegionIntersects (around))
            return;
        // The clip belongs to the graphics state, so each path through here must leave exactly one
        // saved state for the last restoreState to take off.
        g.saveState();
        g.reduceClipRegion (around);
        // After the cut the clip's right edge can lie short of the part's only because the area
        // being repainted ends there. With a part reaching to x = 200 and a repaint ending at 150,
        // 150 < 200, so the cut is undone and the part is painted under the caller's clip.
        if (g.getClipBounds().getRight() < around.getRight())
        {
            g.restoreState();
            g.saveState();
        }
        paint();
        g.restoreState();
    }

    // The shape is measured after its transform, since a turned bar covers other pixels than an
    // upright one. The two extra pixels leave room for antialiased edges.
    void fillWithin (juce::Graphics& g, const juce::Path& shape, const juce::AffineTransform& transform, juce::Colour colour)
    {
        paintWithin (g, shape.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (2), [&] {
            g.setColour (colour);
            g.fillPath (shape, transform);
        });
    }

    void paintAnalyser (juce::Graphics& g, const pm::Theme& theme, const pm::MachineState& state)
    {
        // The bars fade with the mix but never vanish: opacity runs from 0.55 × 0.9 = 0.495 at mix
        // 0 to 0.9 at mix 1. Bypass ignores the mix and uses 0.4.
        const float opacity = state.bypassed ? 0.4f : (0.55f + 0.45f * state.mix) * 0.9f;
        constexpr int numBands = pm::SpectrumAnalyser::numBands;

        for (int i = 0; i < numBands; ++i)
        {
            const float angle = (float) i * twoPi / (float) numBands;

            // Hue i / numBands stays below 1, so the last band stops one step short of the first
            // band's hue, which the circle of hues would otherwise repeat.
            auto colour = theme.rainbow ? juce::Colour::fromHSV ((float) i / (float) numBands, 0.65f, 1.0f, 1.0f) : theme.glow;
            if (state.bypassed)
                colour = pm::greyedOut (colour);

            juce::Path bar;
            // Each bar is laid out pointing down from the origin, starting barsRadius away. The
            // extra half turn in the transform brings band 0 to the top, and later bands follow
            // clockwise. The move to the machine's centre comes last, so that the turn is about
            // that centre.
            bar.addRoundedRectangle (-machine::barWidth / 2.0f, machine::barsRadius, machine::barWidth,
                                     state.barLengths[(size_t) i], machine::barWidth / 2.0f);
            const auto transform = juce::AffineTransform::rotation (angle + pi).translated (machine::centreX, machine::centreY);
            fillWithin (g, bar, transform, pm::withOpacity (colour, opacity));
        }
    }

    void paintMixRing (juce::Graphics& g, const pm::Theme& theme, const juce::Path& track, const pm::MachineState& state)
    {
        paintWithin (g, track.getBounds().getSmallestIntegerContainer().expanded (2), [&] {
            g.setColour (trackColour);
            g.fillPath (track);

            if (state.mix > 0.001f)
            {
                juce::Path arc;
                // JUCE measures arc angles clockwise from the top, so a mix of 0.25 ends at three
                // o'clock and a mix of 1 closes the ring.
                arc.addCentredArc (machine::centreX, machine::centreY, machine::ringRadius, machine::ringRadius, 0.0f, 0.0f, twoPi * state.mix, true);
                g.setColour (state.bypassed ? pm::greyedOut (theme.accent) : theme.accent);
                g.strokePath (arc, juce::PathStrokeType (machine::ringWidth));
            }
        });
    }
}

// Gathers one snapshot of all that the window's own painting depends on. The timer compares
// snapshots to decide what to repaint, so anything new that painting reads from outside belongs in
// here too, or its changes will not reach the screen by themselves.
pm::MachineState PelmoraEditor::machineState() const
{
    pm::MachineState s;
    s.tier = processorRef.chain.tier();
    // The time is filled in only for a tier whose background moves. Otherwise the passing clock
    // alone would make each state differ from the last, and a window at rest would keep
    // repainting.
    if (pm::background::moves (pm::clampedTier (s.tier)))
        s.backgroundTime = (float) ((now() - openedMs) / 1000.0);
    s.mix = pm::asFactor (processorRef.parameters.mix);
    s.bypassed = pm::isOn (processorRef.parameters.bypass);
    s.locked = processorRef.chain.globalLock();
    s.capsuleShake = animation.capsuleShake();
    s.flash = animation.flash();
    s.leverAngle = animation.leverAngle();
    const auto& bands = analyser.bands();
    for (size_t i = 0; i < bands.size(); ++i)
        s.barLengths[i] = machine::barLength (bands[i]);
    return s;
}

void PelmoraEditor::paint (juce::Graphics& g)
{
    // The state is taken once and kept in a member, so that the capsule and handle painters called
    // below agree on shake, flash, lever angle and lock within one frame.
    painting = machineState();
    // The time is taken out of the comparison because it has moved on since the tick in nearly
    // every frame of a moving background. Any other difference sets the flag that makes the next
    // repaintChanges ask for the whole window.
    auto asked = shown;
    asked.backgroundTime = painting.backgroundTime;
    if (painting != asked)
        paintedAhead = true;

    // Kept for the next tick too: prepareFrame builds its pictures at this scale.
    displayScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto theme = pm::themeFor (painting.tier);

    {
        // The capsule paints its inside opaquely; the background under it would never show.
        juce::Graphics::ScopedSaveState unclipped (g);
        // Half the side of the square inscribed in a circle two units smaller than the capsule.
        // For a circle of radius 100 that is 70.7, which puts the square's corners exactly on the
        // circle.
        const float half = (machine::capsuleRadius - 2.0f) * (juce::MathConstants<float>::sqrt2 / 2.0f);
        const auto core = juce::Rectangle<float> (2.0f * half, 2.0f * half)
                              .withCentre ({ machine::centreX + painting.capsuleShake, machine::centreY });
        // Rounding out to whole pixels can add up to one on each side, and reduced (1) takes that
        // back, so no pixel outside the square loses its background. The square follows the shake
        // along with the capsule.
        g.excludeClipRegion (core.getSmallestIntegerContainer().reduced (1));
        paintBackground (g, theme);
    }

    // Parts outside what is being repainted are not even laid out.
    if (g.clipRegionIntersects (machine::machineArea()))
    {
        paintAnalyser (g, theme, painting);
        paintMixRing (g, theme, cache.ringTrack (displayScale), painting);
    }
    if (g.clipRegionIntersects (machine::capsuleArea (painting.capsuleShake)))
        paintCapsule (g, theme, painting.mix, painting.bypassed);
    if (g.clipRegionIntersects (machine::handleArea()))
        paintHandle (g, theme);
}

void PelmoraEditor::paintBackground (juce::Graphics& g, const pm::Theme&)
{
    const float t = (float) ((now() - openedMs) / 1000.0);
    cache.paintBackdrop (g, painting.tier, t, displayScale, pm::fallsOnWholePixels (*this, displayScale));
}

void PelmoraEditor::paintCapsule (juce::Graphics& g, const pm::Theme& theme, float mix, bool bypassed)
{
    // Colour, shake, bounds and scale are given as in prepareFrame, which also skips the shadow
    // while bypassed. Keep the two calls alike, so that what is built ahead is what the frame asks
    // for.
    if (! bypassed)
        cache.paintCapsuleShadow (g, theme.capsuleShadow, painting.capsuleShake, getLocalBounds(), displayScale,
                                  pm::fallsOnWholePixels (*this, displayScale));

    paintWithin (g, machine::capsulePath (painting.capsuleShake).getBounds().getSmallestIntegerContainer().expanded (2),
                 [&] { paintCapsuleBody (g, theme, mix, bypassed); });
}

void PelmoraEditor::paintCapsuleBody (juce::Graphics& g, const pm::Theme& theme, float mix, bool bypassed)
{
    const float cx = machine::centreX + painting.capsuleShake;
    const float left = cx - machine::capsuleRadius;
    const float top = machine::centreY - machine::capsuleRadius;
    const float side = 2.0f * machine::capsuleRadius;
    const auto capsule = machine::capsulePath (painting.capsuleShake);

    // At mix 0 colours keep 35% of their saturation and 70% of their brightness; at 0.5 it is
    // 67.5% and 85%; at 1 they are unchanged.
    const float satMul = 0.35f + 0.65f * mix, briMul = 0.7f + 0.3f * mix;
    const auto dim = [=] (juce::Colour c) {
        return bypassed ? pm::greyedOut (c) : c.withMultipliedSaturation (satMul).withMultipliedBrightness (briMul);
    };

    {
        // The halves, seam and flash are plain rectangles that get their round outline from this
        // clip. It ends with the block, so the rim, label and stars are drawn free of it and,
        // coming later, are not whitened by the flash.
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

        // Translucent black, about 18%, laid half over each side of the middle line, so it darkens
        // whatever colours the halves have.
        g.setColour (juce::Colour (0x2e000000));
        g.fillRect (juce::Rectangle<float> (left, machine::centreY - seamHeight / 2.0f, side, seamHeight));

        // The highlight, tilted 25° anticlockwise. Its matrix is given as numbers: the float cosine
        // of degreesToRadians (-25.0f) differs from them in the last bit, which moves pixels.
        juce::Path highlight;
        // Centred on the origin, so that the matrix tilts it about its own middle before moving it
        // into place.
        highlight.addEllipse (juce::Rectangle<float> (highlightSize.x, highlightSize.y).withCentre ({}));
        const float c = 0.9063078f, s = -0.42261827f;
        g.setColour (juce::Colour (0x8cffffff));
        g.fillPath (highlight, juce::AffineTransform (c, -s, cx + highlightOffset.x, s, c, machine::centreY + highlightOffset.y));

        const float f = painting.flash;
        if (f > 0.0f)
        {
            g.setColour (pm::withOpacity (juce::Colours::white, f));
            g.fillRect (juce::Rectangle<float> (left, top, side, side));
        }
    }

    g.setColour (rimColour);
    g.drawEllipse (juce::Rectangle<float> (left, top, side, side).reduced (machine::rimInset), machine::rimWidth);

    const int tier = pm::clampedTier (painting.tier);

    const auto& label = cache.label (tier);
    const auto bounds = label.getBounds();
    // The label's path may lie anywhere: the shift is measured from the centre of its bounds. With
    // that centre at x = 20 and the capsule's at 100, dx is 80.
    const float dx = cx - bounds.getCentreX();
    const float dy = machine::centreY - machine::labelRise - bounds.getCentreY();
    g.setColour (juce::Colour (bypassed ? 0x59000000 : 0x8c000000));
    g.fillPath (label, juce::AffineTransform::translation (dx, dy + machine::labelShadowDrop));
    g.setColour (juce::Colours::white);
    g.fillPath (label, juce::AffineTransform::translation (dx, dy));

    // A tier shows tier + 1 stars, centred as a row. For tier 2, x0 is cx less 1.5 pitches, which
    // puts the three stars at cx - pitch, cx and cx + pitch.
    const float x0 = cx - machine::starPitch / 2.0f * (float) (tier + 1);
    for (int n = 0; n <= tier; ++n)
    {
        juce::Path star;
        star.addStar ({ ((float) n + 0.5f) * machine::starPitch + x0, machine::centreY + machine::starsDrop },
                      5, machine::starInnerRadius, machine::starOuterRadius, 0.0f);
        // The rainbow takes every second colour of its table, and the remainder keeps the index
        // inside it.
        const auto colour = theme.rainbow ? juce::Colour (pm::rainbowCols[(size_t) (2 * n) % pm::rainbowCols.size()]).darker (0.15f) : theme.capsuleDark;
        g.setColour (dim (colour));
        g.fillPath (star);
    }
}

void PelmoraEditor::paintHandle (juce::Graphics& g, const pm::Theme& theme)
{
    // A layer, so that the whole handle fades as one while pulls are locked out.
    const bool locked = painting.locked;
    if (locked)
        g.beginTransparencyLayer (lockedHandleOpacity);

    const auto knob = machine::knobBounds;
    g.setColour (juce::Colour (0x59000000));
    g.fillEllipse (knob.translated (0.0f, machine::knobShadowDrop));

    // The colours pass through unchanged here: unlike the capsule, the handle does not dim with
    // the mix or grey with bypass.
    if (theme.rainbow)
        g.setGradientFill (pm::rainbowGradient (knob, [] (juce::Colour c) { return c; }));
    else
        g.setGradientFill (juce::ColourGradient::vertical (theme.knobLight, theme.knobDark, knob));
    g.fillEllipse (knob);

    g.setColour (rimColour);
    g.drawEllipse (knob.reduced (machine::rimInset), machine::rimWidth);

    // Built around the origin, so it turns about its own middle and is then moved to the knob. A
    // corner radius of half the thickness rounds its ends fully.
    juce::Path lever;
    lever.addRoundedRectangle (juce::Rectangle<float> (machine::leverLength, machine::leverThickness).withCentre ({}),
                               machine::leverThickness / 2.0f);
    g.setColour (juce::Colours::white);
    g.fillPath (lever, juce::AffineTransform::rotation (painting.leverAngle).translated (machine::knobX, machine::knobY));

    // Tests the same local flag as the beginning, so that the layer is closed exactly when one was
    // opened.
    if (locked)
        g.endTransparencyLayer();
}
