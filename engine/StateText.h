#pragma once

#include <juce_core/juce_core.h>

namespace pm
{

/** Reads a text's leading decimal integer the way JUCE's var does (leading white space, an
    optional '-', then digits; anything else reads as 0), but saturates at the limits of int
    instead of wrapping, so no text can produce an out-of-range or undefined value. */
int leadingInt (const juce::String& text) noexcept;

/** var's boolean rule on a text: a non-zero leading integer, or "true" / "yes" in any case. */
bool textToBool (const juce::String& text) noexcept;

} // namespace pm
