#pragma once

#include "ui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace pm
{

/**
    The look of what JUCE draws around the window, the preset menu and the tooltips: the colours
    of a tier's theme instead of JUCE's grey, and Inter in the menu. Everything else keeps
    LookAndFeel_V4's look, so the window's own painting and its sliders are not touched.
*/
class ThemedLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    ThemedLookAndFeel();

    /** Takes on the theme of the tier; returns whether the colours changed, which they do only
        when the tier does. */
    bool follow (int tier);

    juce::Font getPopupMenuFont() override;

    /** The panel with the theme's border, without JUCE's stripes. */
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;

private:
    int tierShown = 0;
    juce::Colour menuOutline;

    void applyTheme (const Theme& theme);
};

} // namespace pm
