#pragma once

#include <juce_core/juce_core.h>

namespace pmvalidate
{

/** Collects the verdict of every check and prints one line per verdict. */
class Report
{
public:
    explicit Report (juce::String formatName) : format (std::move (formatName)) {}

    void pass (const juce::String& check, const juce::String& detail = {});
    void fail (const juce::String& check, const juce::String& detail);
    void note (const juce::String& check, const juce::String& detail);
    void expect (bool ok, const juce::String& check, const juce::String& detail) { ok ? pass (check, detail) : fail (check, detail); }

    int failures() const noexcept { return failed; }

private:
    juce::String format;
    int failed = 0;
};

} // namespace pmvalidate
