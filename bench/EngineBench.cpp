// The engine's own costs: a slot's overhead beyond its effect in each of its states, and the
// whole processBlock for empty, typical and heavy chains.
#include "BenchSignals.h"
#include "BenchUnits.h"

#include "engine/PelmoraProcessor.h"

namespace
{
constexpr double rate = 48000.0;

/** An effect that costs nothing, so that what is measured is the slot itself. */
class NothingFx final : public pm::Fx
{
public:
    void prepare (double, int, int) override {}
    void reset() override {}
    void setParams (const float*) override {}
    void process (float* const*, int, int) override {}
};

enum SlotState { idle, running, crossfading, ramping };

void slotOverhead (benchmark::State& state)
{
    const auto which = (SlotState) state.range (0);
    const int block = 512;
    pm::Slot slot;
    slot.setEffect (1, std::make_unique<NothingFx>());
    slot.setEffect (2, std::make_unique<NothingFx>());
    slot.prepare (rate, block, 2);
    slot.publish (which == idle ? 0 : 1, 0.5f, 0.5f, 0.5f);

    auto buffer = pmbench::noiseBlock (2, block);
    juce::ScopedNoDenormals noDenormals;
    for (int i = 0; i < 20; ++i)   // past the fade-in and the first ramp
        slot.process (buffer.getArrayOfWritePointers(), 2, block, 0.7f, 120.0);

    int n = 0;
    for (auto _ : state)
    {
        if (which == crossfading && n % 2 == 0)
            slot.publish (1 + (n / 2) % 2, 0.5f, 0.5f, 0.5f);   // a new switch before each fade ends
        const float amount = which == ramping ? (n % 2 == 0 ? 0.2f : 0.9f) : 0.7f;
        slot.process (buffer.getArrayOfWritePointers(), 2, block, amount, 120.0);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        ++n;
    }
    static const char* names[] = { "idle", "running", "crossfading", "amount ramping" };
    state.SetLabel (names[which]);
    pmbench::reportAudioCost (state, block, rate);
}
BENCHMARK (slotOverhead)->DenseRange (idle, ramping)->ArgName ("state");

/** Chains to time: none, a pulled chain, the four dearest types together (each at its dearest
    settings), and four running slots whose effects cost nothing (the engine's own overhead). */
enum Chain { emptyChain, pulledChain, heaviestChain, overheadChain };

/** The settings a type is timed at when looking for the dearest: the middle, both ends and every
    curve of Distortion's curve setting. */
constexpr float candidateSettings[] = { 0.1f, 0.5f, 0.9f };

struct Dearest { double cost; int type; float setting; };

double typeCost (int type, float setting)
{
    auto fx = pm::createEffect (type);
    fx->prepare (rate, 512, 2);
    fx->reset();
    const float p[3] = { setting, setting, setting };
    fx->setParams (p);
    pmbench::MovingSource source (2, rate, 3.0);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::ScopedNoDenormals noDenormals;
    const auto start = juce::Time::getHighResolutionTicks();
    for (int i = 0; i < 200; ++i)
    {
        source.next (buffer, 512);
        fx->process (buffer.getArrayOfWritePointers(), 2, 512);
    }
    return (double) (juce::Time::getHighResolutionTicks() - start);
}

std::array<Dearest, 4> heaviestTypes()
{
    std::vector<Dearest> costs;
    for (int t = 1; t <= pm::numFxTypes; ++t)
    {
        Dearest d { 0.0, t, 0.5f };
        for (float setting : candidateSettings)
            if (const double c = typeCost (t, setting); c > d.cost)
                d = { c, t, setting };
        costs.push_back (d);
    }
    std::sort (costs.begin(), costs.end(), [] (const Dearest& a, const Dearest& b) { return a.cost > b.cost; });
    return { costs[0], costs[1], costs[2], costs[3] };
}

void processBlockCost (benchmark::State& state)
{
    const auto chain = (Chain) state.range (0);
    const int block = (int) state.range (1);
    const int channels = (int) state.range (2);

    PelmoraProcessor processor (20261231);
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);

    juce::String label = chain == emptyChain ? "empty" : chain == pulledChain ? "pulled:" : chain == heaviestChain ? "heaviest:" : "overhead of four running slots";
    if (chain == overheadChain)
        for (size_t i = 0; i < 4; ++i)
        {
            processor.slots[i].setEffect (1 + (int) i, std::make_unique<NothingFx>());
            processor.slots[i].publish (1 + (int) i, 0.5f, 0.5f, 0.5f);
        }
    if (chain == heaviestChain)
    {
        static const auto heavy = heaviestTypes();
        for (size_t i = 0; i < 4; ++i)
            processor.slots[i].publish (heavy[i].type, heavy[i].setting, heavy[i].setting, heavy[i].setting);
    }
    for (size_t i = 0; i < 4; ++i)
    {
        if (chain == emptyChain)
            processor.slots[i].publish (0, 0.5f, 0.5f, 0.5f);
        if (chain == pulledChain || chain == heaviestChain)
            label << " " << pm::info (processor.slots[i].type.load()).name;
    }

    processor.prepareToPlay (rate, block);
    pmbench::MovingSource source (channels, rate);
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    for (int i = 0; i < 8192 / block + 8; ++i)   // past fades and ramps
    {
        source.next (buffer, block);
        processor.processBlock (buffer, midi);
    }

    for (auto _ : state)
    {
        source.next (buffer, block);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        processor.scopeFifo.reset();   // as if the editor drained it
    }
    state.SetLabel ((label + (channels == 1 ? " (mono)" : " (stereo)")).toStdString());
    pmbench::reportAudioCost (state, block, rate);
}

void chainArgs (benchmark::internal::Benchmark* b)
{
    for (int chain : { emptyChain, pulledChain, heaviestChain, overheadChain })
        for (int block : { 32, 512, 4096 })
            for (int channels : { 1, 2 })
                b->Args ({ chain, block, channels });
}
BENCHMARK (processBlockCost)->Apply (chainArgs)->ArgNames ({ "chain", "block", "ch" });
}

BENCHMARK_MAIN();
