#pragma once

#include <juce_core/juce_core.h>

namespace pmrender
{

/** Why a preset file that does not read as XML fails, in words its author can act on: it cannot
    be read, it is empty, it is UTF-16 or another encoding than UTF-8, or its markup is broken. */
juce::String presetProblem (const juce::File& file);

} // namespace pmrender
