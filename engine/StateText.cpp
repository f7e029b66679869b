#include "engine/StateText.h"

#include <algorithm>
#include <charconv>
#include <cstring>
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

double leadingDouble (const juce::String& text) noexcept
{
    const char* begin = text.toRawUTF8();
    const char* end = begin + std::strlen (begin);
    while (begin != end && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) (unsigned char) *begin))
        ++begin;
    // One sign only, as JUCE reads numbers: "+-5" is no number.
    if (begin != end && *begin == '+')
    {
        ++begin;
        if (begin != end && *begin == '-')
            return 0.0;
    }

    double value = 0.0;
    const auto [stop, error] = std::from_chars (begin, end, value, std::chars_format::general);
    if (error == std::errc::invalid_argument)
        return 0.0;
    if (error != std::errc::result_out_of_range)
        return value;

    // Out of range: its exponent's sign says whether it overflowed or underflowed.
    const bool negative = *begin == '-';
    const auto* e = std::find_if (begin, stop, [] (char c) { return c == 'e' || c == 'E'; });
    const bool tiny = e != stop && e + 1 != stop && e[1] == '-';
    const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    return negative ? -magnitude : magnitude;
}

bool textToBool (const juce::String& text) noexcept
{
    const auto trimmed = text.trim();
    return leadingInt (text) != 0 || trimmed.equalsIgnoreCase ("true") || trimmed.equalsIgnoreCase ("yes");
}

bool isStrictUtf8 (const char* text, size_t numBytes) noexcept
{
    const auto* s = reinterpret_cast<const unsigned char*> (text);
    for (size_t i = 0; i < numBytes;)
    {
        const unsigned c = s[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }

        // The number of continuation bytes and the allowed range of the first of them.
        size_t extra = 0;
        unsigned low = 0x80, high = 0xbf;
        if (c >= 0xc2 && c <= 0xdf)      extra = 1;
        else if (c == 0xe0)              { extra = 2; low = 0xa0; }    // no overlong forms
        else if (c == 0xed)              { extra = 2; high = 0x9f; }   // no surrogates
        else if (c >= 0xe1 && c <= 0xef) extra = 2;
        else if (c == 0xf0)              { extra = 3; low = 0x90; }    // no overlong forms
        else if (c >= 0xf1 && c <= 0xf3) extra = 3;
        else if (c == 0xf4)              { extra = 3; high = 0x8f; }   // nothing above U+10FFFF
        else return false;               // C0, C1, F5..FF and stray continuation bytes

        if (i + extra >= numBytes || s[i + 1] < low || s[i + 1] > high)
            return false;
        for (size_t k = 2; k <= extra; ++k)
            if (s[i + k] < 0x80 || s[i + k] > 0xbf)
                return false;
        i += extra + 1;
    }
    return true;
}

} // namespace pm
