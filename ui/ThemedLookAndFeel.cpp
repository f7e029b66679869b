#include "ui/ThemedLookAndFeel.h"

namespace pm
{

ThemedLookAndFeel::ThemedLookAndFeel()
{
    applyTheme (themeFor (tierShown));
}

bool ThemedLookAndFeel::follow (int tier)
{
    if (tier == tierShown)
        return false;
    tierShown = tier;
    applyTheme (themeFor (tier));
    return true;
}

void ThemedLookAndFeel::applyTheme (const Theme& theme)
{
    setColour (juce::PopupMenu::backgroundColourId, theme.panel);
    setColour (juce::PopupMenu::textColourId, theme.text);
    setColour (juce::PopupMenu::headerTextColourId, theme.textDim);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, theme.accent);
    setColour (juce::PopupMenu::highlightedTextColourId, theme.background);
    menuOutline = theme.border;

    setColour (juce::TooltipWindow::backgroundColourId, theme.panel);
    setColour (juce::TooltipWindow::textColourId, theme.text);
    setColour (juce::TooltipWindow::outlineColourId, theme.border);
}

juce::Font ThemedLookAndFeel::getPopupMenuFont()
{
    return uiFont (15.0f, false);
}

void ThemedLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (menuOutline);
    g.drawRect (0, 0, width, height);
}

} // namespace pm
