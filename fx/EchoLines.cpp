#include "fx/EchoLines.h"

#include "dsp/SafeNumbers.h"

#include <juce_core/juce_core.h>

#include <limits>

namespace pm
{

namespace
{
    /** The lines' length: far above the longest time plus the wow. */
    constexpr double lineSeconds = 2.0;
    constexpr int lineHeadroom = 8;

    constexpr float maxFeedback = 0.99f;
}

void EchoLines::prepare (double sampleRate)
{
    const auto length = (size_t) clampToInt (lineSeconds * sampleRate, 0, std::numeric_limits<int>::max() - lineHeadroom) + lineHeadroom;
    for (auto& line : lines)
        line.setLength (length);
}

void EchoLines::clear() noexcept
{
    for (auto& line : lines)
        line.clear();
}

float EchoLines::limitFeedback (float gain) noexcept
{
    return juce::jlimit (-maxFeedback, maxFeedback, gain);
}

} // namespace pm
