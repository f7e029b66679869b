#include "engine/PelmoraProcessor.h"

// Programs built without the window (tests, fuzzers, headless tools) still answer a host that
// asks for an editor: with JUCE's generic one, a slider or switch for each parameter.
juce::AudioProcessorEditor* PelmoraProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
