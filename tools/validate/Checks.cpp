#include "Checks.h"

#include "support/AllocationCounter.h"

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
    class TempoPlayHead final : public juce::AudioPlayHead
    {
    public:
        std::optional<double> bpm;
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            if (bpm)
                info.setBpm (*bpm);
            info.setIsPlaying (true);
            return info;
        }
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
        // Only prepareToPlay: JUCE's hosted VST3 skips a re-setup when the rate and block size
        // it has been told already match, which would leave the plug-in prepared for the old size.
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

    /** Processes `audio` in place in blocks whose sizes come from `nextSize`, counting the
        heap allocations of this thread while the plug-in runs. */
    std::size_t render (juce::AudioPluginInstance& p, juce::AudioBuffer<float>& audio, const std::function<int()>& nextSize)
    {
        juce::MidiBuffer midi;
        std::size_t allocations = 0;
        const int channels = audio.getNumChannels();
        for (int start = 0; start < audio.getNumSamples();)
        {
            const int n = juce::jmin (nextSize(), audio.getNumSamples() - start);
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), channels, start, n);
            {
                pmtest::AllocationCounter counter;
                p.processBlock (view, midi);
                allocations += counter.allocations();
            }
            midi.clear();
            start += n;
        }
        return allocations;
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

    void checkIdentity (const Factory& create, Report& report)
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

        // The wrapper may add the host's own bypass switch (VST3 "Bypass", LV2 "enabled"); the
        // plug-in's parameters are the others. LV2 hosting lists them by URI, not in their order.
        juce::Array<juce::AudioProcessorParameter*> own;
        for (auto* param : p->getParameters())
            if (param != p->getBypassParameter())
                own.add (param);
        report.expect (own.size() == 10, "ten parameters besides the host's bypass", juce::String (own.size()) + " found");

        juce::StringArray problems, ids, order;
        for (const auto& e : expected)
        {
            auto** found = std::find_if (own.begin(), own.end(), [&] (auto* q) { return q->getName (64) == e.name; });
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

    void checkLayouts (juce::AudioPluginInstance& p, Report& report, bool isLv2)
    {
        using Set = juce::AudioChannelSet;
        const bool stereo = p.checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::stereo()));
        const bool mono = p.checkBusesLayoutSupported (layoutOf (Set::mono(), Set::mono()));
        const bool monoToStereo = p.checkBusesLayoutSupported (layoutOf (Set::mono(), Set::stereo()));
        const bool stereoToMono = p.checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::mono()));

        report.expect (stereo, "stereo -> stereo accepted", stereo ? "yes" : "refused");
        if (isLv2)
            report.note ("mono -> mono", juce::String (mono ? "accepted" : "refused")
                                             + ": an LV2 bundle declares fixed ports, which JUCE writes for the default stereo layout");
        else
            report.expect (mono, "mono -> mono accepted", mono ? "yes" : "refused");
        report.expect (! monoToStereo && ! stereoToMono, "mismatched layouts refused",
                       "mono->stereo " + juce::String (monoToStereo ? "accepted" : "refused") + ", stereo->mono "
                           + juce::String (stereoToMono ? "accepted" : "refused"));
    }

    void checkProcessing (juce::AudioPluginInstance& p, Report& report)
    {
        TempoPlayHead head;
        p.setPlayHead (&head);
        juce::Random sizes (17);
        std::size_t allocations = 0;
        juce::StringArray problems;
        int runs = 0;

        for (double rate : { 44100.0, 48000.0, 96000.0 })
            for (int block : { 1, 7, 64, 512, 4096, 0 })
                for (bool withTempo : { true, false })
                {
                    head.bpm = withTempo ? std::optional<double> (97.0) : std::nullopt;
                    const int prepared = block == 0 ? 1024 : block;
                    prepare (p, rate, prepared);
                    auto audio = noise (2, block == 1 ? 2000 : 20000, runs);
                    allocations += render (p, audio, [&] { return block == 0 ? 1 + sizes.nextInt (prepared) : block; });
                    juce::String where;
                    if (! bounded (audio, where))
                        problems.add (juce::String (rate) + " Hz, block " + (block == 0 ? juce::String ("random") : juce::String (block)) + ": " + where);
                    ++runs;
                }

        report.expect (problems.isEmpty(), "noise at 44.1/48/96 kHz, blocks 1, 7, 64, 512, 4096 and random, with and without tempo: finite and within 1",
                       problems.isEmpty() ? juce::String (runs) + " runs" : problems.joinIntoString ("; "));
        report.expect (allocations == 0, "no heap allocation on the processing thread after prepare", juce::String ((int) allocations) + " allocations");

        // Blocks twice the prepared size.
        prepare (p, 48000.0, 512);
        auto audio = noise (2, 16384, 99);
        render (p, audio, [] { return 1024; });
        juce::String where;
        report.expect (bounded (audio, where), "blocks twice the prepared size", where.isEmpty() ? "finite and within 1" : where);

        // Parameter values fuzzed between blocks.
        juce::Random r (5);
        prepare (p, 44100.0, 256);
        bool ok = true;
        for (int n = 0; n < 400 && ok; ++n)
        {
            for (auto* param : p.getParameters())
                if (r.nextInt (3) == 0)
                    param->setValue (r.nextFloat());
            auto block = noise (2, 1 + r.nextInt (256), n);
            render (p, block, [] { return 256; });
            ok = bounded (block, where);
        }
        report.expect (ok, "parameters fuzzed while processing", ok ? "400 blocks finite and within 1" : where);
        for (auto* param : p.getParameters())
            param->setValue (param->getDefaultValue());
        p.setPlayHead (nullptr);
    }

    void checkState (const Factory& create, juce::AudioPluginInstance& a, Report& report)
    {
        juce::MemoryBlock saved;
        a.getStateInformation (saved);
        auto b = create();
        if (b == nullptr)
            return report.fail ("state round trip", "second instance could not be created");
        b->setStateInformation (saved.getData(), (int) saved.getSize());

        juce::StringArray differing;
        for (int i = 0; i < a.getParameters().size(); ++i)
            if (a.getParameters()[i]->getValue() != b->getParameters()[i]->getValue())
                differing.add (a.getParameters()[i]->getName (32));
        report.expect (differing.isEmpty(), "state restores every parameter", differing.isEmpty() ? "equal" : differing.joinIntoString (", "));

        juce::MemoryBlock again;
        b->getStateInformation (again);
        report.expect (again == saved, "saving right after restoring gives the same bytes", juce::String ((int) saved.getSize()) + " bytes");

        auto x = noise (2, 48000, 3), y = x;
        prepare (a, 48000.0, 512);
        prepare (*b, 48000.0, 512);
        render (a, x, [] { return 512; });
        render (*b, y, [] { return 512; });
        const float diff = maxDifference (x, y);
        report.expect (diff == 0.0f, "restored instance renders identical output", "largest difference " + juce::String (diff));
    }

    void checkBlockSplitting (const Factory& create, Report& report)
    {
        // Each instance pulls its own chain; the same instance prepared again starts from the
        // same state, so its output must not depend on how the host cuts the blocks.
        juce::Random r (8);
        juce::StringArray problems;
        int chains = 0;
        for (int n = 0; n < 12; ++n)
        {
            auto p = create();
            if (p == nullptr)
                continue;
            auto whole = noise (2, 30000, n), split = whole;
            prepare (*p, 48000.0, 512);
            render (*p, whole, [] { return 512; });
            prepare (*p, 48000.0, 512);
            render (*p, split, [&] { return 1 + r.nextInt (512); });
            const float diff = maxDifference (whole, split);
            if (diff > 1e-6f)
                problems.add ("chain " + juce::String (n) + " differs by " + juce::String (diff));
            ++chains;
        }
        report.expect (problems.isEmpty(), "output independent of the host's block splitting",
                       problems.isEmpty() ? juce::String (chains) + " pulled chains equal within 1e-6" : problems.joinIntoString ("; "));
    }

    void checkConcurrentParameters (juce::AudioPluginInstance& p, Report& report)
    {
        prepare (p, 48000.0, 512);
        std::atomic<bool> running { true };
        std::thread mover ([&] {
            juce::Random r (21);
            while (running.load())
                for (auto* param : p.getParameters())
                    param->setValueNotifyingHost (r.nextFloat());
        });

        bool ok = true;
        juce::String where;
        for (int n = 0; n < 300 && ok; ++n)
        {
            auto block = noise (2, 512, n);
            render (p, block, [] { return 512; });
            ok = bounded (block, where);
        }
        running = false;
        mover.join();
        report.expect (ok, "parameters moved from a second thread while processing", ok ? "300 blocks finite and within 1" : where);
    }

    void checkEditor (juce::AudioPluginInstance& p, Report& report)
    {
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
            std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
            if (editor != nullptr)
                ++opened;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
        }
        running = false;
        audio.join();

        if (opened == 0)
            report.note ("editor", "the hosted format gave no editor here (no display?)");
        else
            report.expect (opened == 5, "editor opened and closed while processing",
                           juce::String (opened) + " times during " + juce::String (blocks.load()) + " blocks");
    }
}

void runAllChecks (const Factory& create, Report& report, bool isLv2)
{
    checkIdentity (create, report);

    // Layout queries leave a VST3 plug-in in whatever arrangement was asked last, so they get an
    // instance of their own, as a host probing layouts before it settles on one would.
    if (auto probe = create())
        checkLayouts (*probe, report, isLv2);

    auto p = create();
    if (p == nullptr)
        return report.fail ("instantiation", "no instance");
    checkProcessing (*p, report);
    checkState (create, *p, report);
    checkBlockSplitting (create, report);
    checkConcurrentParameters (*p, report);
    checkEditor (*p, report);
}

} // namespace pmvalidate
