/*
 * Renders noise through the shared instance under many host settings and requires finite output
 * within 1. The first check prepares anew for each combination of sample rate, block size and
 * tempo; the second sends blocks longer than the prepared size, unless the format's facts give a
 * reason not to.
 */
#include "../Rendering.h"
#include "tools/common/TempoPlayHead.h"

namespace pmvalidate
{

namespace
{
    void runRatesAndBlocks (Session& s)
    {
        auto* shared = s.shared();
        if (shared == nullptr)
            return;
        auto& p = *shared;

        pmtools::TempoPlayHead head (std::nullopt, true);
        p.setPlayHead (&head);
        juce::Random sizes (17);
        juce::StringArray problems;
        int runs = 0;

        // 3 rates, 6 block sizes and 2 tempo states make 36 runs. Block 0 stands for random sizes:
        // it prepares for 1024 samples and draws 1 to 1024 for each block.
        for (double rate : { 44100.0, 48000.0, 96000.0 })
            for (int block : { 1, 7, 64, 512, 4096, 0 })
                for (bool withTempo : { true, false })
                {
                    head.setTempo (withTempo ? std::optional<double> (97.0) : std::nullopt);
                    const int prepared = block == 0 ? 1024 : block;
                    prepare (p, rate, prepared);
                    // One-sample blocks get a shorter input, which keeps that case to 2000 calls
                    // instead of 20000. The run number is the seed, so each run has its own noise.
                    auto audio = noise (2, block == 1 ? 2000 : 20000, runs);
                    s.allocations += render (p, audio, [&] { return block == 0 ? 1 + sizes.nextInt (prepared) : block; });
                    juce::String where;
                    if (! bounded (audio, where))
                        problems.add (juce::String (rate) + " Hz, block " + (block == 0 ? juce::String ("random") : juce::String (block)) + ": " + where);
                    ++runs;
                }

        s.report.expect (problems.isEmpty(), "noise at 44.1/48/96 kHz, blocks 1, 7, 64, 512, 4096 and random, with and without tempo: finite and within 1",
                         problems.isEmpty() ? juce::String (runs) + " runs" : problems.joinIntoString ("; "));
        // The play head is a local of this method while the instance lives on, so it must be
        // detached before returning.
        p.setPlayHead (nullptr);
    }

    void runOversizedBlocks (Session& s)
    {
        auto* shared = s.shared();
        if (shared == nullptr)
            return;
        auto& p = *shared;

        const juce::String check ("blocks twice the prepared size");
        if (s.facts.oversizedBlocks != nullptr)
            return s.report.note (check, s.facts.oversizedBlocks);

        prepare (p, 48000.0, 512);
        auto audio = noise (2, 16384, 99);
        // The returned tally is dropped, so allocations in these blocks do not count in the
        // session's total.
        render (p, audio, [] { return 1024; });
        juce::String where;
        s.report.expect (bounded (audio, where), check, where.isEmpty() ? "finite and within 1" : where);
    }
}

const Check processingCheck { "processing at several rates and block sizes, with and without a tempo", Phase::process, runRatesAndBlocks };
const Check oversizedBlocksCheck { "blocks longer than prepared", Phase::process, runOversizedBlocks };

} // namespace pmvalidate
