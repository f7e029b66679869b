// Memory per plug-in instance at the common sample rates: what a session with many instances
// costs, and what makes it up.
//   memoryPerInstance  the growth of the process's resident set while a batch of processors is
//                      created, prepared and run for a while, divided by the batch size;
//   memoryPerEffect    the same for one effect object of each type (what each slot holds of it),
//                      with the bytes it asked the allocator for and the pages it first touched
//                      only while running, on the audio thread;
//   memorySlot         one slot (every type's object, its own buffers) and the floor: what an
//                      instance would need if each slot kept only the two effects' buffers that
//                      can be in use at once (the active one and the one fading out).
#include "BenchSignals.h"

#include "engine/PelmoraProcessor.h"
#include "engine/Slot.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int instances = 8;
constexpr int block = 512;
constexpr double runSeconds = 3.0;
constexpr double bytesPerMB = 1e6;

/** The process's resident set in bytes (Linux). */
double residentBytes()
{
    long pages = 0, resident = 0;
    std::ifstream ("/proc/self/statm") >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE);
}

/** The bytes the allocator has handed out and not had back (glibc), to the byte, touched or not. */
double heapBytes()
{
    const auto info = mallinfo2();
    return (double) (info.uordblks + info.hblkhd);
}

/** Memory freed by a batch before stays resident in the allocator's pools until it is handed
    back, and would hide the next batch's growth. */
void handBackFreedMemory() { malloc_trim (0); }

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

        handBackFreedMemory();
        const double before = residentBytes();
        std::vector<std::unique_ptr<PelmoraProcessor>> batch;
        for (int n = 0; n < instances; ++n)
        {
            auto& p = *batch.emplace_back (std::make_unique<PelmoraProcessor> (1000 + n));
            p.prepareToPlay (rate, block);
            // A few seconds of audio, so that whatever a running chain touches is counted too.
            for (int i = 0; i < (int) (runSeconds * rate) / block; ++i)
            {
                source.next (buffer, block);
                p.processBlock (buffer, midi);
            }
        }
        state.counters["MB/instance"] = (residentBytes() - before) / instances / bytesPerMB;
    }
}

void memoryPerEffect (benchmark::State& state)
{
    const int type = (int) state.range (0);
    const double rate = (double) state.range (1);
    const float settings[3] = { 0.5f, 0.5f, 0.5f };

    for (auto _ : state)
    {
        pmbench::MovingSource source (2, rate, 1.0);
        juce::AudioBuffer<float> buffer (2, block);

        handBackFreedMemory();
        const double heapBefore = heapBytes(), residentBefore = residentBytes();
        std::vector<std::unique_ptr<pm::Fx>> batch;
        for (int n = 0; n < instances; ++n)
        {
            auto& fx = *batch.emplace_back (pm::createEffect (type, n));
            fx.prepare (rate, block, 2);
            fx.reset();
            fx.setParams (settings);
        }
        const double residentPrepared = residentBytes();
        for (auto& fx : batch)
            for (int i = 0; i < (int) (runSeconds * rate) / block; ++i)
            {
                source.next (buffer, block);
                fx->setTempo (pm::defaultBpm);
                fx->process (buffer.getArrayOfWritePointers(), 2, block);
            }

        state.counters["MB"] = (heapBytes() - heapBefore) / instances / bytesPerMB;
        state.counters["residentMB"] = (residentBytes() - residentBefore) / instances / bytesPerMB;
        state.counters["touchedRunningMB"] = (residentBytes() - residentPrepared) / instances / bytesPerMB;
    }
}

/** The heap bytes that making and preparing one object holds while it lives. */
double heapOf (const std::function<std::shared_ptr<void>()>& make)
{
    const double before = heapBytes();
    const auto object = make();
    return heapBytes() - before;
}

void memorySlot (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    { PelmoraProcessor warmUp (1); warmUp.prepareToPlay (rate, block); }

    for (auto _ : state)
    {
        const double instance = heapOf ([rate] {
            auto p = std::make_shared<PelmoraProcessor> (1);
            p->prepareToPlay (rate, block);
            return std::shared_ptr<void> (p);
        });
        const double slot = heapOf ([rate] {
            auto s = std::make_shared<pm::Slot>();
            s->prepare (rate, block, 2);
            return std::shared_ptr<void> (s);
        });
        std::vector<double> types;
        for (int t = 1; t <= pm::numFxTypes; ++t)
            types.push_back (heapOf ([rate, t] {
                std::shared_ptr<pm::Fx> fx = pm::createEffect (t, 1);
                fx->prepare (rate, block, 2);
                return std::shared_ptr<void> (fx);
            }));

        // Any two types can meet in a slot's crossfade, so the largest two are what a slot that
        // shared its effects' memory would still need.
        std::sort (types.begin(), types.end(), std::greater<>());
        double allTypes = 0.0;
        for (double bytes : types)
            allTypes += bytes;
        const double twoAtOnce = types[0] + types[1];
        const double floor = instance - pm::numSlots * (allTypes - twoAtOnce);

        state.counters["instanceMB"] = instance / bytesPerMB;
        state.counters["slotMB"] = slot / bytesPerMB;
        state.counters["typesMB"] = allTypes / bytesPerMB;
        state.counters["twoAtOnceMB"] = twoAtOnce / bytesPerMB;
        state.counters["floorMB"] = floor / bytesPerMB;
    }
}
}

BENCHMARK (memoryPerInstance)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->ArgName ("Hz")->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (memoryPerEffect)
    ->ArgsProduct ({ benchmark::CreateDenseRange (1, pm::numFxTypes, 1), { 44100, 48000, 96000, 192000 } })
    ->ArgNames ({ "type", "Hz" })->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (memorySlot)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->ArgName ("Hz")->Iterations (1)->Unit (benchmark::kMillisecond);
