#include "Checks.h"

#include "PluginAllocations.h"
#include "X11Host.h"
#include "tools/common/AllocationCounter.h"
#include "tools/common/TempoPlayHead.h"

#include <iostream>
#include <thread>

namespace pmvalidate
{

void Report::pass (const juce::String& check, const juce::String& detail)
{
    std::cout << "[PASS] " << format << ": " << check << (detail.isEmpty() ? "" : " (" + detail + ")") << "\n";
}

void Report::fail (const juce::String& check, const juce::String& detail)
{
    ++failed;
    std::cout << "[FAIL] " << format << ": " << check << ": " << detail << "\n";
}

void Report::note (const juce::String& check, const juce::String& detail)
{
    std::cout << "[NOTE] " << format << ": " << check << ": " << detail << "\n";
}

namespace
{
    /** What JUCE 7.0.5's format wrapper inside the plug-in does, where that decides a check. */
    struct WrapperFacts
    {
        const char* allocations;
        /** Why the check of blocks longer than prepared cannot run; nullptr when it can. */
        const char* oversizedBlocks;
        const char* monoLayout;
    };

    const WrapperFacts vst3Facts {
        "JUCE 7.0.5's VST3 wrapper copies every input bus's channel mapping by value, a std::vector "
        "included, in ClientBufferMapperData::setUpInputChannels (juce_VST3Common.h) before it calls "
        "processBlock: one allocation per input bus per block, whatever the host's bus state or call order",
        "not run: VST3 forbids blocks above the prepared maxSamplesPerBlock, and JUCE 7.0.5's VST3 wrapper "
        "copies the host's channels into a scratch buffer sized for that maximum "
        "(ClientBufferMapperData::setUpInputChannels), so a longer block overruns the heap before the "
        "plug-in runs. The plug-in itself cuts long blocks into prepared chunks (unit tests)",
        nullptr
    };

    const WrapperFacts lv2Facts {
        "JUCE 7.0.5's LV2 wrapper resizes its AudioBuffer to each block's length with keepExistingContent "
        "(LV2PluginInstance::run); AudioBuffer::setSize then reallocates whenever a block is longer than "
        "the one before, although the buffer was sized for the maximum block",
        nullptr,
        "an LV2 bundle declares fixed ports, which JUCE writes for the default stereo layout"
    };

    juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return layout;
    }

    void prepare (juce::AudioPluginInstance& p, double rate, int block)
    {
        // Released first, as a host does when it changes the setup: JUCE's hosted VST3 skips
        // prepareToPlay entirely while it is active with the same rate and block size.
        p.releaseResources();
        p.prepareToPlay (rate, block);
    }

    juce::AudioBuffer<float> noise (int channels, int length, juce::int64 seed)
    {
        juce::Random r (seed);
        juce::AudioBuffer<float> b (channels, length);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                b.setSample (c, i, (r.nextFloat() * 2.0f - 1.0f) * 0.5f);
        return b;
    }

    /** Heap allocations counted on the processing thread, and the blocks they were counted in. */
    struct Tally
    {
        std::size_t allocations = 0;
        int blocks = 0;
        Tally& operator+= (const Tally& other) { allocations += other.allocations; blocks += other.blocks; return *this; }
        juce::String describe() const { return juce::String ((int) allocations) + " allocations in " + juce::String (blocks) + " blocks"; }
    };

    /** Processes `audio` in place in blocks whose sizes come from `nextSize`, counting the heap
        allocations of this thread while the plug-in runs. */
    Tally render (juce::AudioPluginInstance& p, juce::AudioBuffer<float>& audio, const std::function<int()>& nextSize)
    {
        juce::MidiBuffer midi;
        Tally tally;
        const int channels = audio.getNumChannels();
        for (int start = 0; start < audio.getNumSamples();)
        {
            const int n = juce::jmin (nextSize(), audio.getNumSamples() - start);
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), channels, start, n);
            {
                pmtools::AllocationCounter counter;
                p.processBlock (view, midi);
                tally.allocations += counter.allocations();
            }
            ++tally.blocks;
            midi.clear();
            start += n;
        }
        return tally;
    }

    /** True when every sample is finite and no louder than 1; otherwise says where. */
    bool bounded (const juce::AudioBuffer<float>& b, juce::String& where)
    {
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
            {
                const float v = b.getSample (c, i);
                if (! std::isfinite (v) || std::abs (v) > 1.0f)
                {
                    where = "channel " + juce::String (c) + ", sample " + juce::String (i) + " is " + juce::String (v);
                    return false;
                }
            }
        return true;
    }

    float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float worst = 0.0f;
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                worst = juce::jmax (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));
        return worst;
    }

    /** The plug-in's own parameters: the wrapper may add the host's bypass switch (VST3
        "Bypass", LV2 "enabled"), which is the host's and not part of the plug-in's state. */
    juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& p)
    {
        juce::Array<juce::AudioProcessorParameter*> own;
        for (auto* param : p.getParameters())
            if (param != p.getBypassParameter())
                own.add (param);
        return own;
    }

    /** A copy of `source` made through its saved state, as a host reopening a project makes it. */
    std::unique_ptr<juce::AudioPluginInstance> restoredCopy (const Factory& create, juce::AudioPluginInstance& source, juce::MemoryBlock& saved)
    {
        source.getStateInformation (saved);
        auto copy = create();
        if (copy != nullptr)
            copy->setStateInformation (saved.getData(), (int) saved.getSize());
        return copy;
    }

    class Checks
    {
    public:
        Checks (const Factory& f, Report& r, bool isLv2) : create (f), report (r), facts (isLv2 ? lv2Facts : vst3Facts) {}

        void run()
        {
            checkIdentity();

            // Layout queries leave a VST3 plug-in in whatever arrangement was asked last, so they
            // get an instance of their own, as a host probing layouts before it settles on one would.
            if (auto probe = create())
                checkLayouts (*probe);

            auto p = create();
            if (p == nullptr)
                return report.fail ("instantiation", "no instance");
            checkProcessing (*p);
            checkOversizedBlocks (*p);
            checkFuzzedParameters (*p);
            checkConcurrentParameters (*p);
            checkAllocations (*p);
            checkState();
            checkBlockSplitting();
            checkEditor (*p);
        }

    private:
        const Factory& create;
        Report& report;
        const WrapperFacts& facts;
        Tally ownAllocations;

        void checkIdentity()
        {
            int created = 0;
            for (int i = 0; i < 4; ++i)
                created += create() != nullptr ? 1 : 0;
            report.expect (created == 4, "instantiates repeatedly", juce::String (created) + " of 4 instances");

            auto p = create();
            if (p == nullptr)
                return;
            report.expect (p->getName() == "Pelmora", "name", "'" + p->getName() + "'");

            struct Expected { const char* name; float defaultValue; bool isSwitch; };
            const Expected expected[] = {
                { "Mix", 1.0f, false }, { "Bypass", 0.0f, true },
                { "FX 1 Amount", 0.5f, false }, { "FX 1 Bypass", 0.0f, true }, { "FX 2 Amount", 0.5f, false }, { "FX 2 Bypass", 0.0f, true },
                { "FX 3 Amount", 0.5f, false }, { "FX 3 Bypass", 0.0f, true }, { "FX 4 Amount", 0.5f, false }, { "FX 4 Bypass", 0.0f, true },
            };

            // LV2 hosting lists the parameters by URI, not in their order.
            const auto own = ownParameters (*p);
            report.expect (own.size() == 10, "ten parameters besides the host's bypass", juce::String (own.size()) + " found");

            juce::StringArray problems, ids, order;
            for (const auto& e : expected)
            {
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
                if (! e.isSwitch && (param->getText (0.0f, 32).getFloatValue() != 0.0f || param->getText (1.0f, 32).getFloatValue() != 100.0f))
                    problems.add (juce::String (e.name) + " does not run from 0 to 100 (" + param->getText (0.0f, 32) + " .. " + param->getText (1.0f, 32) + ")");
                if (e.isSwitch && param->getNumSteps() != 2)
                    problems.add (juce::String (e.name) + " is not a switch (" + juce::String (param->getNumSteps()) + " steps)");
                if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
                    ids.addIfNotAlreadyThere (hosted->getParameterID());
            }
            report.expect (problems.isEmpty(), "parameter names, ranges and defaults", problems.isEmpty() ? "all ten as declared" : problems.joinIntoString ("; "));
            report.expect (ids.size() == 10, "parameter IDs are distinct", ids.joinIntoString (", "));
            report.note ("parameter order", "the host lists them as " + order.joinIntoString (" "));
        }

        void checkLayouts (juce::AudioPluginInstance& p)
        {
            using Set = juce::AudioChannelSet;
            const bool stereo = p.checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::stereo()));
            const bool mono = p.checkBusesLayoutSupported (layoutOf (Set::mono(), Set::mono()));
            const bool monoToStereo = p.checkBusesLayoutSupported (layoutOf (Set::mono(), Set::stereo()));
            const bool stereoToMono = p.checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::mono()));

            report.expect (stereo, "stereo -> stereo accepted", stereo ? "yes" : "refused");
            if (facts.monoLayout != nullptr)
                report.note ("mono -> mono", juce::String (mono ? "accepted" : "refused") + ": " + facts.monoLayout);
            else
                report.expect (mono, "mono -> mono accepted", mono ? "yes" : "refused");

            if (mono && facts.monoLayout == nullptr)
            {
                // As a host on a mono track: the layout is set before prepare.
                const bool set = p.setBusesLayout (layoutOf (Set::mono(), Set::mono()));
                juce::Random sizes (6);
                prepare (p, 44100.0, 512);
                auto audio = noise (1, 20000, 7);
                ownAllocations += render (p, audio, [&] { return 1 + sizes.nextInt (512); });
                juce::String where;
                report.expect (set && p.getTotalNumOutputChannels() == 1 && bounded (audio, where), "mono noise in random blocks",
                               ! set ? "the layout could not be set" : where.isEmpty() ? "finite and within 1" : where);
            }
            report.expect (! monoToStereo && ! stereoToMono, "mismatched layouts refused",
                           "mono->stereo " + juce::String (monoToStereo ? "accepted" : "refused") + ", stereo->mono "
                               + juce::String (stereoToMono ? "accepted" : "refused"));
        }

        void checkProcessing (juce::AudioPluginInstance& p)
        {
            pmtools::TempoPlayHead head (std::nullopt, true);
            p.setPlayHead (&head);
            juce::Random sizes (17);
            juce::StringArray problems;
            int runs = 0;

            for (double rate : { 44100.0, 48000.0, 96000.0 })
                for (int block : { 1, 7, 64, 512, 4096, 0 })
                    for (bool withTempo : { true, false })
                    {
                        head.setTempo (withTempo ? std::optional<double> (97.0) : std::nullopt);
                        const int prepared = block == 0 ? 1024 : block;
                        prepare (p, rate, prepared);
                        auto audio = noise (2, block == 1 ? 2000 : 20000, runs);
                        ownAllocations += render (p, audio, [&] { return block == 0 ? 1 + sizes.nextInt (prepared) : block; });
                        juce::String where;
                        if (! bounded (audio, where))
                            problems.add (juce::String (rate) + " Hz, block " + (block == 0 ? juce::String ("random") : juce::String (block)) + ": " + where);
                        ++runs;
                    }

            report.expect (problems.isEmpty(), "noise at 44.1/48/96 kHz, blocks 1, 7, 64, 512, 4096 and random, with and without tempo: finite and within 1",
                           problems.isEmpty() ? juce::String (runs) + " runs" : problems.joinIntoString ("; "));
            p.setPlayHead (nullptr);
        }

        void checkOversizedBlocks (juce::AudioPluginInstance& p)
        {
            const juce::String check ("blocks twice the prepared size");
            if (facts.oversizedBlocks != nullptr)
                return report.note (check, facts.oversizedBlocks);

            prepare (p, 48000.0, 512);
            auto audio = noise (2, 16384, 99);
            render (p, audio, [] { return 1024; });
            juce::String where;
            report.expect (bounded (audio, where), check, where.isEmpty() ? "finite and within 1" : where);
        }

        void checkFuzzedParameters (juce::AudioPluginInstance& p)
        {
            // Only the plug-in's own parameters: with the host's bypass on, the wrapper would call
            // processBlockBypassed instead (JUCE's hosted LV2 bypass even takes any value above 0 as on).
            const auto own = ownParameters (p);
            juce::Random r (5);
            prepare (p, 44100.0, 256);
            bool ok = true;
            juce::String where;
            for (int n = 0; n < 400 && ok; ++n)
            {
                for (auto* param : own)
                    if (r.nextInt (3) == 0)
                        param->setValue (r.nextFloat());
                auto block = noise (2, 1 + r.nextInt (256), n);
                ownAllocations += render (p, block, [] { return 256; });
                ok = bounded (block, where);
            }
            report.expect (ok, "parameters fuzzed while processing", ok ? "400 blocks finite and within 1" : where);
            for (auto* param : own)
                param->setValue (param->getDefaultValue());
        }

        void checkConcurrentParameters (juce::AudioPluginInstance& p)
        {
            const auto own = ownParameters (p);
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
                ownAllocations += render (p, block, [] { return 512; });
                ok = bounded (block, where);
            }
            running = false;
            mover.join();
            report.expect (ok, "parameters moved from a second thread while processing", ok ? "300 blocks finite and within 1" : where);
            for (auto* param : own)
                param->setValue (param->getDefaultValue());
        }

        /** The plug-in's processBlock must not allocate; the wrapper JUCE links around it is
            measured separately, with blocks of one size and of random sizes, and described. */
        void checkAllocations (juce::AudioPluginInstance& p)
        {
            report.expect (ownAllocations.allocations == 0,
                           "no heap allocation in the plug-in's processBlock after prepare (all runs above)",
                           ownAllocations.describe());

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
                report.pass ("no heap allocation in the format wrapper either", measured);
            else
                report.note ("heap allocations in JUCE's format wrapper, outside the plug-in's processBlock",
                             measured + ". " + facts.allocations);
        }

        void checkState()
        {
            // A fresh instance with a pulled chain and moved parameters, on legal steps of their
            // 0.1 % grid so that the plug-in keeps them as given. One block delivers them (hosted
            // LV2 sends parameter changes with the next block); the copy gets the same block, as
            // the slots' amount ramps continue from where the last block left them.
            auto a = create();
            if (a == nullptr)
                return;
            juce::Random r (12);
            for (auto* param : ownParameters (*a))
                param->setValue (param->getNumSteps() == 2 ? 0.0f : (float) (300 + r.nextInt (701)) / 1000.0f);
            const auto warmUp = noise (2, 512, 4);
            const auto play = [&] (juce::AudioPluginInstance& p, juce::AudioBuffer<float> audio) {
                prepare (p, 48000.0, 512);
                render (p, audio, [] { return 512; });
                return audio;
            };
            play (*a, warmUp);

            juce::MemoryBlock saved;
            auto b = restoredCopy (create, *a, saved);
            if (b == nullptr)
                return report.fail ("state round trip", "second instance could not be created");

            juce::MemoryBlock again;
            b->getStateInformation (again);
            report.expect (again == saved, "saving right after restoring gives the same bytes",
                           juce::String ((int) saved.getSize()) + " and " + juce::String ((int) again.getSize()) + " bytes");

            // Hosted LV2 learns the restored values from the plug-in's output events of a block.
            play (*b, warmUp);
            const auto ownA = ownParameters (*a), ownB = ownParameters (*b);
            juce::StringArray differing;
            for (int i = 0; i < juce::jmin (ownA.size(), ownB.size()); ++i)
                if (std::abs (ownA[i]->getValue() - ownB[i]->getValue()) > 1e-6f)
                    differing.add (ownA[i]->getName (32) + " " + juce::String (ownA[i]->getValue()) + " became " + juce::String (ownB[i]->getValue()));
            report.expect (differing.isEmpty() && ownA.size() == ownB.size(), "state restores every parameter (the host's bypass aside)",
                           differing.isEmpty() ? "all " + juce::String (ownA.size()) + " equal within 1e-6" : differing.joinIntoString (", "));

            const auto input = noise (2, 48000, 3);
            const auto fromA = play (*a, input);
            const float diff = maxDifference (fromA, play (*b, input));
            if (diff == 0.0f)
                return report.pass ("restored instance renders identical output", "largest difference 0");

            // Lo-Fi's hiss and crackle and Glitch's repeats come from generators seeded per
            // instance, so a chain that holds them never renders the same twice, not even on one
            // instance: then identity of the copy cannot be judged from its output.
            if (! repeatsItself (fromA, [&] { return play (*a, input); }))
                report.note ("restored instance renders identical output",
                             "not decidable: the pulled chain itself renders differently from pass to pass, as a chain with "
                             "Lo-Fi's noise or Glitch's repeats does");
            else
                report.fail ("restored instance renders identical output", "largest difference " + juce::String (diff));
        }

        /** True when `render` gives `reference` again on each of several passes. */
        static bool repeatsItself (const juce::AudioBuffer<float>& reference, const std::function<juce::AudioBuffer<float>()>& render)
        {
            for (int pass = 0; pass < 6; ++pass)
                if (maxDifference (reference, render()) != 0.0f)
                    return false;
            return true;
        }

        void checkBlockSplitting()
        {
            // Each instance pulls its own chain. Once its ramps have settled, every prepare starts
            // it from the same state, so whole and randomly cut blocks must render the same. A
            // chain that does not even repeat itself with whole blocks holds Lo-Fi or Glitch,
            // whose generators are seeded per instance; it is counted apart. Glitch draws only
            // once a slice, so two passes can agree by chance: a difference is a fault only if
            // several more whole passes all agree.
            juce::Random r (8);
            juce::StringArray problems;
            int chains = 0, randomised = 0;
            for (int n = 0; n < 12; ++n)
            {
                auto p = create();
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
            report.expect (problems.isEmpty() && chains + randomised == 12, "output independent of the host's block splitting",
                           problems.isEmpty() ? juce::String (chains) + " pulled chains equal within 1e-6; " + juce::String (randomised)
                                                    + " with Lo-Fi's or Glitch's per-instance randomness not comparable"
                                              : problems.joinIntoString ("; "));
        }

        void checkEditor (juce::AudioPluginInstance& p)
        {
            const juce::String check ("editor opened and closed while processing");
            // JUCE's LV2 host embeds the plug-in's X11 window in an XEmbedComponent, which needs a
            // connection to an X server (without one it dereferences a null Display).
            if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
                return report.note (check, "not run: no X display (run under xvfb-run -a); JUCE's hosted editors need a window system");

            prepare (p, 48000.0, 512);
            std::atomic<bool> running { true };
            std::atomic<int> blocks { 0 };
            std::thread audio ([&] {
                auto block = noise (2, 512, 1);
                juce::MidiBuffer midi;
                while (running.load())
                {
                    p.processBlock (block, midi);
                    ++blocks;
                }
            });

            int opened = 0;
            for (int n = 0; n < 5; ++n)
            {
                std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
                if (editor != nullptr)
                {
                    ++opened;
                    editor->setVisible (true);
                    editor->addToDesktop (0);
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
                }
            }
            running = false;
            audio.join();

            report.expect (opened == 5, check, juce::String (opened) + " of 5 times, during " + juce::String (blocks.load()) + " blocks");
            if (const auto errors = takeXErrors(); errors.isNotEmpty())
                report.note ("X errors while the editor was open", errors);
        }
    };
}

void runAllChecks (const Factory& create, Report& report, bool isLv2)
{
    Checks (create, report, isLv2).run();
}

} // namespace pmvalidate
