/*
 * Checks what a host sees of the plug-in before any audio runs: that several instances can be
 * created, its name, its bypass and its ten parameters. After the repeated creation, one more
 * instance serves all the remaining checks. Parameters are looked up by name in the plug-in's own
 * list, and deviations are collected as text, so that one run reports them all. The order in which
 * the host lists them is only noted.
 */
#include "../Rendering.h"

namespace pmvalidate
{

namespace
{
    /** A host's bypass button and the plug-in's own "Bypass" are one switch, unless the format
        gives the host a switch of its own. */
    void checkHostBypass (Session& s, juce::AudioPluginInstance& p)
    {
        const juce::String check ("the host's bypass is the plug-in's \"Bypass\"");
        if (s.facts.hostBypass != nullptr)
            return s.report.note (check, juce::String ("not under this format: ") + s.facts.hostBypass);

        // Counts over the host's full list, not just the plug-in's own parameters, so a second
        // "Bypass" added by the wrapper makes this 2 and fails the check.
        int named = 0;
        for (auto* param : p.getParameters())
            named += param->getName (64) == "Bypass" ? 1 : 0;
        auto* hostBypass = p.getBypassParameter();
        s.report.expect (hostBypass != nullptr && hostBypass->getName (64) == "Bypass" && named == 1, check,
                         (hostBypass == nullptr ? juce::String ("the host has none") : "the host's is '" + hostBypass->getName (64) + "'")
                             + ", " + juce::String (named) + " parameters named \"Bypass\"");
    }

    void run (Session& s)
    {
        int created = 0;
        for (int i = 0; i < 4; ++i)
            created += s.create() != nullptr ? 1 : 0;
        s.report.expect (created == 4, "instantiates repeatedly", juce::String (created) + " of 4 instances");

        auto p = s.create();
        if (p == nullptr)
            return;
        s.report.expect (p->getName() == "Pelmora", "name", "'" + p->getName() + "'");

        // Default values are normalised to 0..1, the scale getDefaultValue() uses, not the 0 to
        // 100 that the parameter text shows.
        struct Expected { const char* name; float defaultValue; bool isSwitch; };
        const Expected expected[] = {
            { "Mix", 1.0f, false }, { "Bypass", 0.0f, true },
            { "FX 1 Amount", 0.5f, false }, { "FX 1 Bypass", 0.0f, true }, { "FX 2 Amount", 0.5f, false }, { "FX 2 Bypass", 0.0f, true },
            { "FX 3 Amount", 0.5f, false }, { "FX 3 Bypass", 0.0f, true }, { "FX 4 Amount", 0.5f, false }, { "FX 4 Bypass", 0.0f, true },
        };

        // LV2 hosting lists the parameters by URI, not in their order.
        const auto own = s.ownParameters (*p);
        s.report.expect (own.size() == 10, s.facts.hostBypass != nullptr ? "exactly ten parameters besides the host's bypass" : "exactly ten parameters",
                         juce::String (own.size()) + " found");
        checkHostBypass (s, *p);

        juce::StringArray problems, ids, order;
        for (const auto& e : expected)
        {
            // The search yields a pointer into the array, so its distance from begin() is the
            // parameter's position in the host's list. With a duplicated name the first match is
            // taken.
            auto* const* found = std::find_if (own.begin(), own.end(), [&] (auto* q) { return q->getName (64) == e.name; });
            if (found == own.end())
            {
                problems.add (juce::String ("no parameter named '") + e.name + "'");
                continue;
            }
            auto* param = *found;
            order.add (juce::String ((int) (found - own.begin())));
            if (std::abs (param->getDefaultValue() - e.defaultValue) > 1e-6f)
                problems.add (juce::String (e.name) + " defaults to " + juce::String (param->getDefaultValue()));
            // The ends of the normalised range are turned into text and the leading number is read
            // back, so a unit after it does not matter: "100 %" reads as 100.
            if (! e.isSwitch && (param->getText (0.0f, 32).getFloatValue() != 0.0f || param->getText (1.0f, 32).getFloatValue() != 100.0f))
                problems.add (juce::String (e.name) + " does not run from 0 to 100 (" + param->getText (0.0f, 32) + " .. " + param->getText (1.0f, 32) + ")");
            if (e.isSwitch && param->getNumSteps() != 2)
                problems.add (juce::String (e.name) + " is not a switch (" + juce::String (param->getNumSteps()) + " steps)");
            // A repeated ID is not added again, so two parameters sharing one leave nine here and
            // fail the count of ten below. A parameter that is missing or is not of the hosted
            // type adds no ID either.
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
                ids.addIfNotAlreadyThere (hosted->getParameterID());
        }
        s.report.expect (problems.isEmpty(), "parameter names, ranges and defaults", problems.isEmpty() ? "all ten as declared" : problems.joinIntoString ("; "));
        s.report.expect (ids.size() == 10, "parameter IDs are distinct", ids.joinIntoString (", "));
        s.report.note ("parameter order", "the host lists them as " + order.joinIntoString (" "));
    }
}

const Check identityCheck { "instantiation, name and the ten parameters", Phase::describe, run };

} // namespace pmvalidate
