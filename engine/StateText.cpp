#include "engine/StateText.h"

#include <algorithm>
#include <limits>

namespace pm
{

int leadingInt (const juce::String& text) noexcept
{
    auto s = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *s == '-';
    if (negative)
        ++s;

    // Accumulate as a negative number: its range reaches INT_MIN.
    constexpr int lowest = std::numeric_limits<int>::min();
    int v = 0;
    for (auto c = *s; c >= '0' && c <= '9'; c = *++s)
    {
        const int digit = (int) (c - '0');
        if (v < (lowest + digit) / 10)
        {
            v = lowest;
            break;
        }
        v = v * 10 - digit;
    }

    if (negative)
        return v;
    return v == lowest ? std::numeric_limits<int>::max() : -v;
}

bool textToBool (const juce::String& text) noexcept
{
    const auto trimmed = text.trim();
    return leadingInt (text) != 0 || trimmed.equalsIgnoreCase ("true") || trimmed.equalsIgnoreCase ("yes");
}

std::unique_ptr<juce::XmlElement> parseXmlBytes (const void* data, size_t size)
{
    auto* text = static_cast<const char*> (data);
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (text))
    {
        text += 3;
        size -= 3;
    }

    // Text ends at the first zero byte, as a C string would.
    const auto length = (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max() - 1);
    const auto end = std::find (text, text + length, '\0');
    const auto bytes = (int) (end - text);
    if (bytes == 0 || ! juce::CharPointer_UTF8::isValidString (text, bytes))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text, bytes));
}

} // namespace pm
