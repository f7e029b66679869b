// The chorus's and the phaser's building blocks alone against the JUCE classes whose bits they
// keep, per stereo frame of 48 kHz audio in blocks of 512, at the middle settings of Chorus,
// Flanger and Phaser; and the sweep's sine alone, the floor under the chorus (one call of the
// library's sine per sample, which JUCE's bits need).
#include "BlockTiming.h"

#include "dsp/SweepLfo.h"
#include "dsp/SweptAllPass.h"
#include "dsp/SweptDelay.h"

#include <juce_dsp/juce_dsp.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr float wetShare = 0.5f;

// One set of settings for both sides of a comparison, so that a JUCE class and its counterpart run
// at the same point. What centre means depends on the setter it is handed to: a delay for the
// chorus and flanger, a frequency for the phaser.
struct Sweep
{
    float rateHz, depth, centre, feedback;
};
constexpr Sweep chorusMiddle { 1.15f, 0.4f, 11.0f, 0.15f }, flangerMiddle { 0.3f, 0.5f, 2.25f, 0.65f };
constexpr Sweep phaserMiddle { 0.8f, 0.7f, 774.6f, 0.45f };

// Fixes the sample rate and block size in one place, so that both sides of each stereo comparison
// are timed over the same kind of blocks.
template <typename Process>
void timeBlocks (benchmark::State& state, Process&& process)
{
    pmbench::timeStereoBlocks (state, rate, block, process);
}

// The centre's setter comes in as a member pointer because JUCE's Chorus and Phaser name it
// differently; the other calls are spelt the same in both, so one template serves them.
template <typename Juce>
void juceClass (benchmark::State& state, Sweep s, void (Juce::*setCentre) (float))
{
    Juce effect;
    effect.setMix (wetShare);
    effect.prepare ({ rate, (juce::uint32) block, 2 });
    effect.setRate (s.rateHz);
    effect.setDepth (s.depth);
    (effect.*setCentre) (s.centre);
    effect.setFeedback (s.feedback);
    timeBlocks (state, [&] (juce::AudioBuffer<float>& b) {
        // AudioBlock only refers to the buffer's samples, and the replacing context makes it input
        // and output at once, so this runs in place, as ourBlock does with its single set of
        // pointers.
        juce::dsp::AudioBlock<float> audio (b);
        effect.process (juce::dsp::ProcessContextReplacing<float> (audio));
    });
}

// Mirrors juceClass call for call, except that the wet share goes to the constructor. The channel
// count given to prepare must match the one passed to process.
template <typename Ours>
void ourBlock (benchmark::State& state, Sweep s, void (Ours::*setCentre) (float))
{
    Ours effect (wetShare);
    effect.prepare (rate, 2);
    effect.setRate (s.rateHz);
    effect.setDepth (s.depth);
    (effect.*setCentre) (s.centre);
    effect.setFeedback (s.feedback);
    timeBlocks (state, [&] (juce::AudioBuffer<float>& b) { effect.process (b.getArrayOfWritePointers(), 2, block); });
}

using JuceChorus = juce::dsp::Chorus<float>;
using JucePhaser = juce::dsp::Phaser<float>;

void juceChorus (benchmark::State& state) { juceClass<JuceChorus> (state, chorusMiddle, &JuceChorus::setCentreDelay); }
void juceFlanger (benchmark::State& state) { juceClass<JuceChorus> (state, flangerMiddle, &JuceChorus::setCentreDelay); }
void jucePhaser (benchmark::State& state) { juceClass<JucePhaser> (state, phaserMiddle, &JucePhaser::setCentreFrequency); }
void sweptDelayChorus (benchmark::State& state) { ourBlock<pm::SweptDelay> (state, chorusMiddle, &pm::SweptDelay::setCentreDelay); }
void sweptDelayFlanger (benchmark::State& state) { ourBlock<pm::SweptDelay> (state, flangerMiddle, &pm::SweptDelay::setCentreDelay); }
void sweptAllPass (benchmark::State& state) { ourBlock<pm::SweptAllPass> (state, phaserMiddle, &pm::SweptAllPass::setCentreFrequency); }

void sweepLfo (benchmark::State& state)
{
    pm::SweepLfo lfo;
    lfo.prepare (rate);
    lfo.setRate (chorusMiddle.rateHz);
    lfo.reset();
    float values[block];
    for (auto _ : state)
    {
        // One value per frame, not per channel: a pass fills 512 values and is reported as 512
        // frames.
        lfo.fill (values, block);
        // Nothing reads the values, so without this the compiler could drop the work being timed.
        benchmark::DoNotOptimize (values);
    }
    pmbench::reportAudioCost (state, block, rate);
}
}

// Registered in pairs, so each JUCE class is listed directly before its counterpart.
BENCHMARK (juceChorus);
BENCHMARK (sweptDelayChorus);
BENCHMARK (juceFlanger);
BENCHMARK (sweptDelayFlanger);
BENCHMARK (jucePhaser);
BENCHMARK (sweptAllPass);
BENCHMARK (sweepLfo);
