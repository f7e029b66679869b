#pragma once

#include <benchmark/benchmark.h>

#include <string>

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

/** Reports a run that does one step of a screen refresh per iteration (a painted frame, a timer
    tick) as milliseconds per step and percent of one core at `perSecond` steps a second. */
inline void reportRefreshCost (benchmark::State& state, double perSecond)
{
    using benchmark::Counter;
    state.counters["ms/frame"] = Counter (1e-3, Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["%core@" + std::to_string ((int) perSecond)] = Counter (1.0 / (100.0 * perSecond), Counter::kIsIterationInvariantRate | Counter::kInvert);
}

} // namespace pmbench
