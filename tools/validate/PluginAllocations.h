#pragma once

#include <juce_core/juce_core.h>

namespace pmvalidate
{

/** Finds the code of the loaded shared objects whose path contains `sharedObjectName` (the
    hosted plug-in) and restricts the allocation counter to allocations with that code on the
    call stack: the plug-in's processing together with the JUCE format wrapper linked into it,
    not the host's side of the call. Call after the plug-in is loaded. Returns false, with the
    reason in `error`, when no loaded object matches. */
bool countAllocationsOf (const juce::String& sharedObjectName, juce::String& error);

} // namespace pmvalidate
