#pragma once

#include "Report.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace pmvalidate
{

/** Creates a fresh instance of the plug-in under test, prepared for nothing yet. */
using Factory = std::function<std::unique_ptr<juce::AudioPluginInstance>()>;

/** What JUCE 7.0.5's format wrapper inside the plug-in does, where that decides a check. */
struct WrapperFacts
{
    /** Why the check of blocks longer than prepared cannot run; nullptr when it can. */
    const char* oversizedBlocks;
    /** Why a mono layout is only noted; nullptr when it is checked. */
    const char* monoLayout;
    /** Why the host's bypass is a switch of the host's own and not the plug-in's "Bypass";
        nullptr when the two must be one. */
    const char* hostBypass;
    /** Blocks the plug-in runs before its host can know the values of a state it loaded: a VST3
        host reads them from the plug-in's controller, an LV2 host only from the events of a run. */
    int blocksUntilHostKnowsState;
    /** Why parameter changes a host makes right before a state load are not checked; nullptr
        when they are. */
    const char* changesBeforeLoad;
};

/** Heap allocations counted on the processing thread, and the blocks they were counted in. */
struct Tally
{
    std::size_t allocations = 0;
    int blocks = 0;
    Tally& operator+= (const Tally& other) { allocations += other.allocations; blocks += other.blocks; return *this; }
    juce::String describe() const { return juce::String ((int) allocations) + " allocations in " + juce::String (blocks) + " blocks"; }
};

/** What the checks of one format share, in the order the list runs them. */
class Session
{
public:
    Session (const Factory& f, Report& r, const WrapperFacts& w) : create (f), report (r), facts (w) {}

    /** The instance that the processing checks take in turn, created when the first asks for it
        (after the layout probe, as a host settles on a layout before it plays); nullptr, reported
        once, when it cannot be created. */
    juce::AudioPluginInstance* shared();

    /** The parameters the plug-in declares: all that the host lists, except a bypass switch of
        the host's own (LV2's enabled port), which is not part of the plug-in's state. */
    juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& p) const;

    const Factory& create;
    Report& report;
    const WrapperFacts& facts;
    /** Allocations of the whole plug-in call, wrapper included, counted in every run of the
        checks so far. */
    Tally allocations;

private:
    std::unique_ptr<juce::AudioPluginInstance> sharedInstance;
    bool sharedTried = false;
};

/** Where a check stands in the list's own order: the layout probe comes before the shared
    instance is made (as a host settles on a layout before it plays), and the allocation tally
    sums the processing runs of the checks before it. A shuffled order (--shuffle) must pass too. */
enum class Phase { describe, layout, process, tally, restore, window };

/** One check: a name for the usage text and the report, its phase, and what it runs. Defining
    one (as a namespace-scope object in the check's own source) adds it to the list. */
struct Check
{
    Check (const char* name, Phase phase, void (*run) (Session&));

    const char* name;
    Phase phase;
    void (*run) (Session&);
};

} // namespace pmvalidate
