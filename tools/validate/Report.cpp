/*
 * Prints each verdict to standard output as one tagged line naming the format, and counts only
 * failures, which validate() turns into its exit status through failures().
 */
#include "Report.h"

#include <iostream>

namespace pmvalidate
{

void Report::pass (const juce::String& check, const juce::String& detail)
{
    std::cout << "[PASS] " << format << ": " << check << (detail.isEmpty() ? "" : " (" + detail + ")") << "\n";
}

void Report::fail (const juce::String& check, const juce::String& detail)
{
    ++failed;
    std::cout << "[FAIL] " << format << ": " << check << ": " << detail << "\n";
}

void Report::note (const juce::String& check, const juce::String& detail)
{
    std::cout << "[NOTE] " << format << ": " << check << ": " << detail << "\n";
}

} // namespace pmvalidate
