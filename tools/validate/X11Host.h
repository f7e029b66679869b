#pragma once

#include <juce_core/juce_core.h>

namespace pmvalidate
{

/** Sets Xlib up as a desktop host does before anything else touches it: thread support (the
    hosted plug-in's JUCE runs its own message thread with its own X connection) and an error
    handler that records errors instead of Xlib's default one, which ends the process. JUCE
    does both only inside a JUCEApplication, which this console host is not. Does nothing when
    libX11 cannot be loaded. */
void prepareXlibForHosting();

/** The X errors recorded since the last call, described; empty when there were none. */
juce::String takeXErrors();

} // namespace pmvalidate
