#pragma once

#include "Check.h"

namespace pmvalidate
{

juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out);

/** Releases and prepares `p`, as a host does when it changes the setup. */
void prepare (juce::AudioPluginInstance& p, double rate, int block);

/** Seeded white noise at half scale. */
juce::AudioBuffer<float> noise (int channels, int length, juce::int64 seed);

/** Processes `audio` in place in blocks whose sizes come from `nextSize`, counting the heap
    allocations of this thread while the plug-in runs. */
Tally render (juce::AudioPluginInstance& p, juce::AudioBuffer<float>& audio, const std::function<int()>& nextSize);

/** True when every sample is finite and no louder than 1; otherwise says where. */
bool bounded (const juce::AudioBuffer<float>& b, juce::String& where);

float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

/** True when `render` gives `reference` again on each of several passes. */
bool repeatsItself (const juce::AudioBuffer<float>& reference, const std::function<juce::AudioBuffer<float>()>& render);

/** A copy of `source` made through its saved state, as a host reopening a project makes it. */
std::unique_ptr<juce::AudioPluginInstance> restoredCopy (const Factory& create, juce::AudioPluginInstance& source, juce::MemoryBlock& saved);

} // namespace pmvalidate
