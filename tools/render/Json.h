#pragma once

#include <juce_core/juce_core.h>

namespace pmrender
{

/** A var as JSON on one line. Numbers are written in the shortest form that reads back as the
    same double (99.99, not JUCE's 99.98999999999999), and non-finite ones as null. */
juce::String toJson (const juce::var& value);

/** A number as a report states it: rounded to `places` decimals, so that a float's noise
    (37.90000152587891) stays out of the JSON. */
double tidy (double value, int places = 4);

/** The double whose shortest form is the float's (0.533, not 0.5329999923706055). */
double asWritten (float value);

/** {"value": value, "unit": unit, "text": text}: a number with its unit and its text. */
juce::var measured (double value, const juce::String& unit, const juce::String& text);

} // namespace pmrender
