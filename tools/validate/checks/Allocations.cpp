#include "AllChecks.h"

#include "../PluginAllocations.h"
#include "../Rendering.h"

namespace pmvalidate
{

namespace
{
    /** The plug-in's processBlock must not allocate; the wrapper JUCE links around it is measured
        separately, with blocks of one size and of random sizes, and described. */
    void run (Session& s)
    {
        auto* shared = s.shared();
        if (shared == nullptr)
            return;
        auto& p = *shared;

        s.report.expect (s.allocations.allocations == 0,
                         "no heap allocation in the plug-in's processBlock after prepare (all runs above)",
                         s.allocations.describe());

        setAllocationScope (AllocationScope::wholeObject);
        juce::Random sizes (3);
        prepare (p, 48000.0, 512);
        auto steady = noise (2, 512 * 40, 1), varied = steady;
        const auto fixed = render (p, steady, [] { return 512; });
        const auto random = render (p, varied, [&] { return 1 + sizes.nextInt (512); });
        setAllocationScope (AllocationScope::processBlock);

        const auto measured = "whole plug-in object: " + fixed.describe() + " of 512 samples, "
                              + random.describe() + " of random sizes";
        if (fixed.allocations == 0 && random.allocations == 0)
            s.report.pass ("no heap allocation in the format wrapper either", measured);
        else
            s.report.note ("heap allocations in JUCE's format wrapper, outside the plug-in's processBlock",
                           measured + ". " + s.facts.allocations);
    }
}

const Check allocationsCheck { "heap allocations while processing", run };

} // namespace pmvalidate
