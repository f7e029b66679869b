#include "dsp/ReverbNetwork.h"
#include "tests/fx/TestBuffers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

namespace
{
using Parameters = juce::Reverb::Parameters;

/** JUCE's reverb and ours, given the same calls. */
struct Pair
{
    juce::Reverb reference;
    pm::ReverbNetwork network;

    template <typename Call>
    void both (Call&& call)
    {
        call (reference);
        call (network);
    }

    void process (juce::AudioBuffer<float>& expected, juce::AudioBuffer<float>& actual, int start, int n, int channels)
    {
        if (channels == 2)
        {
            reference.processStereo (expected.getWritePointer (0, start), expected.getWritePointer (1, start), n);
            network.processStereo (actual.getWritePointer (0, start), actual.getWritePointer (1, start), n);
        }
        else
        {
            reference.processMono (expected.getWritePointer (0, start), n);
            network.processMono (actual.getWritePointer (0, start), n);
        }
    }
};

/** The first sample whose bits differ, or −1. */
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        if (std::memcmp (a.getReadPointer (channel, i), b.getReadPointer (channel, i), sizeof (float)) != 0)
            return i;
    return -1;
}

struct Narrow
{
    explicit Narrow (bool narrow) { pm::lanes::forceNarrow (narrow); }
    ~Narrow() { pm::lanes::forceNarrow (false); }
};

TEST (ReverbNetwork, GivesJuceReverbsBitsThroughAnySequenceOfCalls)
{
    // Records that ramp every gain, the damping and the feedback up and down, freeze and thaw the
    // network, and bring in a dry level.
    const Parameters records[] = {
        { 0.3f, 0.3f, 0.5f, 0.0f, 0.7f, 0.0f },
        { 0.95f, 0.6f, 0.5f, 0.0f, 1.0f, 0.0f },
        { 0.7125f, 0.15f, 0.5f, 0.0f, 0.85f, 0.0f },
        { 1.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.0f },
        { 0.6f, 0.5f, 0.5f, 0.0f, 1.0f, 1.0f },
        { 0.0f, 1.0f, 0.2f, 1.0f, 0.5f, 0.0f },
    };
    // What happens between blocks, at shares of the render: new records (each while the last may
    // still ramp), a reset, the same rate again and a new rate, whose lines have other sizes.
    struct Event
    {
        double at;
        std::function<void (Pair&, double rate)> call;
    };
    const auto record = [&records] (int i) { return [&records, i] (Pair& p, double) { p.both ([&] (auto& r) { r.setParameters (records[i]); }); }; };
    const Event events[] = {
        { 0.0, record (0) },
        { 0.004, record (1) },
        { 0.2, record (2) },
        { 0.3, record (3) },
        { 0.4, record (4) },
        { 0.5, [] (Pair& p, double) { p.both ([] (auto& r) { r.reset(); }); } },
        { 0.52, record (5) },
        { 0.6, record (1) },
        { 0.7, [] (Pair& p, double rate) { p.both ([rate] (auto& r) { r.setSampleRate (rate); }); } },
        { 0.8, [] (Pair& p, double rate) { p.both ([rate] (auto& r) { r.setSampleRate (rate == 48000.0 ? 44100.0 : 48000.0); }); } },
        { 0.82, record (2) },
    };

    // Rates whose lines are all even, odd or mixed in length, with the shortest all-pass from 5
    // samples (shorter than a vector) up to 979.
    const double rates[] = { 1000.0, 8000.0, 22050.0, 37800.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    struct Blocks
    {
        const char* name;
        std::function<int (juce::Random&)> next;
    };
    const Blocks blockSizes[] = {
        { "1", [] (juce::Random&) { return 1; } },
        { "7", [] (juce::Random&) { return 7; } },
        { "64", [] (juce::Random&) { return 64; } },
        { "512", [] (juce::Random&) { return 512; } },
        { "8192", [] (juce::Random&) { return 8192; } },
        { "random", [] (juce::Random& r) { return 1 + r.nextInt (700); } },
    };
    // Stereo, mono, and the two in turn (mono leaves the second channel's lines and its wet gain
    // where they are).
    const std::function<int (int)> channelPatterns[] = { [] (int) { return 2; }, [] (int) { return 1; },
                                                         [] (int block) { return block % 3 == 2 ? 1 : 2; } };

    for (bool narrow : { false, true })
    {
        const Narrow width (narrow);
        for (double rate : rates)
            for (int pattern = 0; pattern < 3; ++pattern)
                for (const auto& blocks : blockSizes)
                {
                    const int length = (int) (0.3 * rate);
                    auto input = pmtest::noise (2, length, 0.5f, (juce::int64) rate);
                    input.clear (0, (int) (0.85 * length), length - (int) (0.85 * length));   // a decaying tail
                    auto expected = input, actual = input;

                    Pair pair;
                    pair.both ([rate] (auto& r) { r.setSampleRate (rate); });
                    juce::Random sizes (7);
                    size_t nextEvent = 0;
                    for (int start = 0, block = 0; start < length; ++block)
                    {
                        for (; nextEvent < std::size (events) && events[nextEvent].at * length <= start; ++nextEvent)
                            events[nextEvent].call (pair, rate);
                        const int n = std::min (blocks.next (sizes), length - start);
                        pair.process (expected, actual, start, n, channelPatterns[pattern] (block));
                        start += n;
                    }

                    for (int c = 0; c < 2; ++c)
                        ASSERT_EQ (firstDifference (expected, actual, c), -1)
                            << "channel " << c << " at " << rate << " Hz, blocks of " << blocks.name << ", channel pattern "
                            << pattern << (narrow ? ", four lanes" : "");
                }
    }
}

TEST (ReverbNetwork, ResetLeavesNothingOfNonFiniteInputBehind)
{
    // The slot restarts an effect whose output stops being finite with reset(): afterwards the
    // network must sound as JUCE's does after its reset.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (int channels : { 1, 2 })
    {
        Pair pair;
        pair.both ([] (auto& r) { r.setSampleRate (48000.0); });
        auto poisoned = pmtest::noise (2, 4000);
        poisoned.setSample (0, 100, nan);
        poisoned.setSample (1, 200, inf);
        auto copy = poisoned;
        pair.process (poisoned, copy, 0, 4000, channels);
        pair.both ([] (auto& r) { r.reset(); });

        auto expected = pmtest::noise (2, 20000, 0.5f, 3), actual = expected;
        pair.process (expected, actual, 0, 20000, channels);
        ASSERT_TRUE (pmtest::allFinite (actual)) << channels << " channel(s)";
        for (int c = 0; c < channels; ++c)
            EXPECT_EQ (firstDifference (expected, actual, c), -1) << "channel " << c << " of " << channels;
    }
}

TEST (ReverbNetwork, RatesJuceCannotSizeStillGiveBoundedOutput)
{
    // Below about 196 Hz JUCE's shortest line has no samples, and far above the usual rates its
    // sizes overflow; a host that reports such a rate must still get finite output.
    const double rates[] = { 1.0, 100.0, 195.0, 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), 1.0e7 };
    for (double rate : rates)
        for (int channels : { 1, 2 })
        {
            pm::ReverbNetwork network;
            network.setSampleRate (rate);
            network.setParameters ({ 0.95f, 0.6f, 0.5f, 0.0f, 1.0f, 0.0f });
            auto b = pmtest::noise (2, 3000);
            for (int start = 0; start < 3000; start += 300)
            {
                if (channels == 2)
                    network.processStereo (b.getWritePointer (0, start), b.getWritePointer (1, start), 300);
                else
                    network.processMono (b.getWritePointer (0, start), 300);
            }
            EXPECT_TRUE (pmtest::allFinite (b)) << rate << " Hz, " << channels << " channel(s)";
            EXPECT_LE (b.getMagnitude (0, 3000), 4.0f) << rate << " Hz, " << channels << " channel(s)";
        }
}

} // namespace
