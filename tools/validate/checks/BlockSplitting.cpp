#include "../Rendering.h"

namespace pmvalidate
{

namespace
{
    void run (Session& s)
    {
        // Each instance pulls its own chain. Once its ramps have settled, every prepare starts it
        // from the same state, so whole and randomly cut blocks must render the same. A chain
        // that does not even repeat itself with whole blocks holds Lo-Fi or Glitch, whose
        // generators are seeded per instance; it is counted apart. Glitch draws only once a
        // slice, so two passes can agree by chance: a difference is a fault only if several more
        // whole passes all agree.
        juce::Random r (8);
        juce::StringArray problems;
        int chains = 0, randomised = 0;
        for (int n = 0; n < 12; ++n)
        {
            auto p = s.create();
            if (p == nullptr)
                continue;
            const auto input = noise (2, 96000, n);
            const auto play = [&] (const std::function<int()>& sizes) {
                auto audio = input;
                prepare (*p, 48000.0, 512);
                render (*p, audio, sizes);
                return audio;
            };
            const auto whole = [] { return 512; };
            play (whole);   // settles the amount and mix ramps
            const auto x = play (whole);
            if (maxDifference (x, play (whole)) != 0.0f)
            {
                ++randomised;
                continue;
            }
            const float diff = maxDifference (x, play ([&] { return 1 + r.nextInt (512); }));
            if (diff > 1e-6f && ! repeatsItself (x, [&] { return play (whole); }))
            {
                ++randomised;
                continue;
            }
            if (diff > 1e-6f)
                problems.add ("chain " + juce::String (n) + " differs by " + juce::String (diff));
            ++chains;
        }
        s.report.expect (problems.isEmpty() && chains + randomised == 12, "output independent of the host's block splitting",
                         problems.isEmpty() ? juce::String (chains) + " pulled chains equal within 1e-6; " + juce::String (randomised)
                                                  + " with Lo-Fi's or Glitch's per-instance randomness not comparable"
                                            : problems.joinIntoString ("; "));
    }
}

const Check blockSplittingCheck { "block-split independence", Phase::process, run };

} // namespace pmvalidate
