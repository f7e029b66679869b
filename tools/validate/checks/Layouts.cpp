#include "../Rendering.h"

namespace pmvalidate
{

namespace
{
    void run (Session& s)
    {
        // Layout queries leave a VST3 plug-in in whatever arrangement was asked last, so they get
        // an instance of their own, as a host probing layouts before it settles on one would.
        auto probe = s.create();
        if (probe == nullptr)
            return;
        auto& p = *probe;

        using Set = juce::AudioChannelSet;
        const bool stereo = p.checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::stereo()));
        const bool mono = p.checkBusesLayoutSupported (layoutOf (Set::mono(), Set::mono()));
        const bool monoToStereo = p.checkBusesLayoutSupported (layoutOf (Set::mono(), Set::stereo()));
        const bool stereoToMono = p.checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::mono()));

        s.report.expect (stereo, "stereo -> stereo accepted", stereo ? "yes" : "refused");
        if (s.facts.monoLayout != nullptr)
            s.report.note ("mono -> mono", juce::String (mono ? "accepted" : "refused") + ": " + s.facts.monoLayout);
        else
            s.report.expect (mono, "mono -> mono accepted", mono ? "yes" : "refused");

        if (mono && s.facts.monoLayout == nullptr)
        {
            // As a host on a mono track: the layout is set before prepare.
            const bool set = p.setBusesLayout (layoutOf (Set::mono(), Set::mono()));
            juce::Random sizes (6);
            prepare (p, 44100.0, 512);
            auto audio = noise (1, 20000, 7);
            s.allocations += render (p, audio, [&] { return 1 + sizes.nextInt (512); });
            juce::String where;
            s.report.expect (set && p.getTotalNumOutputChannels() == 1 && bounded (audio, where), "mono noise in random blocks",
                             ! set ? "the layout could not be set" : where.isEmpty() ? "finite and within 1" : where);
        }
        s.report.expect (! monoToStereo && ! stereoToMono, "mismatched layouts refused",
                         "mono->stereo " + juce::String (monoToStereo ? "accepted" : "refused") + ", stereo->mono "
                             + juce::String (stereoToMono ? "accepted" : "refused"));
    }
}

const Check layoutsCheck { "bus layouts", Phase::layout, run };

} // namespace pmvalidate
