#pragma once

#include "BenchSignals.h"
#include "BenchUnits.h"

namespace pmbench
{

/** Times `process` on a new stereo block of `block` samples of the moving signal each iteration,
    with denormals flushed as the processor runs its effects. */
template <typename Process>
void timeStereoBlocks (benchmark::State& state, double rate, int block, Process&& process)
{
    MovingSource source (2, rate);
    juce::AudioBuffer<float> buffer (2, block);
    juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        source.next (buffer, block);
        process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportAudioCost (state, block, rate);
}

} // namespace pmbench
