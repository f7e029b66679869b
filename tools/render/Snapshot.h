#pragma once

#include "engine/PelmoraProcessor.h"

namespace pmrender
{

/** Paints the editor of the processor, as it stands, into a PNG without opening a window. The
    analyser takes one update from whatever the processor has fed it; the background's motion
    is frozen at the moment the editor opens. */
bool writeEditorSnapshot (PelmoraProcessor& processor, const juce::File& png, juce::String& error);

} // namespace pmrender
