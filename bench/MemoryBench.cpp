// Resident memory per plug-in instance at the common sample rates: what a session with many
// instances costs. Measured as the growth of the process's resident set while a batch of
// processors is created, prepared and run for a while, divided by the batch size.
#include "BenchSignals.h"

#include "engine/PelmoraProcessor.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <malloc.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int instances = 8;
constexpr int block = 512;

/** The process's resident set in bytes (Linux). */
double residentBytes()
{
    long pages = 0, resident = 0;
    std::ifstream ("/proc/self/statm") >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE);
}

void memoryPerInstance (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    // The first processor also sets up what every later one shares (JUCE's singletons, the
    // allocator's arenas); that is not per-instance memory.
    { PelmoraProcessor warmUp (1); warmUp.prepareToPlay (rate, block); }

    for (auto _ : state)
    {
        pmbench::MovingSource source (2, rate, 1.0);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;

        // Memory freed by the batch before stays resident in the allocator's pools until it is
        // handed back, and would hide the next batch's growth.
        malloc_trim (0);
        const double before = residentBytes();
        std::vector<std::unique_ptr<PelmoraProcessor>> batch;
        for (int n = 0; n < instances; ++n)
        {
            auto& p = *batch.emplace_back (std::make_unique<PelmoraProcessor> (1000 + n));
            p.prepareToPlay (rate, block);
            // A few seconds of audio, so that whatever a running chain touches is counted too.
            for (int i = 0; i < (int) (3.0 * rate) / block; ++i)
            {
                source.next (buffer, block);
                p.processBlock (buffer, midi);
            }
        }
        state.counters["MB/instance"] = (residentBytes() - before) / instances / 1e6;
    }
}
}

BENCHMARK (memoryPerInstance)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->ArgName ("Hz")->Iterations (1)->Unit (benchmark::kMillisecond);
