#pragma once

#include <juce_core/juce_core.h>

namespace pmvalidate
{

/** Restricts the allocation counter to allocations made with code of the named shared object
    (the hosted plug-in) on the call stack, so the host's own allocations are not blamed on it.
    Call after the plug-in is loaded; returns false when no loaded object matches. */
bool countOnlyAllocationsFrom (const juce::String& sharedObjectName);

} // namespace pmvalidate
