#pragma once

#include "engine/PelmoraProcessor.h"

#include <optional>

namespace pmtools { class TempoPlayHead; }

namespace pmtest
{

/** A minimal plug-in host: owns a processor, sets its layout, prepares it and feeds it blocks
    with or without a tempo from its play head. */
class Host
{
public:
    /** Builds a processor with `channels` (1 or 2) in and out, its pull generator seeded, so the
        starting chain is reproducible. */
    explicit Host (int channels = 2, juce::int64 seed = 1);
    ~Host();

    void prepare (double sampleRate = 44100.0, int samplesPerBlock = 512);

    /** Sets the tempo the play head reports; nothing means a play head without a tempo. */
    void setTempo (std::optional<double> bpm);

    /** Removes the play head altogether. */
    void removePlayHead();

    void process (juce::AudioBuffer<float>& buffer);

    /** Sets a parameter in its own units (0..100, or 0/1 for switches). */
    void setParam (const juce::String& id, float value);
    float param (const juce::String& id) const;

    /** Publishes a slot's content as the pull and state loading do. */
    void setSlot (int index, int type, float p0 = 0.5f, float p1 = 0.5f, float p2 = 0.5f);

    /** Empties all four slots and sets their amounts to 100 and their bypasses off. */
    void clearChain();

    juce::MemoryBlock saveState();
    void restoreState (const juce::MemoryBlock& state);

    PelmoraProcessor& processor() noexcept { return *proc; }

private:
    std::unique_ptr<pmtools::TempoPlayHead> playHead;
    std::unique_ptr<PelmoraProcessor> proc;
};

/** A buffer of `channels` × `samples` filled by f(channel, sample). */
template <typename Fn>
juce::AudioBuffer<float> makeBuffer (int channels, int samples, Fn&& f)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, f (c, i));
    return b;
}

} // namespace pmtest
