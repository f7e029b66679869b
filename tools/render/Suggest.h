#pragma once

#include <juce_core/juce_core.h>

namespace pmrender
{

/** The candidate nearest to a mistyped word, in any letter case, when it is near enough to be
    what was meant (a few letters off, fewer for short words); otherwise an empty string. */
juce::String nearest (const juce::String& word, const juce::StringArray& candidates);

/** " (did you mean 'X'?)" for the nearest candidate, or an empty string. */
juce::String didYouMean (const juce::String& word, const juce::StringArray& candidates);

} // namespace pmrender
