#include "../Rendering.h"

namespace pmvalidate
{

namespace
{
    void run (Session& s)
    {
        // A fresh instance with a pulled chain and moved parameters, on legal steps of their
        // 0.1 % grid so that the plug-in keeps them as given. One block delivers them (hosted
        // LV2 sends parameter changes with the next block); the copy gets the same block, as
        // the slots' amount ramps continue from where the last block left them.
        auto a = s.create();
        if (a == nullptr)
            return;
        juce::Random r (12);
        for (auto* param : s.ownParameters (*a))
            param->setValue (param->getNumSteps() == 2 ? 0.0f : (float) (300 + r.nextInt (701)) / 1000.0f);
        const auto warmUp = noise (2, 512, 4);
        const auto play = [&] (juce::AudioPluginInstance& p, juce::AudioBuffer<float> audio) {
            prepare (p, 48000.0, 512);
            render (p, audio, [] { return 512; });
            return audio;
        };
        play (*a, warmUp);

        juce::MemoryBlock saved;
        auto b = restoredCopy (s.create, *a, saved);
        if (b == nullptr)
            return s.report.fail ("state round trip", "second instance could not be created");

        juce::MemoryBlock again;
        b->getStateInformation (again);
        s.report.expect (again == saved, "saving right after restoring gives the same bytes",
                         juce::String ((int) saved.getSize()) + " and " + juce::String ((int) again.getSize()) + " bytes");

        // Hosted LV2 learns the restored values from the plug-in's output events of a block.
        play (*b, warmUp);
        const auto ownA = s.ownParameters (*a), ownB = s.ownParameters (*b);
        juce::StringArray differing;
        for (int i = 0; i < juce::jmin (ownA.size(), ownB.size()); ++i)
            if (std::abs (ownA[i]->getValue() - ownB[i]->getValue()) > 1e-6f)
                differing.add (ownA[i]->getName (32) + " " + juce::String (ownA[i]->getValue()) + " became " + juce::String (ownB[i]->getValue()));
        s.report.expect (differing.isEmpty() && ownA.size() == ownB.size(), "state restores every parameter of the plug-in's own",
                         differing.isEmpty() ? "all " + juce::String (ownA.size()) + " equal within 1e-6" : differing.joinIntoString (", "));

        const auto input = noise (2, 48000, 3);
        const auto fromA = play (*a, input);
        const float diff = maxDifference (fromA, play (*b, input));
        if (diff == 0.0f)
            return s.report.pass ("restored instance renders identical output", "largest difference 0");

        // Lo-Fi's hiss and crackle and Glitch's repeats come from generators seeded per instance,
        // so a chain that holds them never renders the same twice, not even on one instance:
        // then identity of the copy cannot be judged from its output.
        if (! repeatsItself (fromA, [&] { return play (*a, input); }))
            s.report.note ("restored instance renders identical output",
                           "not decidable: the pulled chain itself renders differently from pass to pass, as a chain with "
                           "Lo-Fi's noise or Glitch's repeats does");
        else
            s.report.fail ("restored instance renders identical output", "largest difference " + juce::String (diff));
    }
}

const Check stateCheck { "state round trip", Phase::restore, run };

} // namespace pmvalidate
