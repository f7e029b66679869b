/*
 * Changes the plug-in's own parameters at random while noise runs through the shared instance, and
 * requires every block to stay bounded. One check sets them between blocks on the processing
 * thread, the other from a second thread during the blocks. Both add to the session's allocation
 * tally, and both stop at the first bad block, so the report describes that one.
 */
#include "../Rendering.h"

#include <thread>

namespace pmvalidate
{

namespace
{
    // The shared instance serves other checks as well, so they must not inherit random values.
    void resetToDefaults (const juce::Array<juce::AudioProcessorParameter*>& parameters)
    {
        for (auto* param : parameters)
            param->setValue (param->getDefaultValue());
    }

    void runFuzzed (Session& s)
    {
        auto* shared = s.shared();
        if (shared == nullptr)
            return;
        auto& p = *shared;

        // Only the plug-in's own parameters: with LV2's enabled port off, the wrapper would call
        // processBlockBypassed instead (JUCE's LV2 host even takes any value above 0 as off).
        const auto own = s.ownParameters (p);
        juce::Random r (5);
        prepare (p, 44100.0, 256);
        bool ok = true;
        juce::String where;
        for (int n = 0; n < 400 && ok; ++n)
        {
            for (auto* param : own)
                if (r.nextInt (3) == 0)
                    param->setValue (r.nextFloat());
            // nextInt (256) gives 0 to 255, so a block has 1 to 256 samples: never empty, never
            // above the prepared size.
            auto block = noise (2, 1 + r.nextInt (256), n);
            s.allocations += render (p, block, [] { return 256; });
            ok = bounded (block, where);
        }
        s.report.expect (ok, "parameters fuzzed while processing", ok ? "400 blocks finite and within 1" : where);
        resetToDefaults (own);
    }

    void runConcurrent (Session& s)
    {
        auto* shared = s.shared();
        if (shared == nullptr)
            return;
        auto& p = *shared;

        const auto own = s.ownParameters (p);
        prepare (p, 48000.0, 512);
        std::atomic<bool> running { true };
        std::thread mover ([&] {
            juce::Random r (21);
            while (running.load())
                for (auto* param : own)
                    param->setValueNotifyingHost (r.nextFloat());
        });

        bool ok = true;
        juce::String where;
        for (int n = 0; n < 300 && ok; ++n)
        {
            auto block = noise (2, 512, n);
            s.allocations += render (p, block, [] { return 512; });
            ok = bounded (block, where);
        }
        running = false;
        // Joining comes before the reset, or the mover could overwrite the defaults; it also reads
        // the local parameter list by reference.
        mover.join();
        s.report.expect (ok, "parameters moved from a second thread while processing", ok ? "300 blocks finite and within 1" : where);
        resetToDefaults (own);
    }
}

const Check fuzzedParametersCheck { "parameter fuzzing", Phase::process, runFuzzed };
const Check concurrentParametersCheck { "parameter changes from a second thread", Phase::process, runConcurrent };

} // namespace pmvalidate
