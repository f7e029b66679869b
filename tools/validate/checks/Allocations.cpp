#include "../Rendering.h"

namespace pmvalidate
{

namespace
{
    /** The whole plug-in call, the format wrapper around the processor included, must not
        allocate once prepared: in every run of the checks before this one, and in runs of one
        block size and of random sizes, where a wrapper that resizes its buffers per block would
        show. */
    void run (Session& s)
    {
        auto* shared = s.shared();
        if (shared == nullptr)
            return;
        auto& p = *shared;

        s.report.expect (s.allocations.allocations == 0, "no heap allocation in the plug-in call after prepare, in all runs above",
                         s.allocations.describe());

        juce::Random sizes (3);
        prepare (p, 48000.0, 512);
        auto steady = noise (2, 512 * 40, 1), varied = steady;
        const auto fixed = render (p, steady, [] { return 512; });
        const auto random = render (p, varied, [&] { return 1 + sizes.nextInt (512); });
        s.report.expect (fixed.allocations == 0 && random.allocations == 0,
                         "no heap allocation in the plug-in call after prepare, at a fixed and at random block sizes",
                         fixed.describe() + " of 512 samples, " + random.describe() + " of random sizes");
    }
}

const Check allocationsCheck { "heap allocations in the whole plug-in call", Phase::tally, run };

} // namespace pmvalidate
