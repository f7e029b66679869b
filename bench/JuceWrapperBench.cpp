// The effects whose sound a JUCE DSP class defines, against that class called alone on the same
// block: what our own cores save (the EQ's and the reverbs' with the class's bits, the Compressor's
// with its steps and our own maths). Parameter values do not change these classes' cost, so the
// bare calls use settings close to the wrappers' middle ones.
#include "BlockTiming.h"

#include "engine/Slot.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

template <typename Process>
void timeBlocks (benchmark::State& state, Process&& process)
{
    pmbench::timeStereoBlocks (state, rate, block, process);
}

/** Times a juce::dsp processor run in place over each block. */
template <typename Processor>
void timeInPlace (benchmark::State& state, Processor& processor)
{
    timeBlocks (state, [&] (juce::AudioBuffer<float>& b) {
        juce::dsp::AudioBlock<float> audio (b);
        processor.process (juce::dsp::ProcessContextReplacing<float> (audio));
    });
}

void wrapped (benchmark::State& state)
{
    const int type = (int) state.range (0);
    auto fx = pm::createEffect (type);
    fx->prepare (rate, block, 2);
    fx->reset();
    const float p[3] = { 0.5f, 0.5f, 0.5f };
    fx->setParams (p);
    state.SetLabel ((juce::String ("Pelmora ") + pm::info (type).name).toRawUTF8());
    timeBlocks (state, [&] (juce::AudioBuffer<float>& b) { fx->process (b.getArrayOfWritePointers(), 2, block); });
}

void bare (benchmark::State& state)
{
    const int type = (int) state.range (0);
    const juce::dsp::ProcessSpec spec { rate, (juce::uint32) block, 2 };
    state.SetLabel ((juce::String ("JUCE alone for ") + pm::info (type).name).toRawUTF8());

    switch (type)
    {
        case 1:
        {
            juce::dsp::IIR::Filter<float> filters[2];
            for (auto& f : filters)
                f.coefficients = juce::dsp::IIR::Coefficients<float>::makePeakFilter (rate, 1118.0, 1.2, 2.0f);
            timeBlocks (state, [&] (juce::AudioBuffer<float>& b) {
                for (int c = 0; c < 2; ++c)
                {
                    auto* x = b.getWritePointer (c);
                    for (int i = 0; i < block; ++i)
                        x[i] = filters[c].processSample (x[i]);
                }
            });
            break;
        }
        case 2:
        {
            juce::dsp::Compressor<float> comp;
            comp.prepare (spec);
            comp.setThreshold (-21.0f);
            comp.setRatio (4.0f);
            comp.setAttack (16.0f);
            comp.setRelease (155.0f);
            timeInPlace (state, comp);
            break;
        }
        case 5: case 10: case 14:
        {
            juce::Reverb reverb;
            reverb.setSampleRate (rate);
            juce::Reverb::Parameters params;
            params.roomSize = 0.6f;
            params.damping = 0.5f;
            params.wetLevel = 0.5f;
            params.dryLevel = 0.0f;
            reverb.setParameters (params);
            timeBlocks (state, [&] (juce::AudioBuffer<float>& b) { reverb.processStereo (b.getWritePointer (0), b.getWritePointer (1), block); });
            break;
        }
        default:
            break;
    }
}

void juceTypes (benchmark::internal::Benchmark* b)
{
    for (int type : { 1, 2, 5, 10, 14 })
        b->Arg (type);
}
}

BENCHMARK (bare)->Apply (juceTypes)->ArgName ("type");
BENCHMARK (wrapped)->Apply (juceTypes)->ArgName ("type");
