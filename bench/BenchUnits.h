#pragma once

#include <benchmark/benchmark.h>

namespace pmbench
{

/** Reports a run that processes `frames` frames of audio at `sampleRate` per iteration as
    nanoseconds per frame, multiples of real time and percent of one core. */
inline void reportAudioCost (benchmark::State& state, double frames, double sampleRate)
{
    using benchmark::Counter;
    const double seconds = frames / sampleRate;
    state.counters["ns/frame"] = Counter (frames * 1e-9, Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["xRT"] = Counter (seconds, Counter::kIsIterationInvariantRate);
    state.counters["%core"] = Counter (seconds / 100.0, Counter::kIsIterationInvariantRate | Counter::kInvert);
}

} // namespace pmbench
