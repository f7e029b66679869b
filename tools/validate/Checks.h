#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace pmvalidate
{

/** Collects the verdict of every check and prints one line per check. */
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

/** Creates a fresh instance of the plug-in under test, prepared for nothing yet. */
using Factory = std::function<std::unique_ptr<juce::AudioPluginInstance>()>;

/** Runs every check on the plug-in that `create` instantiates. */
void runAllChecks (const Factory& create, Report& report, bool isLv2);

} // namespace pmvalidate
