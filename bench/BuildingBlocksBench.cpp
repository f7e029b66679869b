// The effects' shared building blocks alone, per stereo frame of 48 kHz audio in blocks of 512:
// what a curve or a filter costs before any effect is built on it, so that an effect's figure
// can be split into its parts.
#include "BenchSignals.h"
#include "BenchUnits.h"

#include "dsp/Biquad.h"
#include "dsp/ExpBelowZero.h"
#include "dsp/OnePoleRun.h"
#include "dsp/PeakEnvelope.h"
#include "dsp/RationalTanh.h"
#include "dsp/SampleBounds.h"

#include <juce_dsp/juce_dsp.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

/** Each channel's run through one of the vector functions, in place, as a shaper calls it. Their
    cost does not depend on the values (no branch, no table), so the audio goes in as it is. */
template <void (*run) (const float*, float*, int)>
void vectorFunction (benchmark::State& state)
{
    pmbench::MovingSource source (2, rate);
    juce::AudioBuffer<float> buffer (2, block);
    for (auto _ : state)
    {
        source.next (buffer, block);
        for (int c = 0; c < 2; ++c)
            run (buffer.getReadPointer (c), buffer.getWritePointer (c), block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    pmbench::reportAudioCost (state, block, rate);
}

void rationalTanh (benchmark::State& state)  { vectorFunction<pm::rationalTanh> (state); }
void expBelowZero (benchmark::State& state)  { vectorFunction<pm::expBelowZero> (state); }

void onePoleRun (benchmark::State& state)
{
    pmbench::MovingSource source (2, rate);
    juce::AudioBuffer<float> in (2, block), out (2, block);
    pm::OnePoleRun filter;
    filter.setCoefficients ({ 0.6f, 0.4f });
    juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        source.next (in, block);
        filter.process (in.getArrayOfReadPointers(), out.getArrayOfWritePointers(), 2, block);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    pmbench::reportAudioCost (state, block, rate);
}

/** The EQ's filter on one channel or two (the second runs beside the first), per frame. */
void biquad (benchmark::State& state)
{
    const int channels = (int) state.range (0);
    pmbench::MovingSource source (2, rate);
    juce::AudioBuffer<float> buffer (2, block);
    pm::Biquad filter;
    filter.setCoefficients (juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (rate, 1118.0f, 1.2f, 2.0f));
    juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        source.next (buffer, block);
        filter.process (buffer.getArrayOfWritePointers(), channels, block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    pmbench::reportAudioCost (state, block, rate);
}

/** The compressor's envelope of both channels, without its gains: the rest of the compressor's
    figure is the ratio power and the gains. */
void peakEnvelope (benchmark::State& state)
{
    pmbench::MovingSource source (2, rate);
    juce::AudioBuffer<float> in (2, block), out (2, block);
    pm::PeakEnvelope envelope;
    constexpr float attack16Ms = 0.991852f, release155Ms = 0.999156f;   // at 48 kHz
    envelope.setCoefficients (attack16Ms, release155Ms);
    juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        source.next (in, block);
        envelope.process (in.getArrayOfReadPointers(), out.getArrayOfWritePointers(), 2, block);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    pmbench::reportAudioCost (state, block, rate);
}

/** The slot's test for damage, once over a block: what each running slot pays for it on its
    input and on each effect's output. */
void sampleBoundCheck (benchmark::State& state)
{
    pmbench::MovingSource source (2, rate);
    juce::AudioBuffer<float> buffer (2, block);
    source.next (buffer, block);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (buffer.getWritePointer (0));
        benchmark::DoNotOptimize (pm::boundsOf (buffer.getArrayOfReadPointers(), 2, block));
    }
    pmbench::reportAudioCost (state, block, rate);
}
}

BENCHMARK (rationalTanh);
BENCHMARK (expBelowZero);
BENCHMARK (onePoleRun);
BENCHMARK (biquad)->ArgName ("channels")->Arg (1)->Arg (2);
BENCHMARK (peakEnvelope);
BENCHMARK (sampleBoundCheck);
