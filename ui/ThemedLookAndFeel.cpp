/*
 * Maps a tier's theme onto JUCE's colour ids and draws menus and tooltips with it. A change of
 * tier enters through follow, which rewrites the ids and then notifies listeners; the drawing
 * methods read the ids back, or the stored theme where they need its border. Tooltips are measured
 * and drawn through one shared layout function, so the size reserved for a tip fits the text
 * painted in it.
 */
#include "ui/ThemedLookAndFeel.h"

namespace pm
{

namespace
{
    constexpr float tipFontHeight = 13.0f;
    constexpr float tipCornerSize = 5.0f;
    constexpr int tipMaxWidth = 400;

    // Around the tip's text, and between the tip and the pointer, as JUCE spaces its own tips.
    constexpr int tipPaddingX = 14, tipPaddingY = 6;
    constexpr int tipGapLeft = 12, tipGapRight = 24, tipGapY = 6;

    // Both getTooltipBounds and drawTooltip build their layout here; a different font or width
    // limit in one of them would make the text overflow its box or wrap differently.
    juce::TextLayout layoutTip (const juce::String& text, juce::Colour colour)
    {
        juce::AttributedString s;
        s.setJustification (juce::Justification::centred);
        s.append (text, uiFont (tipFontHeight, true), colour);
        juce::TextLayout layout;
        layout.createLayoutWithBalancedLineLengths (s, (float) tipMaxWidth);
        return layout;
    }
}

ThemedLookAndFeel::ThemedLookAndFeel()
{
    // Needed here because follow returns early for tier 0, the starting value of tierShown, and
    // would leave JUCE's own colours in place.
    applyTheme (themeFor (tierShown));
}

bool ThemedLookAndFeel::follow (int tier)
{
    if (tier == tierShown)
        return false;
    tierShown = tier;
    applyTheme (themeFor (tier));
    // Sent last, so listeners find the new colours already set. JUCE delivers it later on the
    // message thread and merges repeated calls.
    sendChangeMessage();
    return true;
}

void ThemedLookAndFeel::applyTheme (const Theme& theme)
{
    // Kept whole because the popup menu's border is painted from it rather than from a colour id.
    shown = theme;

    setColour (juce::PopupMenu::backgroundColourId, theme.panel);
    setColour (juce::PopupMenu::textColourId, theme.text);
    setColour (juce::PopupMenu::headerTextColourId, theme.textDim);
    // Highlighted rows swap roles: the accent lies behind and the dark background colour becomes
    // the text. Buttons that are on do the same below.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, theme.accent);
    setColour (juce::PopupMenu::highlightedTextColourId, theme.background);

    setColour (juce::TooltipWindow::backgroundColourId, theme.panel);
    setColour (juce::TooltipWindow::textColourId, theme.text);
    setColour (juce::TooltipWindow::outlineColourId, theme.border);

    // What the Standalone puts around the window: its bar and its audio settings.
    setColour (juce::ResizableWindow::backgroundColourId, theme.background);
    setColour (juce::Label::textColourId, theme.text);
    setColour (juce::TextButton::buttonColourId, theme.panel);
    setColour (juce::TextButton::buttonOnColourId, theme.accent);
    setColour (juce::TextButton::textColourOffId, theme.text);
    setColour (juce::TextButton::textColourOnId, theme.background);
    setColour (juce::ComboBox::backgroundColourId, theme.panel);
    setColour (juce::ComboBox::buttonColourId, theme.panel);
    setColour (juce::ComboBox::textColourId, theme.text);
    setColour (juce::ComboBox::outlineColourId, theme.border);
    setColour (juce::ComboBox::arrowColourId, theme.textDim);
    setColour (juce::ComboBox::focusedOutlineColourId, theme.accent);
    setColour (juce::ToggleButton::textColourId, theme.text);
    setColour (juce::ToggleButton::tickColourId, theme.accent);
    setColour (juce::ToggleButton::tickDisabledColourId, theme.textDim);
    setColour (juce::ListBox::backgroundColourId, theme.panel);
    setColour (juce::ListBox::textColourId, theme.text);
    setColour (juce::ListBox::outlineColourId, theme.border);
    setColour (juce::ScrollBar::thumbColourId, theme.textDim);
    setColour (juce::TextEditor::backgroundColourId, theme.panel);
    setColour (juce::TextEditor::textColourId, theme.text);
    setColour (juce::TextEditor::outlineColourId, theme.border);
    // Translucent, so the panel still shows through a selection.
    setColour (juce::TextEditor::highlightColourId, theme.accent.withAlpha (0.4f));
}

juce::Font ThemedLookAndFeel::getPopupMenuFont()
{
    return uiFont (15.0f, false);
}

juce::Font ThemedLookAndFeel::getLabelFont (juce::Label& label)
{
    // The label keeps its own height and weight; only the typeface is replaced.
    const auto font = label.getFont();
    return uiFont (font.getHeight(), font.isBold());
}

juce::Font ThemedLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // The base class still decides the height from the button's size, so only the typeface differs
    // from the stock look.
    return uiFont (LookAndFeel_V4::getTextButtonFont (button, buttonHeight).getHeight(), false);
}

juce::Font ThemedLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return uiFont (LookAndFeel_V4::getComboBoxFont (box).getHeight(), false);
}

void ThemedLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (shown.border);
    g.drawRect (0, 0, width, height);
}

void ThemedLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> bounds ((float) width, (float) height);
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, tipCornerSize);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // A one-pixel line is centred on its path, so insetting by half a pixel keeps it whole: on a
    // tip 100 wide the right edge covers 99 to 100.
    g.drawRoundedRectangle (bounds.reduced (0.5f), tipCornerSize, 1.0f);
    layoutTip (text, findColour (juce::TooltipWindow::textColourId)).draw (g, bounds);
}

juce::Rectangle<int> ThemedLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> position, juce::Rectangle<int> parentArea)
{
    // Colour does not affect the measurements, so any will do here.
    const auto layout = layoutTip (tipText, juce::Colours::black);
    // The padding is the total for both sides. The centred layout splits it, leaving about 7
    // pixels left and right and 3 above and below.
    const int w = (int) (layout.getWidth() + (float) tipPaddingX), h = (int) (layout.getHeight() + (float) tipPaddingY);

    // For a pointer at x = 500 and a tip 100 wide, the left side starts at 388 and the right side
    // at 524, before the result is pushed inside the parent.
    const auto at = [&] (bool leftOfPointer, bool abovePointer) {
        return juce::Rectangle<int> (leftOfPointer ? position.x - (w + tipGapLeft) : position.x + tipGapRight,
                                     abovePointer ? position.y - (h + tipGapY) : position.y + tipGapY, w, h)
            .constrainedWithin (parentArea);
    };
    // The tip opens towards the middle of the parent, where there is more room.
    const bool left = position.x > parentArea.getCentreX(), above = position.y > parentArea.getCentreY();

    // Tried in order of preference: the usual corner, then the other vertical side, then the other
    // horizontal side, then both. Each candidate is already constrained, so the test sees where
    // the tip would really appear. An empty area intersects nothing, so the first one is taken.
    for (const auto& candidate : { at (left, above), at (left, ! above), at (! left, above), at (! left, ! above) })
        if (! candidate.intersects (tipsKeepClear))
            return candidate;

    // Beside the pointer whichever way covers the area: below the area instead.
    return at (left, above).withY (tipsKeepClear.getBottom() + tipGapY).constrainedWithin (parentArea);
}

} // namespace pm
