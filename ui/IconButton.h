#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PelmoraProcessor;

namespace pm
{

/** A padlock centred in the area: an open-bottomed shackle over a body that is filled when
    locked and outlined when not. An empty area draws nothing visible. */
void drawLockIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool locked);

} // namespace pm

/** A rounded square button with a vector icon in the colours of the current theme. */
class IconButton : public juce::Button
{
public:
    enum class Kind { lock = 0, save = 1 };

    IconButton (Kind kind, const PelmoraProcessor& processor);
    ~IconButton() override;

    /** When set and true, the button shows its active look (accent outline, filled padlock). */
    std::function<bool()> isActive;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    Kind kind;
    const PelmoraProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
