#pragma once

#include "ui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace pm
{

/**
    The look of what JUCE draws around the window: the preset menu, the tooltips, and the
    Standalone's bar and audio settings, in the colours of a tier's theme instead of JUCE's grey
    and in Inter. Everything else keeps LookAndFeel_V4's look, so the window's own painting and
    its sliders are not touched. Tells its listeners when the theme changes.
*/
class ThemedLookAndFeel final : public juce::LookAndFeel_V4, public juce::ChangeBroadcaster
{
public:
    ThemedLookAndFeel();

    /** Takes on the theme of the tier; returns whether the colours changed, which they do only
        when the tier does. */
    bool follow (int tier);

    const Theme& theme() const noexcept { return shown; }

    /** An area that tips keep clear of, in the coordinates of the component the tips show in. */
    void keepTipsClearOf (juce::Rectangle<int> area) { tipsKeepClear = area; }

    juce::Font getPopupMenuFont() override;
    juce::Font getLabelFont (juce::Label& label) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;

    /** The panel with the theme's border, without JUCE's stripes. */
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;

    /** A rounded panel with the text in Inter; its corners show what is behind the tip. */
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

    /** Beside the pointer as JUCE places tips, but moved to the other side of the pointer, or
        off the area to keep clear, where it would cover that area. */
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> position, juce::Rectangle<int> parentArea) override;

private:
    int tierShown = 0;
    Theme shown;
    juce::Rectangle<int> tipsKeepClear;

    void applyTheme (const Theme& theme);
};

} // namespace pm
