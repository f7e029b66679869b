#include "../Rendering.h"

#include <thread>

namespace pmvalidate
{

namespace
{
    /** Hosts start new audio threads (a device change, an export, a plug-in moved to another
        worker): the first block on each must not allocate either, where thread-local storage of
        a shared object loaded at run time would be set up on first use. Each first block carries
        parameter changes, made on the audio thread as a host plays its automation, since the
        wrapper's per-thread state is used in applying them. */
    void run (Session& s)
    {
        auto* shared = s.shared();
        if (shared == nullptr)
            return;
        auto& p = *shared;

        prepare (p, 48000.0, 512);
        auto warm = noise (2, 512, 1);
        render (p, warm, [] { return 512; });

        constexpr int threads = 4;
        const auto own = s.ownParameters (p);
        Tally tally;
        for (int n = 0; n < threads; ++n)
            std::thread ([&] {
                for (auto* param : own)
                    param->setValue (n % 2 == 0 ? 0.25f : 0.75f);
                auto audio = noise (2, 1024, n);
                tally += render (p, audio, [] { return 512; });
            }).join();

        s.report.expect (tally.allocations == 0, "no heap allocation in the first blocks of new audio threads",
                         tally.describe() + " on " + juce::String (threads) + " threads");
    }
}

const Check freshThreadsCheck { "blocks on new threads", Phase::tally, run };

} // namespace pmvalidate
