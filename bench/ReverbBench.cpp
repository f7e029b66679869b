// The reverbs' network alone against juce::Reverb, whose bits it gives: stereo and mono, eight and
// four lanes, per frame at 48 kHz in 512-sample blocks of a signal that does not repeat.
#include "BenchSignals.h"
#include "BenchUnits.h"

#include "dsp/ReverbNetwork.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// Works for either reverb because both take juce::Reverb::Parameters and share the method names
// used here, so they run with equal settings and the same loop.
template <typename Reverb>
void timeReverb (benchmark::State& state, int channels)
{
    Reverb reverb;
    juce::Reverb::Parameters p;
    p.roomSize = 0.875f;
    p.damping = 0.45f;
    p.wetLevel = 0.5f;
    p.dryLevel = 0.0f;
    p.width = 0.85f;
    reverb.setParameters (p);
    reverb.setSampleRate (rate);

    pmbench::MovingSource source (2, rate);
    juce::AudioBuffer<float> buffer (2, block);
    juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        // Runs inside the timed loop, so the cost of making the signal is part of every figure.
        // Both channels are filled even for a mono run, which then processes channel 0 only.
        source.next (buffer, block);
        if (channels == 2)
            reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), block);
        else
            reverb.processMono (buffer.getWritePointer (0), block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    pmbench::reportAudioCost (state, block, rate);
}

void reverbNetwork (benchmark::State& state)
{
    // The second argument is a lane count; any value other than the narrow width asks for the wide
    // path, which is skipped where the machine lacks it.
    const bool narrow = state.range (1) == pm::lanes::width;
    if (! narrow && ! pm::lanes::wide())
    {
        state.SkipWithError ("this machine runs four lanes only");
        return;
    }
    // Set before timeReverb constructs the network, and turned off again afterwards so that the
    // setting does not carry over into the next benchmark.
    pm::lanes::forceNarrow (narrow);
    timeReverb<pm::ReverbNetwork> (state, (int) state.range (0));
    pm::lanes::forceNarrow (false);
}

void juceReverb (benchmark::State& state)
{
    timeReverb<juce::Reverb> (state, (int) state.range (0));
}
}

BENCHMARK (reverbNetwork)->ArgsProduct ({ { 2, 1 }, { pm::lanes::wideWidth, pm::lanes::width } })->ArgNames ({ "channels", "lanes" });
BENCHMARK (juceReverb)->Arg (2)->Arg (1)->ArgName ("channels");
