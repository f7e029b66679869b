#include "CheckList.h"

#include "checks/AllChecks.h"

namespace pmvalidate
{

namespace
{
    const WrapperFacts vst3Facts {
        "not run: VST3 forbids blocks above the prepared maxSamplesPerBlock, and JUCE 7.0.5's VST3 wrapper "
        "copies the host's channels into a scratch buffer sized for that maximum "
        "(ClientBufferMapperData::setUpInputChannels), so a longer block overruns the heap before the "
        "plug-in runs. The plug-in itself cuts long blocks into prepared chunks (unit tests)",
        nullptr,
        nullptr
    };

    const WrapperFacts lv2Facts {
        nullptr,
        "an LV2 bundle declares fixed ports, which JUCE writes for the default stereo layout",
        "JUCE's LV2 host lists the bundle's lv2:enabled port as its bypass; the plug-in keeps its own "
        "\"Bypass\" apart under LV2, since JUCE 7.0.5's LV2 wrapper would set that from the port on every block"
    };
}

juce::AudioPluginInstance* Session::shared()
{
    if (! sharedTried)
    {
        sharedTried = true;
        sharedInstance = create();
        if (sharedInstance == nullptr)
            report.fail ("instantiation", "no instance");
    }
    return sharedInstance.get();
}

juce::Array<juce::AudioProcessorParameter*> Session::ownParameters (juce::AudioPluginInstance& p) const
{
    juce::Array<juce::AudioProcessorParameter*> own;
    for (auto* param : p.getParameters())
        if (facts.hostBypass == nullptr || param != p.getBypassParameter())
            own.add (param);
    return own;
}

juce::Array<const Check*> allChecks()
{
    return { &identityCheck, &layoutsCheck, &processingCheck, &oversizedBlocksCheck, &fuzzedParametersCheck,
             &concurrentParametersCheck, &allocationsCheck, &stateCheck, &blockSplittingCheck, &editorCheck };
}

void runAllChecks (const Factory& create, Report& report, bool isLv2)
{
    Session session (create, report, isLv2 ? lv2Facts : vst3Facts);
    for (const auto* check : allChecks())
        check->run (session);
}

} // namespace pmvalidate
