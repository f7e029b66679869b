/*
 * Drives a hosted plug-in through its setup, processing and saved state, and judges the audio that
 * results. A typical path is prepare(), then noise() for the input, then render(), which
 * overwrites that buffer with the output for bounded() or maxDifference() to examine. No state is
 * kept here between calls; what persists lives in the plug-in instance and the caller's buffers.
 */
#include "Rendering.h"

#include "tools/common/AllocationCounter.h"

namespace pmvalidate
{

juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

void prepare (juce::AudioPluginInstance& p, double rate, int block)
{
    // Released first: JUCE's hosted VST3 skips prepareToPlay entirely while it is active with
    // the same rate and block size.
    p.releaseResources();
    p.prepareToPlay (rate, block);
}

juce::AudioBuffer<float> noise (int channels, int length, juce::int64 seed)
{
    juce::Random r (seed);
    juce::AudioBuffer<float> b (channels, length);
    // Maps [0, 1) to [-0.5, 0.5), so 0.75 becomes 0.25. Channels are filled one after another from
    // one generator, so a different length also changes the samples of later channels for the same
    // seed.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            b.setSample (c, i, (r.nextFloat() * 2.0f - 1.0f) * 0.5f);
    return b;
}

Tally render (juce::AudioPluginInstance& p, juce::AudioBuffer<float>& audio, const std::function<int()>& nextSize)
{
    juce::MidiBuffer midi;
    Tally tally;
    const int channels = audio.getNumChannels();
    for (int start = 0; start < audio.getNumSamples();)
    {
        // The last block is cut to what remains: 1000 samples at size 512 give blocks of 512 and
        // 488. nextSize must not keep returning 0, or start would never advance.
        const int n = juce::jmin (nextSize(), audio.getNumSamples() - start);
        // The view refers to the samples of audio, so the plug-in's output lands there directly.
        // It is built before the counter, which keeps its own setup out of the tally.
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), channels, start, n);
        {
            pmtools::AllocationCounter counter;
            p.processBlock (view, midi);
            tally.allocations += counter.allocations();
        }
        ++tally.blocks;
        // Any MIDI the plug-in put out would otherwise be fed back to it as input for the next
        // block.
        midi.clear();
        start += n;
    }
    return tally;
}

bool bounded (const juce::AudioBuffer<float>& b, juce::String& where)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const float v = b.getSample (c, i);
            // NaN needs the isfinite() test, since comparing it with 1 is false. Exactly 1 or -1
            // passes.
            if (! std::isfinite (v) || std::abs (v) > 1.0f)
            {
                where = "channel " + juce::String (c) + ", sample " + juce::String (i) + " is " + juce::String (v);
                return false;
            }
        }
    return true;
}

float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    // The loops follow the size of a, so b needs at least as many channels and samples.
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return worst;
}

bool repeatsItself (const juce::AudioBuffer<float>& reference, const std::function<juce::AudioBuffer<float>()>& render)
{
    // Equality is exact, with no tolerance, and the first differing pass ends the loop.
    for (int pass = 0; pass < 6; ++pass)
        if (maxDifference (reference, render()) != 0.0f)
            return false;
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> restoredCopy (const Factory& create, juce::AudioPluginInstance& source, juce::MemoryBlock& saved)
{
    source.getStateInformation (saved);
    auto copy = create();
    if (copy != nullptr)
        copy->setStateInformation (saved.getData(), (int) saved.getSize());
    return copy;
}

} // namespace pmvalidate
