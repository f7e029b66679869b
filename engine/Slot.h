#pragma once

#include "dsp/SampleBounds.h"
#include "engine/LinearRamp.h"
#include "fx/Catalogue.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace pm
{

/**
    One position of the chain. The published side (type, version, params, locked) is written by
    the pull, state loading and the editor; the audio thread copies it into its applied side at
    the start of a block whenever version has moved. Writers store the settings, then the type,
    then increment version, so a reader that sees a half-finished publication still sees the
    version move again and applies the rest one block later.
*/
class Slot
{
public:
    Slot();
    ~Slot();

    std::atomic<int> type { 0 };
    std::atomic<int> version { 0 };
    std::array<std::atomic<float>, 3> params;
    std::atomic<bool> locked { false };

    /** Publishes new content by the protocol above. An unchanged type keeps its effect running
        with the new settings. */
    void publish (int newType, float p0, float p1, float p2) noexcept;

    /** Publishes content that must sound the same whatever the slot played before, as a loaded
        state must: the effect starts afresh at the new settings even when its type is
        unchanged. */
    void publishFresh (int newType, float p0, float p1, float p2) noexcept;

    /** Starts the current effect afresh at its settings, without a fade from what played
        before; audio thread only. */
    void restart() noexcept;

    /** Sets the amount at once instead of ramping to it; audio thread only. */
    void jumpAmountTo (float amount) noexcept;

    void prepare (double sampleRate, int maxBlockSize, int numChannels);

    /** Applies newly published content (process() does it too) and tells whether the next
        process() will touch the audio: an effect runs or a fade is under way. Audio thread. */
    bool update() noexcept;

    /** Runs the slot in place on numChannels (1 or 2) channels of numSamples samples (at most the
        prepared block size); amount is the target in 0..1, bpm the host tempo. */
    void process (float* const* channels, int numChannels, int numSamples, float amount, double bpm) noexcept;

    /** The same along a chain, which knows whether damage (a sample that is NaN or beyond
        sampleBound, dsp/SampleBounds.h) may have reached this slot's input: an effect that meets
        damage restarts after the block. Returns what is known of the output, for the next slot
        and the limit after the chain, so that each block of audio is checked once on its way
        down the chain: the input's bounds where the slot leaves the audio as it is, the bounds
        read from the output where its effect ran in place. */
    BlockBounds process (float* const* channels, int numChannels, int numSamples, float amount, double bpm, BlockBounds input) noexcept;

    /** Replaces the effect object of an effect type; used to host custom or probing effects.
        Must not be called while the slot processes; the new object is prepared on the next
        prepare(), and from there on shares the slot's memory if it asks for some
        (Fx::sharedFloats). */
    void setEffect (int effectType, std::unique_ptr<Fx> effect);

    /** Remakes every effect object with the noise seed, so effects that draw random numbers draw
        the same ones for the same seed (or seed themselves randomly again without one). Same
        rules as setEffect(): not while the slot processes, and prepare() must follow. */
    void seedNoise (NoiseSeed seed);

private:
    // The memory the effects' long lines live in (Fx::shareMemory): a slot runs two of its
    // effects at once at most, the active one and the one it fades out of, so it holds the two
    // largest types' lines side by side, the incoming type at the end the outgoing one leaves
    // free. Written where it is sized, so that no page of it is first touched on the audio thread.
    std::vector<float> shared;
    std::array<std::size_t, numFxTypes + 1> sharedNeed {};   // floats of it each type takes
    std::array<std::size_t, numFxTypes + 1> sharedAt {};     // where each type's take begins

    std::array<std::unique_ptr<Fx>, numFxTypes + 1> fx;   // indexed by type; entry 0 stays empty
    int activeType = 0;
    int fadingType = 0;
    int appliedVersion = -1;
    // Counts publishFresh() calls, stored before version. prepare() is a fresh start of its own
    // (every effect is reset and fades in), so it takes up any that are pending.
    std::atomic<int> freshStarts { 0 };
    int appliedFreshStarts = 0;
    int fadeRemaining = 0;
    int fadeLength = 1;
    juce::AudioBuffer<float> wetBuffer, fadeBuffer;
    std::vector<float> gains;   // per-sample crossfade weights of the current block
    LinearRamp amountSmoothed;

    void store (int newType, float p0, float p1, float p2) noexcept;
    void sizeShared (double sampleRate, int maxBlockSize, int numChannels);
    void placeShared (int incoming, int outgoing) noexcept;
    void applyPublished() noexcept;
    void crossfade (int numChannels, int numSamples) noexcept;
    BlockBounds runEffect (int effectType, float* const* io, int numChannels, int numSamples, double bpm, bool damagedInput) noexcept;

    JUCE_DECLARE_NON_COPYABLE (Slot)
    JUCE_DECLARE_NON_MOVEABLE (Slot)
};

} // namespace pm
