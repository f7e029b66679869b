/*
 * Draws a progress bar on standard error by returning to the start of the line and writing over
 * it. update() remembers the last line, and clearLine() and finish() touch the terminal only after
 * something was drawn. Clearing also forgets that line, so the next update() draws again even when
 * its text is the same.
 */
#include "Progress.h"

#include <iostream>
#include <unistd.h>

namespace pmrender
{

namespace
{
    constexpr int barWidth = 30;
    constexpr double secondsBeforeEstimate = 0.5;   // the first moments say little about the rest
}

Progress::Progress (bool e) : enabled (e && isatty (STDERR_FILENO)), startMs (juce::Time::getMillisecondCounter()) {}

juce::String Progress::clock (double seconds)
{
    // Rounding comes before the split into units, so 59.6 shows as 1:00 and 3725 as 1:02:05.
    const auto s = (juce::int64) std::llround (juce::jmax (0.0, seconds));
    const auto two = [] (juce::int64 n) { return juce::String (n).paddedLeft ('0', 2); };
    return s >= 3600 ? juce::String (s / 3600) + ":" + two (s / 60 % 60) + ":" + two (s % 60)
                     : juce::String (s / 60) + ":" + two (s % 60);
}

void Progress::update (double fraction, const juce::String& label)
{
    if (! enabled)
        return;
    fraction = juce::jlimit (0.0, 1.0, fraction);
    // Unsigned subtraction stays right when the 32-bit counter wraps round.
    const double elapsed = (juce::Time::getMillisecondCounter() - startMs) * 0.001;
    const int filled = (int) (fraction * barWidth);

    juce::String line;
    if (label.isNotEmpty())
        line << label << " ";
    line << "[" << juce::String::repeatedString ("#", filled) << juce::String::repeatedString (" ", barWidth - filled) << "] "
         << juce::String ((int) (fraction * 100.0)).paddedLeft (' ', 3) << "%  elapsed " << clock (elapsed);
    // The rest is taken to go at the pace so far: 10 s at 0.25 gives 10 * 0.75 / 0.25, so 30 s
    // left.
    if (fraction > 0.0 && elapsed >= secondsBeforeEstimate)
        line << "  left " << clock (elapsed * (1.0 - fraction) / fraction);

    if (line == lastLine)
        return;
    lastLine = line;
    std::cerr << "\r" << line.toStdString() << "\033[K" << std::flush;
    drawn = true;
}

void Progress::clearLine()
{
    if (enabled && drawn)
        std::cerr << "\r\033[K" << std::flush;
    lastLine.clear();
}

void Progress::finish()
{
    if (enabled && drawn)
        std::cerr << "\n";
    drawn = false;
}

} // namespace pmrender
