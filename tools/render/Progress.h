#pragma once

#include <juce_core/juce_core.h>

namespace pmrender
{

/** A one-line progress bar with the time elapsed and an estimate of the time left, on a terminal
    only; elsewhere (a pipe, a log file) it prints nothing. */
class Progress
{
public:
    explicit Progress (bool enabled);

    /** fraction is 0..1 of the whole; label goes before the bar ("3/10 files"). */
    void update (double fraction, const juce::String& label = {});

    /** Ends the bar's line, so that what follows starts on a line of its own. */
    void finish();

    /** Clears the bar's line for a message and redraws nothing until the next update(). */
    void clearLine();

    /** "m:ss" or "h:mm:ss". */
    static juce::String clock (double seconds);

private:
    bool enabled;
    bool drawn = false;
    juce::uint32 startMs;
    juce::String lastLine;
};

} // namespace pmrender
