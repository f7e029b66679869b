#pragma once

#include <juce_core/juce_core.h>

namespace pmvalidate
{

/** Which allocations the allocation counter blames on the hosted plug-in. */
enum class AllocationScope
{
    /** Allocations with the plug-in's processBlock on the call stack: its own processing. */
    processBlock,
    /** Allocations with any code of the plug-in's shared object on the call stack, which
        includes the JUCE format wrapper linked into it. */
    wholeObject
};

/** Finds the code of the loaded shared objects whose path contains `sharedObjectName` (the
    hosted plug-in) and of the processor's processBlock inside them, and restricts the allocation
    counter to `scope`. Call after the plug-in is loaded. Returns false, with the reason in
    `error`, when no loaded object matches or processBlock cannot be found in it. */
bool countAllocationsOf (const juce::String& sharedObjectName, AllocationScope scope, juce::String& error);

/** Switches the counter to another scope of the objects last found. */
void setAllocationScope (AllocationScope scope);

} // namespace pmvalidate
