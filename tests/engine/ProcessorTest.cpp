/*
 * Drives a whole processor through the test Host and checks what a host would notice: parameters,
 * bypass, bus layouts, chunking, tempo, limiting, the scope feed and the transport. Two ways of
 * looking in are used. A ProbeFx placed in a slot records how the processor prepared and called
 * it, while other tests compare output samples or the scope's FIFO with values worked out by hand.
 * Gains are ramped, so tests that need a settled level first process a warm-up buffer and discard
 * it. The last test renders one second repeatedly after different stopped periods and demands
 * identical samples.
 */
#include "tests/support/Host.h"
#include "tests/support/ProbeFx.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using pmtest::Host;
using pmtest::ProbeFx;

// Position is checked as well as id: mix and the global bypass come first, then an amount and
// bypass pair for each slot. Slot s therefore sits at 2 + 2s and 3 + 2s, so "byp2" is at index 7.
// Ids count slots from 0, the displayed names from 1.
TEST (Processor, DeclaresTenParametersInOrder)
{
    Host host;
    struct Expected { const char* id; const char* name; float defaultValue; };
    const Expected expected[] = {
        { "mix", "Mix", 100.0f }, { "bypass", "Bypass", 0.0f },
        { "amt0", "FX 1 Amount", 50.0f }, { "byp0", "FX 1 Bypass", 0.0f },
        { "amt1", "FX 2 Amount", 50.0f }, { "byp1", "FX 2 Bypass", 0.0f },
        { "amt2", "FX 3 Amount", 50.0f }, { "byp2", "FX 3 Bypass", 0.0f },
        { "amt3", "FX 4 Amount", 50.0f }, { "byp3", "FX 4 Bypass", 0.0f },
    };

    const auto& params = host.processor().getParameters();
    ASSERT_EQ (params.size(), 10);
    for (int i = 0; i < 10; ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, expected[i].id);
        EXPECT_EQ (p->getName (64), expected[i].name);
        // getDefaultValue is normalised to 0..1, so it is converted back to the parameter's own
        // units first; an amount's 0.5 becomes 50.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), expected[i].defaultValue) << expected[i].id;
        // Even positions hold the percentages, mix at 0 and the amounts at 2, 4, 6 and 8. The
        // switches at odd positions have no such range to check.
        if (i == 0 || i % 2 == 0)
        {
            EXPECT_EQ (p->getNormalisableRange().interval, 0.1f);
            EXPECT_EQ (p->getNormalisableRange().end, 100.0f);
        }
    }
}

TEST (Processor, HostsBypassWithThePluginsOwnSwitchExceptUnderLv2)
{
    using Wrapper = juce::AudioProcessor::WrapperType;
    struct Case { Wrapper wrapper; bool ownSwitch; };
    const Case cases[] = {
        { Wrapper::wrapperType_VST3, true }, { Wrapper::wrapperType_AudioUnit, true },
        { Wrapper::wrapperType_Standalone, true }, { Wrapper::wrapperType_LV2, false },
    };
    for (const auto& c : cases)
    {
        // As a format wrapper creates its processor.
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.wrapper);
        PelmoraProcessor processor (1);
        // The wrapper type is JUCE's own setting, read while a processor is constructed. It is put
        // back once the processor exists, so that processors made later do not inherit this case's
        // format.
        juce::AudioProcessor::setTypeOfNextNewPlugin (Wrapper::wrapperType_Undefined);
        EXPECT_EQ (processor.getBypassParameter(), c.ownSwitch ? processor.apvts.getParameter ("bypass") : nullptr)
            << juce::AudioProcessor::getWrapperTypeDescription (c.wrapper);
    }
}

// Input and output must be the same set, and that set mono or stereo. Quadraphonic in and out
// match each other and are still refused.
TEST (Processor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    Host host;
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool ok; };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true }, { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false }, { Set::stereo(), Set::mono(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false }, { Set::disabled(), Set::stereo(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (host.processor().checkBusesLayoutSupported (layout), c.ok)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

/** A host whose slot 0 holds a probe at type 1, full amount, the other slots empty. */
struct ProbeChain : ::testing::Test
{
    std::unique_ptr<Host> hostPtr;
    // Owned by slot 0 of the current host, so it is valid only while that host lives and the slot
    // keeps the effect.
    ProbeFx* probe = nullptr;

    // Replaces any earlier host, and with it the earlier probe. The probe goes in before prepare
    // so that it is prepared with the chain, and type 1 is selected last, which starts the fades
    // that the warm-up then runs out.
    void install (int channels = 2, float output = 0.5f)
    {
        hostPtr = std::make_unique<Host> (channels);
        auto& host = *hostPtr;
        auto fx = std::make_unique<ProbeFx> (output);
        probe = fx.get();
        host.processor().slots[0].setEffect (1, std::move (fx));
        host.clearChain();
        host.prepare (44100.0, 512);
        host.setSlot (0, 1);
        // Let the fade-in and the amount ramp finish.
        auto warm = juce::AudioBuffer<float> (channels, 4096);
        warm.clear();
        host.process (warm);
        // The warm-up was recorded too; clearing the logs leaves each test with the calls it
        // causes itself.
        probe->processSizes.clear();
        probe->tempos.clear();
    }

    // GoogleTest runs this before each test of the fixture, so a test starts with a stereo host;
    // one that needs mono calls install again.
    void SetUp() override { install(); }
};

TEST_F (ProbeChain, LongBlocksAreCutIntoPreparedChunksWithParametersReadPerChunk)
{
    auto& host = *hostPtr;
    // The probe bypasses its own slot during the first chunk: the slot's amount ramp must start
    // with the second chunk, not earlier and not a block later.
    bool toggled = false;
    // The callback runs inside host.process and refers to locals of this test, so no audio may be
    // processed once the test body has returned.
    probe->onProcess = [&] {
        // The cast reaches setValue through the base class, where it is public.
        if (! toggled)
            static_cast<juce::AudioProcessorParameter&> (host.processor().parameters.slots[0].bypass).setValue (1.0f); // as a host does
        toggled = true;
    };

    juce::AudioBuffer<float> buffer (2, 1500);
    buffer.clear();
    host.process (buffer);

    EXPECT_EQ (probe->processSizes, (std::vector<int> { 512, 512, 476 }));
    // The last sample of the first chunk is still at full level although the bypass was set during
    // that chunk: parameters are read before the slots run.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 511), 0.5f);
    // The ramp takes 2205 samples, 50 ms at 44.1 kHz, and sample 512 is already one step down. One
    // step is about 0.00023, so the tolerance would expose a ramp that starts a single sample
    // early or late.
    EXPECT_NEAR (buffer.getSample (0, 512), 0.5f * (1.0f - 1.0f / 2205.0f), 1e-6f);
    // Sample 1499 is step 1499 - 512 + 1 = 988 of the ramp, giving about 0.276. The ramp runs on
    // across the third chunk without restarting.
    EXPECT_NEAR (buffer.getSample (1, 1499), 0.5f * (1.0f - 988.0f / 2205.0f), 1e-5f);
}

TEST_F (ProbeChain, TempoComesFromThePlayHeadOrDefaultsTo120)
{
    auto& host = *hostPtr;
    struct Case { std::optional<double> bpm; bool playHead; double expected; };
    const Case cases[] = {
        { 90.0, true, 90.0 }, { std::nullopt, true, 120.0 }, { std::nullopt, false, 120.0 },
        { std::numeric_limits<double>::quiet_NaN(), true, 120.0 }, { -5.0, true, 120.0 },
    };
    // The cases share one host, so the 90 reported in the first must not linger into the second,
    // where the tempo is missing. NaN and negative tempos count as missing too.
    for (const auto& c : cases)
    {
        if (c.playHead) host.setTempo (c.bpm);
        else host.removePlayHead();
        probe->tempos.clear();
        juce::AudioBuffer<float> buffer (2, 600);
        buffer.clear();
        host.process (buffer);
        // 600 samples make two chunks, 512 and 88, and the probe sees the tempo in both.
        EXPECT_EQ (probe->tempos, (std::vector<double> { c.expected, c.expected }));
    }
}

TEST_F (ProbeChain, ABlockWithoutAPositionKeepsTheTempoLastReported)
{
    // JUCE's LV2 plug-ins get a position only in the cycles the host sends one.
    struct SometimesSilent final : juce::AudioPlayHead
    {
        bool reports = true;
        // An empty result means no position at all, which is different from a position that
        // carries no tempo.
        juce::Optional<PositionInfo> getPosition() const override
        {
            if (! reports)
                return {};
            PositionInfo info;
            info.setBpm (90.0);
            return info;
        }
    } head;

    auto& host = *hostPtr;
    host.processor().setPlayHead (&head);
    // The silent block comes between two reporting ones: it must still run at 90 and not fall back
    // to 120.
    for (bool reports : { true, false, true })
    {
        head.reports = reports;
        probe->tempos.clear();
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        host.process (buffer);
        EXPECT_EQ (probe->tempos, (std::vector<double> { 90.0 })) << (reports ? "reported" : "not reported");
    }
    // The play head is a local, while the fixture's host outlives the test body; detaching it
    // leaves no dangling pointer.
    host.processor().setPlayHead (nullptr);
}

TEST_F (ProbeChain, MonoRunsTheSlotsOnOneChannelAndFeedsTheScopeUnchanged)
{
    install (1, 0.5f);
    auto& host = *hostPtr;
    // The warm-up also fed the scope. Emptying the FIFO puts the next block's first sample at
    // index 0 of the scope buffer.
    host.processor().scopeFifo.reset();
    juce::AudioBuffer<float> buffer (1, 100);
    buffer.clear();
    host.process (buffer);

    EXPECT_EQ (probe->lastChannelCount, 1);
    EXPECT_EQ (probe->numChannels, 1);
    ASSERT_EQ (host.processor().scopeFifo.getNumReady(), 100);
    EXPECT_FLOAT_EQ (host.processor().scopeBuffer[0], 0.5f);
}

TEST (Processor, BypassLeavesOnlyTheSoftLimit)
{
    Host host;
    host.prepare();
    host.clearChain();
    host.setParam ("bypass", 1.0f);
    auto buffer = pmtest::makeBuffer (2, 4096, [] (int, int) { return 0.1f; });
    host.process (buffer);   // ramp to dry

    struct Case { float in, out; };
    // Up to 0.9 in magnitude samples pass unchanged. Above that the excess is bent by 0.9 + 0.1 *
    // tanh((x - 0.9) / 0.1): 0.95 gives tanh(0.5) and about 0.946, while 2.0 gives tanh(11), which
    // rounds to 1 as a float. Infinities must land on 1 and -1, not become NaN.
    const Case cases[] = {
        { 0.5f, 0.5f }, { -0.9f, -0.9f }, { 0.95f, 0.9f + 0.1f * std::tanh (0.5f) },
        { 2.0f, 1.0f }, { -2.0f, -1.0f },
        { std::numeric_limits<float>::infinity(), 1.0f }, { -std::numeric_limits<float>::infinity(), -1.0f },
    };
    for (const auto& c : cases)
    {
        auto b = pmtest::makeBuffer (2, 64, [&] (int, int) { return c.in; });
        host.process (b);
        EXPECT_FLOAT_EQ (b.getSample (0, 63), c.out) << "input " << c.in;
        EXPECT_FLOAT_EQ (b.getSample (1, 0), c.out) << "input " << c.in;
    }
}

TEST (Processor, EmptyBufferChangesNothing)
{
    Host host;
    host.prepare();
    host.processor().scopeFifo.reset();
    // No channels but a length of 256, so code that looks only at the sample count would still try
    // to process it.
    juce::AudioBuffer<float> none (0, 256);
    host.process (none);
    EXPECT_EQ (host.processor().scopeFifo.getNumReady(), 0);
}

TEST (Processor, ScopeFillsTo8191AndDropsTheRest)
{
    Host host;
    host.clearChain();
    host.prepare();
    auto buffer = pmtest::makeBuffer (2, 10000, [] (int c, int) { return c == 0 ? 0.2f : 0.4f; });
    host.process (buffer);

    // A juce::AbstractFifo keeps one place free, so 8192 places hold 8191 samples and the last
    // 1809 of the 10000 are dropped.
    EXPECT_EQ (host.processor().scopeFifo.getNumReady(), 8191);
    // The scope stores the mean of the two channels, (0.2 + 0.4) / 2.
    EXPECT_FLOAT_EQ (host.processor().scopeBuffer[8190], 0.3f);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 9999), 0.2f);   // audio unaffected by the full scope
}

TEST (Processor, TheLimitSeesEverySampleAndTheScopeShowsTheLimitedAudio)
{
    // One loud sample on one channel: where the scope's FIFO still has room, and past where a
    // full one stops taking samples.
    const float limited = 0.9f + 0.1f * std::tanh (11.0f);
    for (int loudAt : { 30, 9999 })
    {
        Host host;
        host.clearChain();
        host.prepare();
        host.processor().scopeFifo.reset();
        auto buffer = pmtest::makeBuffer (2, 10000, [loudAt] (int c, int i) { return c == 1 && i == loudAt ? 2.0f : 0.2f; });
        host.process (buffer);

        EXPECT_FLOAT_EQ (buffer.getSample (1, loudAt), limited) << loudAt;
        EXPECT_FLOAT_EQ (buffer.getSample (0, loudAt), 0.2f) << loudAt;
        // Sample 9999 never reaches the full scope, so only the audio can be checked there. At 30
        // the scope must show about (0.2 + 1.0) / 2 = 0.6; taken before the limit it would be 1.1.
        if (loudAt < 8191)
        {
            EXPECT_FLOAT_EQ (host.processor().scopeBuffer[(size_t) loudAt], (0.2f + limited) * 0.5f);
        }
    }
}

TEST (Processor, ToggleParamFlipsKnownSwitchesOnly)
{
    Host host;
    auto& p = host.processor();
    EXPECT_EQ (host.param ("byp2"), 0.0f);
    p.toggleParam ("byp2");
    EXPECT_EQ (host.param ("byp2"), 1.0f);
    p.toggleParam ("byp2");
    EXPECT_EQ (host.param ("byp2"), 0.0f);

    const auto before = host.saveState();
    p.toggleParam ("nope");
    // Comparing the whole saved state shows that an unknown id changes no other parameter either.
    EXPECT_EQ (host.saveState(), before);
}

TEST (Processor, PrepareUsesAtLeast512AndTheOutputChannelCount)
{
    struct Case { int channels, block, expectedBlock; };
    // 64 is raised to 512, while 2048 is kept. The probe is installed without selecting type 5 in
    // slot 3, so the test expects prepare to reach effects a slot merely holds.
    for (auto c : { Case { 2, 64, 512 }, Case { 2, 2048, 2048 }, Case { 1, 512, 512 } })
    {
        Host host (c.channels);
        auto fx = std::make_unique<ProbeFx>();
        auto* probe = fx.get();
        host.processor().slots[3].setEffect (5, std::move (fx));
        host.prepare (96000.0, c.block);
        EXPECT_EQ (probe->maxBlockSize, c.expectedBlock);
        EXPECT_EQ (probe->numChannels, c.channels);
        EXPECT_EQ (probe->sampleRate, 96000.0);
    }
}

/** A transport that a test starts; while stopped it reports a position only if told to, as
    JUCE's LV2 plug-ins get one only in the cycles the host sends it. */
struct Transport final : juce::AudioPlayHead
{
    bool playing = false, reportsWhileStopped = true;
    juce::Optional<juce::int64> time;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! playing && ! reportsWhileStopped)
            return {};
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setTimeInSamples (time);
        return info;
    }
};

TEST (Processor, AnExportSoundsTheSameHoweverLongTheHostRanStoppedBeforeIt)
{
    // Ardour's LV2 export was seen to run the plug-in on silence a block longer now and then
    // before the timeline began. Effects with clocks of their own (tremolo, ring modulator,
    // reverse delay, pitch shifter) must start the render at the same phase anyway, also when
    // the stopped blocks come without a position, and when the last silent blocks, a pre-roll,
    // are reported as playing from the start already (as Ardour's VST3 hosting does, one block or
    // two) and the render's first block at the start again.
    struct Case { int silentSamples, firstBlock; bool reportsWhileStopped; int prerollBlocks; };
    // The first case is the reference for the others. In it 768 silent samples and a first block
    // of 256 add up to one block of 1024, so the timeline begins inside a host block; 1776 + 272
    // does the same over two blocks. The fourth case has no silence at all.
    const Case cases[] = { { 768, 256, true, 0 }, { 1776, 272, true, 0 }, { 7000, 512, false, 0 }, { 0, 100, false, 0 },
                           { 768, 256, true, 1 }, { 1776, 272, true, 1 }, { 1776, 272, true, 2 } };
    // One type for each slot: the loop below runs to numSlots and indexes this array.
    const int types[] = { (int) pm::FxType::tremolo, (int) pm::FxType::ringModulator,
                          (int) pm::FxType::reverseDelay, (int) pm::FxType::pitchShifter };
    constexpr int blockSize = 1024, renderLength = 48000;

    std::vector<float> first;
    for (const auto& c : cases)
    {
        Host host (2, 7);
        Transport transport;
        transport.reportsWhileStopped = c.reportsWhileStopped;
        host.processor().setPlayHead (&transport);
        host.processor().setNonRealtime (true);
        for (int i = 0; i < pm::numSlots; ++i)
            host.setSlot (i, types[i], 0.3f, 0.6f, 0.4f);
        host.prepare (48000.0, blockSize);

        // Rounded up, since the last silent block may be short: 1776 samples take two blocks, 1024
        // and 752.
        const int silentBlocks = (c.silentSamples + blockSize - 1) / blockSize;
        for (int block = 0, done = 0; done < c.silentSamples; ++block)
        {
            juce::AudioBuffer<float> silence (2, juce::jmin (blockSize, c.silentSamples - done));
            silence.clear();
            // The last prerollBlocks silent blocks claim to be playing. With 1776 samples and one
            // such block, block 0 is stopped and block 1 plays.
            transport.playing = block >= silentBlocks - c.prerollBlocks;
            // Stopped time counts up towards zero, for example -1776 and then -752. Pre-roll
            // blocks all report 0, so with two of them the position stands still, and the render
            // then starts at 0 once more.
            transport.time = transport.playing ? 0 : done - c.silentSamples;
            host.process (silence);
            done += silence.getNumSamples();
        }

        transport.playing = true;
        juce::AudioBuffer<float> render (2, renderLength);
        pmtest::fillSine (render, 330.0, 48000.0, 0.5f);
        // The first block has its own length and later ones are full size until the end cuts the
        // last short; block boundaries thus fall differently between cases and must not be
        // audible.
        for (int start = 0, n = c.firstBlock; start < renderLength; start += n, n = blockSize)
        {
            n = juce::jmin (n, renderLength - start);
            transport.time = start;
            // A view onto the render buffer, so the sine is replaced in place by the output.
            juce::AudioBuffer<float> block (render.getArrayOfWritePointers(), 2, start, n);
            host.process (block);
        }

        const auto* left = render.getReadPointer (0);
        if (first.empty())
        {
            first.assign (left, left + renderLength);
            continue;
        }
        // Compared exactly, because a clock that is off by even one sample would shift the phase;
        // ASSERT stops at the first difference instead of reporting thousands.
        for (int i = 0; i < renderLength; ++i)
            ASSERT_EQ (left[i], first[(size_t) i]) << c.silentSamples << " silent samples before"
                                                   << ", " << c.prerollBlocks << " of them reported as playing, sample " << i;
    }
}

} // namespace
