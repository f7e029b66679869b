/*
 * Drives one processor through the calls a plug-in host makes. Construction fixes the bus layout
 * and attaches the play head, `prepare` must come before `process`, and parameters, slots and
 * state go straight to the processor the object owns.
 */
#include "tests/support/Host.h"

#include "tools/common/TempoPlayHead.h"

namespace pmtest
{

Host::Host (int channels, juce::int64 seed)
    : playHead (std::make_unique<pmtools::TempoPlayHead>()), proc (std::make_unique<PelmoraProcessor> (seed))
{
    // Any count other than 1 gives stereo.
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    proc->setBusesLayout (layout);
    proc->setPlayHead (playHead.get());
}

// Defined here, where TempoPlayHead is a complete type, as its unique_ptr requires.
Host::~Host() = default;

void Host::prepare (double sampleRate, int samplesPerBlock)
{
    proc->setRateAndBufferSizeDetails (sampleRate, samplesPerBlock);
    proc->prepareToPlay (sampleRate, samplesPerBlock);
}

void Host::setTempo (std::optional<double> bpm)
{
    playHead->setTempo (bpm);
    // Attaches the play head again, so a tempo also takes effect after `removePlayHead`.
    proc->setPlayHead (playHead.get());
}

void Host::removePlayHead() { proc->setPlayHead (nullptr); }

void Host::process (juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    proc->processBlock (buffer, midi);
}

void Host::setParam (const juce::String& id, float value)
{
    auto* p = proc->apvts.getParameter (id);
    jassert (p != nullptr);
    // Parameters take normalised values, so 50 on a linear 0..100 range is sent as 0.5.
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

float Host::param (const juce::String& id) const
{
    return proc->apvts.getRawParameterValue (id)->load();
}

void Host::setSlot (int index, int type, float p0, float p1, float p2)
{
    proc->slots[(size_t) index].publish (type, p0, p1, p2);
}

void Host::clearChain()
{
    for (int i = 0; i < PelmoraProcessor::numSlots; ++i)
    {
        // Type 0 is what empties a slot.
        setSlot (i, 0);
        setParam (pm::paramIds::amount (i), 100.0f);
        setParam (pm::paramIds::slotBypass (i), 0.0f);
    }
}

juce::MemoryBlock Host::saveState()
{
    juce::MemoryBlock block;
    proc->getStateInformation (block);
    return block;
}

void Host::restoreState (const juce::MemoryBlock& state)
{
    proc->setStateInformation (state.getData(), (int) state.getSize());
}

} // namespace pmtest
