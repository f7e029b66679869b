#pragma once

#include "engine/PelmoraProcessor.h"

namespace pmfuzz
{

/** One prepared processor shared by all runs of a fuzz target, and a way to push audio through
    whatever state the input left behind. */
class FuzzHost
{
public:
    static FuzzHost& get()
    {
        static FuzzHost host;
        return host;
    }

    PelmoraProcessor& processor() { return proc; }

    /** Processes a few blocks covering crossfades and running effects of every slot. */
    void processSomeAudio()
    {
        juce::MidiBuffer midi;
        for (int n = 0; n < 3; ++n)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (c, i, 0.5f * std::sin (0.01f * (float) (i + 700 * n)));
            proc.processBlock (buffer, midi);
        }
    }

private:
    FuzzHost() : proc (1)
    {
        proc.prepareToPlay (44100.0, 512);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    PelmoraProcessor proc;
    juce::AudioBuffer<float> buffer { 2, 700 };
};

} // namespace pmfuzz
