#include "engine/StateText.h"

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

} // namespace pm
