#include "tests/support/Host.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
using pmtest::Host;

/** Remembers the last settings it was given, so a test can see what the audio thread applied. */
class LastSettingsFx final : public pm::Fx
{
public:
    void prepare (double, int, int) override {}
    void reset() override {}
    void setParams (const float* p) override
    {
        for (int k = 0; k < 3; ++k)
            last[k].store (p[k]);
    }
    void process (float* const* channels, int numChannels, int numSamples) override
    {
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                channels[c][i] *= 0.5f;
    }
    std::atomic<float> last[3] { { -1.0f }, { -1.0f }, { -1.0f } };
};

/** Runs `messageThreadWork(random)` `operations` times on one thread while another thread
    processes audio in blocks of varying size; returns the largest output magnitude seen. */
float stress (Host& host, int operations, const std::function<void (juce::Random&)>& messageThreadWork)
{
    std::atomic<bool> running { true };
    std::atomic<float> loudest { 0.0f };
    std::thread audio ([&] {
        juce::Random r (1);
        juce::AudioBuffer<float> buffer (2, 2048);
        while (running.load())
        {
            const int n = 1 + r.nextInt (2048);
            buffer.setSize (2, n, false, false, true);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, r.nextFloat() * 2.4f - 1.2f);
            host.process (buffer);
            const float peak = buffer.getMagnitude (0, n);
            if (peak > loudest.load() || ! std::isfinite (peak))
                loudest = std::isfinite (peak) ? peak : std::numeric_limits<float>::infinity();
        }
    });

    juce::Random r (2);
    for (int n = 0; n < operations; ++n)
        messageThreadWork (r);

    running = false;
    audio.join();
    return loudest.load();
}

/** Everything the message thread and the host's state calls do, chosen at random. */
void randomOperation (Host& host, const std::vector<juce::MemoryBlock>& states, juce::Random& r)
{
    auto& p = host.processor();
    const int slot = r.nextInt (pm::numSlots);
    switch (r.nextInt (9))
    {
        case 0: p.roll(); break;
        case 1: host.restoreState (states[(size_t) r.nextInt ((int) states.size())]); break;
        case 2: host.saveState(); break;
        case 3: p.slots[(size_t) r.nextInt (4)].locked = r.nextBool(); break;
        case 4: p.chain.setGlobalLock (r.nextInt (4) == 0); break;
        case 5: p.toggleParam (r.nextBool() ? juce::String (pm::paramIds::bypass) : pm::paramIds::slotBypass (slot)); break;
        case 6: host.setParam (r.nextBool() ? juce::String (pm::paramIds::mix) : pm::paramIds::amount (slot), r.nextFloat() * 100.0f); break;
        case 7: if (auto xml = p.createStateXml()) p.loadStateXml (*xml); break;
        default: host.setSlot (r.nextInt (4), r.nextInt (pm::numFxTypes + 1), r.nextFloat(), r.nextFloat(), r.nextFloat()); break;
    }
}

std::vector<juce::MemoryBlock> someStates()
{
    std::vector<juce::MemoryBlock> states;
    for (int seed = 1; seed <= 8; ++seed)
    {
        Host source (2, seed * 7919);
        source.processor().slots[(size_t) (seed % 4)].locked = seed % 2 == 0;
        states.push_back (source.saveState());
    }
    return states;
}

TEST (Concurrency, AudioStaysBoundedWhileEverythingChanges)
{
    Host host (2, 4);
    host.prepare (48000.0, 512);
    const auto states = someStates();
    const float loudest = stress (host, 20000, [&] (juce::Random& r) { randomOperation (host, states, r); });
    EXPECT_LE (loudest, 1.0f);
}

TEST (Concurrency, NoPublicationIsLost)
{
    Host host (2, 5);
    std::array<std::array<LastSettingsFx*, pm::numFxTypes + 1>, 4> probes {};
    for (size_t i = 0; i < 4; ++i)
        for (int t = 1; t <= pm::numFxTypes; ++t)
        {
            auto fx = std::make_unique<LastSettingsFx>();
            probes[i][(size_t) t] = fx.get();
            host.processor().slots[i].setEffect (t, std::move (fx));
        }
    host.prepare (48000.0, 512);
    const auto states = someStates();

    stress (host, 20000, [&] (juce::Random& r) { randomOperation (host, states, r); });

    // Once the writers stop, one more block applies whatever was published last.
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    host.process (buffer);

    auto& p = host.processor();
    for (size_t i = 0; i < 4; ++i)
    {
        const int type = p.slots[i].type.load();
        if (! pm::isEffectType (type))
            continue;
        for (size_t k = 0; k < 3; ++k)
        {
            const float published = p.slots[i].params[k].load();
            const float applied = probes[i][(size_t) type]->last[k].load();
            EXPECT_TRUE (applied == published || (std::isnan (applied) && std::isnan (published)))
                << "slot " << i << " type " << type << " p" << k << ": applied " << applied << ", published " << published;
        }
    }
}

TEST (Concurrency, LockTogglesFromTwoThreadsAreNeverLost)
{
    // Two threads flip a lock at once, many times: each flip must take effect on its own, so the
    // flips that turned the lock on outnumber those that turned it off by exactly what the lock
    // ends at, and an odd number of flips leaves it the other way round. The threads start each
    // round together, so that their flips meet.
    Host host (2, 7);
    auto& chain = host.processor().chain;
    struct Case
    {
        const char* name;
        std::function<bool()> toggle, read;
    };
    const Case cases[] = {
        { "global lock", [&] { return chain.toggleGlobalLock(); }, [&] { return chain.globalLock(); } },
        { "slot lock", [&] { return chain.toggleSlotLock (2); }, [&] { return chain.slotLocked (2); } },
    };
    constexpr int rounds = 16, flipsPerRound = 250000;
    for (const auto& c : cases)
    {
        const bool before = c.read();
        std::atomic<int> turnedOn { 0 }, turnedOff { 0 }, arrived { 0 };
        const auto flip = [&] (int extra) {
            for (int round = 0; round < rounds; ++round)
            {
                arrived.fetch_add (1);
                while (arrived.load() < 2 * (round + 1)) {}
                int on = 0;
                const int times = flipsPerRound + (round == 0 ? extra : 0);
                for (int n = 0; n < times; ++n)
                    on += c.toggle() ? 1 : 0;
                turnedOn.fetch_add (on);
                turnedOff.fetch_add (times - on);
            }
        };
        std::thread other (flip, 1);
        flip (0);
        other.join();

        const bool after = c.read();
        EXPECT_NE (after, before) << c.name;
        EXPECT_EQ (turnedOn.load() - turnedOff.load(), (int) after - (int) before) << c.name;
    }
}

TEST (Concurrency, PresetLoadsAndHostStateLoadsAtOnce)
{
    // A preset load on the message thread may meet the host's setStateInformation on its own
    // thread; both replace the parameter tree, and neither may read it unguarded meanwhile.
    Host host (2, 6);
    host.prepare (48000.0, 512);
    const auto states = someStates();
    std::vector<std::unique_ptr<juce::XmlElement>> presets;
    for (const auto& state : states)
        presets.push_back (juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()));

    std::thread hostThread ([&] {
        for (int n = 0; n < 400; ++n)
            host.restoreState (states[(size_t) n % states.size()]);
    });
    for (int n = 0; n < 400; ++n)
        host.processor().loadStateXml (*presets[(size_t) (n * 3) % presets.size()]);
    hostThread.join();

    // Whichever load came last, the result is one of the documents, whole.
    const auto last = host.processor().createStateXml();
    int matches = 0;
    for (const auto& preset : presets)
        matches += last->isEquivalentTo (preset.get(), false) ? 1 : 0;
    EXPECT_GE (matches, 1);
}

} // namespace
