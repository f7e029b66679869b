/*
 * Hands the caller a new processor whose pull is seeded from the system.
 */
#include "engine/PelmoraProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PelmoraProcessor();
}
