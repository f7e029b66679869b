#include "../Rendering.h"

namespace pmvalidate
{

namespace
{
    bool isSwitch (const juce::AudioProcessorParameter& param) { return param.getNumSteps() == 2; }

    /** What the host must read once a state is loaded: the value the state was saved with,
        where a switch is exactly off or on, as the plug-in took it. */
    struct SavedState
    {
        juce::MemoryBlock data;
        std::vector<float> values;
    };

    /** Gives every parameter a random value as a host would, a switch a fraction that the
        plug-in reads as off below one half and as on above it; and saves the state the plug-in
        then holds. Amounts and the mix stay on their 0.1 % grid, so that the plug-in keeps them
        as given. */
    SavedState saveRandomState (juce::AudioPluginInstance& p, const juce::Array<juce::AudioProcessorParameter*>& own, juce::Random& r)
    {
        SavedState saved;
        for (auto* param : own)
        {
            const float v = isSwitch (*param) ? r.nextFloat() : (float) r.nextInt (1001) / 1000.0f;
            param->setValue (v);
            saved.values.push_back (isSwitch (*param) ? (v >= 0.5f ? 1.0f : 0.0f) : v);
        }
        auto audio = noise (2, 512, 1);
        render (p, audio, [] { return 512; });
        p.getStateInformation (saved.data);
        return saved;
    }

    /** Moves every parameter away from the saved state as a host would before it loads one: half
        the switches to another fraction on the same side (0.31 where the state is off, so that
        the plug-in sees no change when the state arrives), the others to the other side. */
    void disturb (const juce::Array<juce::AudioProcessorParameter*>& own, const SavedState& saved, juce::Random& r)
    {
        bool sameSide = true;
        for (int i = 0; i < own.size(); ++i)
        {
            if (! isSwitch (*own[i]))
            {
                own[i]->setValue (r.nextFloat());
                continue;
            }
            const bool onInState = saved.values[(size_t) i] > 0.5f;
            sameSide = ! sameSide;
            const float fraction = 0.05f + 0.4f * r.nextFloat();
            own[i]->setValue (onInState == sameSide ? 0.55f + fraction : fraction);
        }
    }

    /** The parameters whose value in the host is not the saved one. */
    juce::String differences (const juce::Array<juce::AudioProcessorParameter*>& own, const SavedState& saved)
    {
        juce::StringArray found;
        for (int i = 0; i < own.size(); ++i)
            if (std::abs (own[i]->getValue() - saved.values[(size_t) i]) > 1e-6f)
                found.add (own[i]->getName (32) + " reads " + juce::String (own[i]->getValue()) + ", the state holds "
                           + juce::String (saved.values[(size_t) i]));
        return found.joinIntoString (", ");
    }

    void process (juce::AudioPluginInstance& p, int blocks)
    {
        auto audio = noise (2, 512 * blocks, 2);
        render (p, audio, [] { return 512; });
    }

    /** A host reads what a state load did to the parameters from the plug-in, so every value
        must reach it, a switch exactly off or on, also where the plug-in's own reading of the
        value did not change: otherwise the host goes on showing and automating from what it had
        set. Checked with the host's changes made while it plays (a block takes them to the
        plug-in) and, where the format lets it, right before the load, as pluginval does. */
    void run (Session& s)
    {
        auto p = s.create();
        if (p == nullptr)
            return;
        const auto own = s.ownParameters (*p);
        prepare (*p, 48000.0, 512);
        juce::Random r (31);

        const auto checkLoad = [&] (const juce::String& when, bool blockBeforeLoad) {
            const auto saved = saveRandomState (*p, own, r);
            disturb (own, saved, r);
            if (blockBeforeLoad)
                process (*p, 1);
            p->setStateInformation (saved.data.getData(), (int) saved.data.getSize());

            process (*p, s.facts.blocksUntilHostKnowsState);
            const auto atOnce = differences (own, saved);
            process (*p, 2);
            const auto later = differences (own, saved);
            const juce::String blocks = s.facts.blocksUntilHostKnowsState == 0 ? "at once" : "after one block";
            s.report.expect (atOnce.isEmpty() && later.isEmpty(), "the host reads every restored value " + blocks + ", " + when,
                             atOnce.isNotEmpty() ? atOnce : later.isNotEmpty() ? "two blocks later: " + later
                                                                               : "all " + juce::String (own.size()) + " within 1e-6, switches 0 or 1");
        };

        for (int round = 0; round < 3; ++round)
            checkLoad ("host's changes played before the load (round " + juce::String (round + 1) + " of 3)", true);

        const juce::String unplayed ("the host reads every restored value, host's changes made just before the load");
        if (s.facts.changesBeforeLoad != nullptr)
            s.report.note (unplayed, juce::String ("not run: ") + s.facts.changesBeforeLoad);
        else
            for (int round = 0; round < 3; ++round)
                checkLoad ("host's changes made just before the load (round " + juce::String (round + 1) + " of 3)", false);
    }
}

const Check restoredValuesCheck { "restored values reach the host", Phase::restore, run };

} // namespace pmvalidate
