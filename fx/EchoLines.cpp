/*
 * Sizes, places and silences the two echo lines; prepare() has to come before clear(), which puts
 * the lines into that memory.
 */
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

    std::size_t lineLength (double sampleRate) noexcept
    {
        // At 44100 Hz this gives 88200 + 8 = 88208; the lowered top keeps the sum within int.
        return (size_t) clampToInt (lineSeconds * sampleRate, 0, std::numeric_limits<int>::max() - lineHeadroom) + lineHeadroom;
    }
}

std::size_t EchoLines::floatsFor (double sampleRate) noexcept
{
    return LineMemory::floatsFor (numLines, lineLength (sampleRate));
}

void EchoLines::prepare (double sampleRate)
{
    memory.prepare (numLines, lineLength (sampleRate));
}

void EchoLines::clear() noexcept
{
    placeSilent (lines, memory);
}

float EchoLines::limitFeedback (float gain) noexcept
{
    // Both signs are held, so a gain of -1.2 becomes -0.99.
    return juce::jlimit (-maxFeedback, maxFeedback, gain);
}

} // namespace pm
