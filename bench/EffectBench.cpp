// The cost of every catalogue type's effect alone, at 48 kHz stereo in 512-sample blocks of a long
// signal that does not repeat (a block replayed over and over teaches the branch predictor its
// pattern, and a hard clipper then looks three times cheaper than it is).
#include "BenchUnits.h"

#include "engine/Slot.h"

#include "BenchSignals.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

void effectCost (benchmark::State& state)
{
    const int type = (int) state.range (0);
    const float setting = (float) state.range (1) / 100.0f;
    auto fx = pm::createEffect (type);
    fx->prepare (rate, block, 2);
    fx->reset();
    const float p[3] = { setting, setting, setting };
    fx->setParams (p);

    pmbench::MovingSource source (2, rate);
    juce::AudioBuffer<float> buffer (2, block);
    juce::ScopedNoDenormals noDenormals;   // as the processor runs its effects
    for (auto _ : state)
    {
        source.next (buffer, block);
        fx->setTempo (120.0);
        fx->process (buffer.getArrayOfWritePointers(), 2, block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.SetLabel (pm::info (type).name);
    pmbench::reportAudioCost (state, block, rate);
}

void effectArgs (benchmark::internal::Benchmark* b)
{
    for (int type = 1; type <= pm::numFxTypes; ++type)
        for (int setting : { 10, 50, 90 })
            b->Args ({ type, setting });
}
}

BENCHMARK (effectCost)->Apply (effectArgs)->ArgNames ({ "type", "p%" });
