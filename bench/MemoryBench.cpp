// Memory per plug-in instance at the common sample rates: what a session with many instances
// costs, and what makes it up.
//   memoryPerInstance  the growth of the process's resident set while a batch of processors is
//                      created, prepared and run for a while, divided by the batch size;
//   memoryPerEffect    the same for one effect object of each type on its own, with the bytes it
//                      asked the allocator for, the pages it first touched only while running,
//                      on the audio thread, and what of it a slot's shared memory holds instead;
//   memorySlot         one slot (its shared memory, every type's object, its own buffers) and the
//                      floor: what an instance would need if each slot kept only the buffers of
//                      the two effects that can be in use at once (the active one and the one
//                      fading out);
//   memorySwitching    the pages first touched while every slot switches between every pair of
//                      types after the processor was prepared, on the audio thread.
#include "BenchSignals.h"

#include "engine/PelmoraProcessor.h"
#include "engine/Slot.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <string>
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

/** The process's anonymous resident memory in bytes (Linux): its heap and stacks, not its code. */
double anonymousResidentBytes()
{
    std::ifstream status ("/proc/self/status");
    for (std::string key; status >> key;)
    {
        if (key == "RssAnon:")
        {
            double kB = 0.0;
            status >> kB;
            return kB * 1024.0;
        }
        status.ignore (4096, '\n');
    }
    return 0.0;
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
        state.counters["sharedMB"] = (double) batch[0]->sharedFloats (rate, block, 2) * sizeof (float) / bytesPerMB;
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

        // Each type on its own (all of it), and what it keeps of its own beside the floats of the
        // slot's shared memory it is lent.
        std::vector<double> alone, sharedBytes;
        double beside = 0.0;
        for (int t = 1; t <= pm::numFxTypes; ++t)
        {
            alone.push_back (heapOf ([rate, t] {
                std::shared_ptr<pm::Fx> fx = pm::createEffect (t, 1);
                fx->prepare (rate, block, 2);
                return std::shared_ptr<void> (fx);
            }));
            const auto floats = pm::createEffect (t, 1)->sharedFloats (rate, block, 2);
            sharedBytes.push_back ((double) (floats * sizeof (float)));
            std::vector<float> lent (floats);
            beside += heapOf ([rate, t, &lent] {
                std::shared_ptr<pm::Fx> fx = pm::createEffect (t, 1);
                fx->shareMemory (lent.empty() ? nullptr : lent.data());
                fx->prepare (rate, block, 2);
                return std::shared_ptr<void> (fx);
            });
        }

        // Any two types can meet in a slot's crossfade, so the largest two are what a slot must
        // keep: of their lines, its shared memory; of them whole, the floor.
        const auto largestTwo = [] (std::vector<double> v) {
            std::sort (v.begin(), v.end(), std::greater<>());
            return v[0] + v[1];
        };
        double allTypes = 0.0;
        for (double bytes : alone)
            allTypes += bytes;
        const double shared = largestTwo (sharedBytes), twoAtOnce = largestTwo (alone);
        const double floor = instance - pm::numSlots * (shared + beside - twoAtOnce);

        state.counters["instanceMB"] = instance / bytesPerMB;
        state.counters["slotMB"] = slot / bytesPerMB;
        state.counters["sharedMB"] = shared / bytesPerMB;
        state.counters["besideMB"] = beside / bytesPerMB;
        state.counters["typesMB"] = allTypes / bytesPerMB;
        state.counters["twoAtOnceMB"] = twoAtOnce / bytesPerMB;
        state.counters["floorMB"] = floor / bytesPerMB;
    }
}

/** Every slot switches from every type to every other one (0 included) and back, with a fade
    running when the next switch arrives and one that runs to its end. */
void switchEverywhere (PelmoraProcessor& p, juce::AudioBuffer<float>& buffer, pmbench::MovingSource& source)
{
    juce::MidiBuffer midi;
    const auto run = [&] (int blocks) {
        for (int i = 0; i < blocks; ++i)
        {
            source.next (buffer, block);
            p.processBlock (buffer, midi);
        }
    };
    for (int from = 0; from <= pm::numFxTypes; ++from)
        for (int to = 0; to <= pm::numFxTypes; ++to)
        {
            for (auto& slot : p.slots)
                slot.publish (from, 0.3f, 0.6f, 0.9f);
            run (1);
            for (auto& slot : p.slots)
                slot.publish (to, 0.9f, 0.6f, 0.3f);
            run (4);
        }
}

void memorySwitching (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    pmbench::MovingSource source (2, rate, 1.0);
    juce::AudioBuffer<float> buffer (2, block);

    // A first processor runs the same switches, so that the pages of the stack and of what all
    // processors share that a run needs are resident before the count; the allocator hands its
    // memory back, so that the next processor's buffers are not on pages it left resident.
    {
        PelmoraProcessor warmUp (1);
        warmUp.prepareToPlay (rate, block);
        switchEverywhere (warmUp, buffer, source);
    }
    handBackFreedMemory();

    for (auto _ : state)
    {
        PelmoraProcessor p (2);
        p.prepareToPlay (rate, block);
        const double before = anonymousResidentBytes();
        switchEverywhere (p, buffer, source);
        state.counters["touchedSwitchingMB"] = (anonymousResidentBytes() - before) / bytesPerMB;
    }
}
}

BENCHMARK (memoryPerInstance)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->ArgName ("Hz")->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (memoryPerEffect)
    ->ArgsProduct ({ benchmark::CreateDenseRange (1, pm::numFxTypes, 1), { 44100, 48000, 96000, 192000 } })
    ->ArgNames ({ "type", "Hz" })->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (memorySlot)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->ArgName ("Hz")->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (memorySwitching)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->ArgName ("Hz")->Iterations (1)->Unit (benchmark::kMillisecond);
