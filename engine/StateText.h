#pragma once

#include <juce_core/juce_core.h>

namespace pm
{

/** Reads a text's leading decimal integer the way JUCE's var does (leading white space, an
    optional '-', then digits; anything else reads as 0), but saturates at the limits of int
    instead of wrapping, so no text can produce an out-of-range or undefined value. */
int leadingInt (const juce::String& text) noexcept;

/** Reads a text's leading number the way JUCE's var does (leading white space, an optional sign,
    digits with a decimal point and exponent, "inf" and "nan"; anything else reads as 0), but
    without JUCE's int exponent arithmetic, which overflows on exponents such as "1e9999999999":
    too large gives infinity, too small zero. Independent of the C locale. */
double leadingDouble (const juce::String& text) noexcept;

/** var's boolean rule on a text: a non-zero leading integer, or "true" / "yes" in any case. */
bool textToBool (const juce::String& text) noexcept;

/** True when the bytes are well-formed UTF-8 as the standard defines it: no overlong forms (such
    as C0 80 for a zero), no surrogates, nothing beyond U+10FFFF. JUCE's own check lets overlong
    forms through, which its strings then measure and copy inconsistently. */
bool isStrictUtf8 (const char* text, size_t numBytes) noexcept;

} // namespace pm
