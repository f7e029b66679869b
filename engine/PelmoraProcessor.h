#pragma once

#include "engine/ChainState.h"
#include "engine/LinearRamp.h"
#include "engine/Parameters.h"
#include "engine/Slot.h"
#include "fx/Tempo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

/**
    The plug-in's processor: four slots in series, a global dry/wet mix with a soft limit, a mono
    feed for the editor's analyser, the pull and the state document.
*/
class PelmoraProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numSlots = pm::numSlots;
    static constexpr int scopeSize = 8192;

    /** Seeds the pull's generator from the system, as a plug-in instance must; tools and tests
        may give a seed instead, so that the first chain is reproducible. */
    explicit PelmoraProcessor (std::optional<juce::int64> pullSeed = std::nullopt);
    ~PelmoraProcessor() override;

    const juce::String getName() const override { return "Pelmora"; }

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    double getTailLengthSeconds() const override { return 4.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    /** The plug-in's own "bypass", so that a host's bypass button and the capsule are one switch.
        Not under LV2: JUCE 7.0.5's LV2 wrapper would set it from the host's lv2:enabled port on
        every block, undoing every other change of it and notifying listeners on the audio thread;
        there the host keeps its own switch. */
    juce::AudioProcessorParameter* getBypassParameter() const override;

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Draws a tier and refills every unlocked slot; does nothing while the global lock is set. */
    void roll();

    /** Flips a switch ("bypass" or a slot's) inside a change gesture; other IDs do nothing. */
    void toggleParam (const juce::String& id);

    /** The whole state as one document, or nothing when the parameter tree is invalid. */
    std::unique_ptr<juce::XmlElement> createStateXml();

    /** Applies a state document; anything it cannot use is ignored, defaulted or clamped. */
    void loadStateXml (const juce::XmlElement& xml);

    /** Reseeds the pull's generator, so that tools and tests can reproduce a chain. */
    void setPullSeed (juce::int64 seed) { rng.setSeed (seed); }

    /** Seeds the effects that draw random numbers (Lo-Fi's hiss and crackle, Glitch's slice
        choices), each slot from its own seed derived from this one, so a render repeats byte for
        byte. A plug-in instance never calls it: its effects seed themselves randomly. Call it
        before prepareToPlay(); the effect objects are made anew. */
    void seedEffectNoise (juce::int64 seed);

    /** Declared before the tree: they are created first, and the tree then takes them over. */
    const pm::ParameterReferences parameters;
    juce::AudioProcessorValueTreeState apvts;
    std::array<pm::Slot, numSlots> slots;
    /** The slots' content and locks, the global lock and the last pull's tier. */
    pm::ChainState chain { slots };
    juce::AbstractFifo scopeFifo { scopeSize };
    std::array<float, scopeSize> scopeBuffer {};

private:
    PelmoraProcessor (std::optional<juce::int64> pullSeed, juce::AudioProcessorValueTreeState::ParameterLayout layout);

    juce::AudioBuffer<float> dryBuffer;
    pm::LinearRamp mixSmoothed;
    std::atomic<int> stateLoads { 0 };   // counts applied state documents
    int appliedStateLoads = 0;           // audio thread: the loads whose levels are in place
    bool transportPlaying = false;       // audio thread: as the host last reported it
    juce::Optional<int64_t> transportStart;       // audio thread: where the transport last started
    int samplesAtTransportStart = 0;              // audio thread: samples run since, all from there
    double reportedTempo = pm::defaultBpm; // audio thread: the tempo as the host last reported it
    int blockSize = 512;
    juce::Random rng;

    void sanitiseParameterValues (juce::ValueTree& tree);
    void announceParameterValues();
    void loadSlots (const juce::ValueTree& slotsTree);
    double hostTempo (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept;
    void restartOnOfflineStart (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, int numSamples) noexcept;
    float targetMix() const noexcept;
    float slotAmount (size_t index) const noexcept;
    void mixAndLimit (float* const* out, int numChannels, int numSamples) noexcept;
    void limitOnlyAndFeedScope (float* const* out, int numChannels, int numSamples) noexcept;
    /** Writes the mono feed of a run into the part of the scope's ring that `scope` holds and
        returns the largest magnitude of the run's samples fed, NaN left out. */
    float feedScope (const juce::AbstractFifo::ScopedWrite& scope, const float* first, const float* second) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PelmoraProcessor)
};
