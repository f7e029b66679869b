#include "engine/PelmoraProcessor.h"
#include "ui/PelmoraEditor.h"

// The plug-in's two entry points, in one object so that linking one brings the other: the host
// asks for the processor, the processor for its window.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PelmoraProcessor();
}

juce::AudioProcessorEditor* PelmoraProcessor::createEditor()
{
    return new PelmoraEditor (*this);
}
