// The whole processor under every way a host may cut its blocks: random chains whose slots change
// type (from and to empty), settings, bypass and amount, with the mix, the global bypass and the
// tempo moving too, all between blocks and at the same samples in every render. However the
// blocks fall, and whatever block size the processor was prepared for, the output is the same
// bits.
//
// One dependence on the blocks is the slot's rule and stays: an effect that fades out runs for
// the whole of every block that begins while its fade lasts, so past the fade's end by up to a
// block. Its output there weighs nothing, but Glitch and Lo-Fi draw random numbers as they run,
// and their generators go on from those draws when the slot switches back to them (a reset does
// not reseed them). So a slot here takes up a random-drawing type only once.

#include "tests/support/Host.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>
#include <vector>

namespace
{
using pmtest::Host;

constexpr double rate = 44100.0;

/** A change a host or the window makes between two blocks. */
struct Event
{
    int at;
    std::function<void (Host&)> apply;
};

struct Scenario
{
    int seed;
    int channels;
    int length;
    std::vector<Event> events;   // in order of `at`; the first ones at 0 set the chain up
};

/** Events at random distances, short enough that fades and ramps are under way when the next
    one comes. Slots start with `chain` and change among its types and empty where it is given,
    among all types otherwise. */
Scenario makeScenario (int seed, int channels, int length, std::vector<int> chain = {})
{
    Scenario s { seed, channels, length, {} };
    juce::Random r (seed);

    // What each slot holds, and whether it has held a type that draws random numbers.
    std::array<int, pm::numSlots> holding {};
    std::array<std::array<bool, pm::numFxTypes + 1>, pm::numSlots> drewBefore {};
    const auto drawsRandomNumbers = [] (int type) { return type == (int) pm::FxType::glitch || type == (int) pm::FxType::loFi; };

    const auto content = [&] (int slot, int type) {
        if (drawsRandomNumbers (type) && drewBefore[(size_t) slot][(size_t) type] && holding[(size_t) slot] != type)
            type = 0;
        holding[(size_t) slot] = type;
        if (drawsRandomNumbers (type))
            drewBefore[(size_t) slot][(size_t) type] = true;
        const float p0 = r.nextFloat(), p1 = r.nextFloat(), p2 = r.nextFloat();
        return [=] (Host& h) { h.setSlot (slot, type, p0, p1, p2); };
    };
    const auto randomContent = [&] (int slot) {
        const int pick = chain.empty() ? 1 + r.nextInt (pm::numFxTypes) : chain[(size_t) r.nextInt ((int) chain.size())];
        return content (slot, r.nextInt (3) == 0 ? 0 : pick);
    };

    for (int slot = 0; slot < pm::numSlots; ++slot)
        s.events.push_back ({ 0, chain.empty() ? randomContent (slot) : content (slot, chain[(size_t) slot]) });

    for (int at = 200 + r.nextInt (3000); at < length; at += 1 + r.nextInt (4000))
    {
        const int slot = r.nextInt (pm::numSlots);
        switch (r.nextInt (7))
        {
            case 0: case 1:
                s.events.push_back ({ at, randomContent (slot) });
                break;
            case 2:
            {
                const float amount = (float) r.nextInt (1001) * 0.1f;
                s.events.push_back ({ at, [=] (Host& h) { h.setParam (pm::paramIds::amount (slot), amount); } });
                break;
            }
            case 3:
                s.events.push_back ({ at, [=] (Host& h) {
                    const auto id = pm::paramIds::slotBypass (slot);
                    h.setParam (id, h.param (id) > 0.5f ? 0.0f : 1.0f);
                } });
                break;
            case 4:
            {
                const float mix = (float) r.nextInt (1001) * 0.1f;
                s.events.push_back ({ at, [=] (Host& h) { h.setParam (pm::paramIds::mix, mix); } });
                break;
            }
            case 5:
                s.events.push_back ({ at, [] (Host& h) { h.setParam (pm::paramIds::bypass, h.param (pm::paramIds::bypass) > 0.5f ? 0.0f : 1.0f); } });
                break;
            default:
            {
                const int bpm = r.nextInt (5) == 0 ? 0 : 40 + r.nextInt (200);
                s.events.push_back ({ at, [=] (Host& h) { h.setTempo (bpm == 0 ? std::nullopt : std::optional<double> (bpm)); } });
                break;
            }
        }
    }
    return s;
}

juce::AudioBuffer<float> input (int channels, int length)
{
    juce::Random r (5);
    return pmtest::makeBuffer (channels, length, [&r] (int c, int i) {
        return 0.4f * std::sin (0.013f * (float) i * (float) (c + 2)) + 0.3f * (r.nextFloat() - 0.5f);
    });
}

/** How a host cuts the stretch between two events: blocks of `fixed` samples, or random lengths
    up to `fixed` where `randomSeed` is given. */
struct Split
{
    int fixed;
    int randomSeed = 0;
};

std::ostream& operator<< (std::ostream& os, const Split& s)
{
    return s.randomSeed != 0 ? os << "random blocks up to " << s.fixed : os << "blocks of " << s.fixed;
}

juce::AudioBuffer<float> render (const Scenario& s, const Split& split, int preparedBlock)
{
    Host host (s.channels, s.seed);
    host.processor().seedEffectNoise (s.seed);
    host.clearChain();
    host.setTempo (120.0);

    size_t next = 0;
    while (next < s.events.size() && s.events[next].at == 0)
        s.events[next++].apply (host);
    host.prepare (rate, preparedBlock);

    auto audio = input (s.channels, s.length);
    juce::Random sizes (split.randomSeed);
    for (int start = 0; start < s.length;)
    {
        while (next < s.events.size() && s.events[next].at == start)
            s.events[next++].apply (host);
        const int nextEvent = next < s.events.size() ? s.events[next].at : s.length;
        const int wanted = split.randomSeed != 0 ? 1 + sizes.nextInt (split.fixed) : split.fixed;
        const int n = std::min (wanted, nextEvent - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), s.channels, start, n);
        host.process (block);
        start += n;
    }
    return audio;
}

/** The first sample where two renders differ, or −1. */
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int& channel)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (channel = 0; channel < a.getNumChannels(); ++channel)
            if (std::memcmp (a.getReadPointer (channel, i), b.getReadPointer (channel, i), sizeof (float)) != 0)
                return i;
    return -1;
}

TEST (BlockSplits, TheWholeProcessorGivesTheSameBitsHoweverTheHostCutsItsBlocks)
{
    const Split splits[] = { { 1 }, { 7 }, { 64 }, { 4096 }, { 700, 3 }, { 5000, 4 } };
    using T = pm::FxType;
    const std::vector<int> glitchPitchEightBitTremolo { (int) T::glitch, (int) T::pitchShifter, (int) T::eightBit, (int) T::tremolo };
    for (int seed = 1; seed <= 8; ++seed)
    {
        const auto scenario = makeScenario (seed, seed == 6 ? 1 : 2, 3 * (int) rate, seed >= 7 ? glitchPitchEightBitTremolo : std::vector<int> {});
        const auto reference = render (scenario, { 512 }, 512);
        for (const auto& split : splits)
            for (int prepared : { 512, 4096 })
            {
                int channel = 0;
                const int at = firstDifference (render (scenario, split, prepared), reference, channel);
                EXPECT_EQ (at, -1) << "chain " << seed << ", " << split << ", prepared for " << prepared
                                   << ": differs from sample " << at << " on channel " << channel;
            }
    }
}

} // namespace
