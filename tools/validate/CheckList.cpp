/*
 * Collects the checks that register themselves during start-up, puts them in a repeatable order
 * and runs them against one Session. That session carries the wrapper facts of the chosen format,
 * the allocation tally and a plug-in instance made on first demand.
 */
#include "CheckList.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pmvalidate
{

namespace
{
    // Values go by position, so they must follow the field order of WrapperFacts.
    const WrapperFacts vst3Facts {
        "not run: VST3 forbids blocks above the prepared maxSamplesPerBlock, and JUCE 7.0.5's VST3 wrapper "
        "copies the host's channels into a scratch buffer sized for that maximum "
        "(ClientBufferMapperData::setUpInputChannels), so a longer block overruns the heap before the "
        "plug-in runs. The plug-in itself cuts long blocks into prepared chunks (unit tests)",
        nullptr,
        nullptr,
        0,
        nullptr
    };

    const WrapperFacts lv2Facts {
        nullptr,
        "an LV2 bundle declares fixed ports, which JUCE writes for the default stereo layout",
        "JUCE's LV2 host lists the bundle's lv2:enabled port as its bypass; the plug-in keeps its own "
        "\"Bypass\" apart under LV2, since JUCE 7.0.5's LV2 wrapper would set that from the port on every block",
        1,
        "JUCE's LV2 host hands the plug-in the values it was given with its next block, even when a state "
        "was loaded in between, so they overwrite the restored ones"
    };
}

juce::AudioPluginInstance* Session::shared()
{
    if (! sharedTried)
    {
        // Set before the attempt, so a failed creation is neither retried nor reported again;
        // later callers just get nullptr.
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
    // A null hostBypass keeps the bypass parameter in the list, as for VST3.
    for (auto* param : p.getParameters())
        if (facts.hostBypass == nullptr || param != p.getBypassParameter())
            own.add (param);
    return own;
}

namespace
{
    /** Filled while the program starts, by each check's definition. */
    std::vector<const Check*>& registry()
    {
        // Built on first use, since a check in another source may register before this source's
        // own globals are initialised.
        static std::vector<const Check*> checks;
        return checks;
    }
}

Check::Check (const char* checkName, Phase checkPhase, void (*checkRun) (Session&))
    : name (checkName), phase (checkPhase), run (checkRun)
{
    // Only the address is kept, so a Check must outlive every use of the list.
    registry().push_back (this);
}

juce::Array<const Check*> allChecks()
{
    // The order of definition across sources is the linker's; the list's own is not.
    auto sorted = registry();
    // Sorts a copy; names break ties within a phase, so they should differ there for a fixed
    // order.
    std::sort (sorted.begin(), sorted.end(), [] (const Check* a, const Check* b) {
        return a->phase != b->phase ? a->phase < b->phase : std::strcmp (a->name, b->name) < 0;
    });
    return juce::Array<const Check*> (sorted.data(), (int) sorted.size());
}

void runAllChecks (const Factory& create, Report& report, bool isLv2, std::optional<int> orderSeed)
{
    auto checks = allChecks();
    if (orderSeed)
    {
        juce::Random r (*orderSeed);
        // Fisher-Yates: with three checks, the last swaps with one of 0 to 2, then the middle with
        // 0 or 1. The same seed and list repeat the order.
        for (int i = checks.size() - 1; i > 0; --i)
            checks.swap (i, r.nextInt (i + 1));
        juce::StringArray names;
        for (const auto* check : checks)
            names.add (check->name);
        report.note ("order", names.joinIntoString ("; "));
    }

    Session session (create, report, isLv2 ? lv2Facts : vst3Facts);
    for (const auto* check : checks)
        check->run (session);
}

} // namespace pmvalidate
