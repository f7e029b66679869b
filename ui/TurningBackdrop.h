#pragma once

#include "ui/Theme.h"

#include <vector>

namespace pm
{

/**
    The background of a tier whose rays turn, painted at one moment into a picture of the whole
    window: the background colour, the rays over it and the centre glow over them, with every
    pixel the value that JUCE's renderer gives it when it fills the colour, then each ray, then
    draws the glow's picture. Where JUCE goes over most of the window three times, blending each
    ray's pixels and then the glow's, this works out from the rays' edge tables which ray covers
    each pixel and writes it once: from the colour a ray gives the background, blended with the
    glow, and only where rays overlap or cover a pixel in part by going through the ray's
    blends one by one, as JUCE does. The rays' edge tables are built in bands of rows: JUCE's
    table for a whole window would be built and thrown away for every ray, a large allocation
    each time, and a band gives the same rows.
*/
class TurningBackdrop
{
public:
    /** Paints the background at time t into `picture`, an RGB image of the window at `scale`
        (made if it does not fit), with the glow from `glow`, an ARGB picture of the glow alone
        over the whole window at that scale. */
    void paint (juce::Image& picture, const Theme& theme, int tier, float t, float scale, const juce::Image& glow);

private:
    std::vector<juce::uint8> cover;          // per pixel of a band: which ray covers it whole, if only one does
    std::vector<juce::PixelRGB> blended;     // per pixel of a band: its value where rays overlap or cover it in part

    juce::Image glowOf;                      // the glow picture that glowBox is of
    juce::Rectangle<int> glowBox;            // where that picture is not transparent

    void findGlow (const juce::Image& glow);
};

} // namespace pm
