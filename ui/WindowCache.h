#pragma once

#include "ui/PathShadow.h"
#include "ui/Theme.h"
#include "ui/TurningBackdrop.h"

#include <array>

namespace pm
{

/**
    What the editor's frames are painted from instead of painting it again: pictures at the
    display's scale, copied pixel for pixel, and shapes worked out once. Each picture is painted
    by the same code as a frame without it, into an image that covers the whole window at the
    same scale, so copying it gives the pixels that painting would. Built on the message thread,
    ahead of the frames that need it where the editor can (on a new tier or shadow shape), else
    by the first frame that needs it (a new scale, which only shows when painting).
*/
class WindowCache
{
public:
    /** Builds, unless it is there already, what frames at this scale copy while the last pull's
        tier is `pull`: in the tiers whose background stands still the whole background with the
        header as one opaque picture, in the others the centre glow alone. The theme is the one
        pm::themeFor gives for `pull`, the shapes those of `pull` limited to 0..3. */
    void prepare (int pull, float scale);

    /** Paints the background and the header: in the still tiers the whole picture copied, in
        the turning ones the background of the moment worked out in one pass and copied, then
        the sparkles and the header. `onWholePixels` says whether the window's pixels line up
        with the display's (pictures are then copied); if not, everything is painted. */
    void paintBackdrop (juce::Graphics& g, int pull, float t, float scale, bool onWholePixels);

    /** The capsule's drop shadow in its colour. Its blur is made once per shape for a window
        of this size, and on whole pixels it is copied from a picture of the shadow alone, made
        once per shape, colour and scale: drawn through the blur as a clip, JUCE's scaled images
        come out a step different at the edges of the area being repainted. */
    void paintCapsuleShadow (juce::Graphics& g, juce::Colour colour, float shake, juce::Rectangle<int> window, float scale, bool onWholePixels);

    /** Makes the capsule's shadow for a shake ahead of the frame that paints it. */
    void prepareCapsuleShadow (juce::Colour colour, float shake, juce::Rectangle<int> window, float scale);

    /** The mix ring's track as the outline that stroking it at this scale fills. */
    const juce::Path& ringTrack (float scale);

    /** The tier's rarity label as one outline, at the origin. */
    const juce::Path& label (int tier);

private:
    struct
    {
        int pull = -1000;           // none made yet
        float scale = 0.0f;
        juce::Image image;
    } backdrop;

    TurningBackdrop turning;
    juce::Image turningFrame;       // the turning tiers' background at the last frame's moment

    struct
    {
        float shake = 0.0f;
        juce::Rectangle<int> window;
        ShadowMask mask;
        bool made = false;
    } shadowBlur;

    struct
    {
        juce::Colour colour;
        float shake = 0.0f, scale = 0.0f;
        juce::Rectangle<int> window;
        juce::Image picture;
        juce::Point<int> at;   // in display pixels
    } shadowPicture;

    struct { float scale = 0.0f; juce::Path outline; } track;
    std::array<juce::Path, 4> labels;
    std::array<bool, 4> labelsMade {};

    const ShadowMask& capsuleShadowBlur (float shake, juce::Rectangle<int> window);
};

} // namespace pm
