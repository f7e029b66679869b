/*
 * Runs audio blocks through a host while a counter watches for heap allocations, releases and
 * mutex locks, and requires zero of each. The first test shows that the counter does register such
 * calls, which gives the zeros elsewhere their meaning. The others provoke work on the audio
 * thread: type switches in mid-fade, state loads, odd block sizes and settings, and bad samples.
 * Setup calls such as setSlot, restoreState and filling the buffer stay outside the counted scope,
 * so only the processing is held to the rule.
 */
#include "tools/common/AllocationCounter.h"
#include "tests/support/Host.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <mutex>

namespace
{
using pmtools::AllocationCounter;
using pmtest::Host;

/** Processes a block with the counter armed and fails on any heap traffic or mutex lock. */
void processCounted (Host& host, juce::AudioBuffer<float>& buffer, const juce::String& what)
{
    // The counts are copied out so that the counter is gone before the assertions run, as a
    // failure message may itself allocate. A failed ASSERT returns from this helper only, so the
    // caller's loop goes on.
    std::size_t allocations = 0, releases = 0, locks = 0;
    {
        AllocationCounter counter;
        host.process (buffer);
        allocations = counter.allocations();
        releases = counter.deallocations();
        locks = counter.locks();
    }
    ASSERT_EQ (allocations, 0u) << what;
    ASSERT_EQ (releases, 0u) << what;
    ASSERT_EQ (locks, 0u) << what;
}

TEST (RealtimeSafety, CounterSeesAllocations)
{
    AllocationCounter counter;
    // Through volatile pointers, so that the compiler cannot elide the pairs.
    int* volatile p = new int (3);
    delete p;
    void* volatile m = std::malloc (16);
    std::free (m);
    juce::String grown;
    grown.preallocateBytes (4096);
    {
        std::mutex m;
        const std::lock_guard<std::mutex> guard (m);
        juce::CriticalSection section;
        const juce::ScopedLock sl (section);
    }
    // Read before any expectation runs, and while the string is still alive: new, malloc and the
    // string make three allocations, but only delete and free have released anything. The two
    // locks are the std::mutex and the CriticalSection.
    const auto allocations = counter.allocations(), releases = counter.deallocations(), locks = counter.locks();
   #if PELMORA_SANITIZED
    EXPECT_EQ (allocations, 2u);   // the sanitizer owns malloc: only new and delete are seen
    EXPECT_EQ (releases, 1u);
   #else
    EXPECT_EQ (allocations, 3u);
    EXPECT_EQ (releases, 2u);
    EXPECT_EQ (locks, 2u);
   #endif
}

struct Layout { int channels; double rate; int block; };

class EveryTransition : public ::testing::TestWithParam<Layout> {};

TEST_P (EveryTransition, ProcessBlockNeverTouchesTheHeap)
{
    const auto layout = GetParam();
    Host host (layout.channels, 11);
    host.prepare (layout.rate, layout.block);
    host.setTempo (128.0);

    juce::AudioBuffer<float> buffer (layout.channels, layout.block);
    // The sum of the two types picks the row, so neighbouring targets alternate between ordinary
    // values and ones at the edges of the range, 0 and just under 1. The target type gets the row
    // in reverse order, so a switch changes the settings as well.
    const float settings[][3] = { { 0.1f, 0.5f, 0.9f }, { 0.99999988f, 0.0f, 0.5f } };

    // Slot 0 switches between every pair of types (0 included), with a fade running when the next
    // switch arrives; the other slots keep running pulled effects.
    for (int from = 0; from <= pm::numFxTypes; ++from)
        for (int to = 0; to <= pm::numFxTypes; ++to)
        {
            const auto& s = settings[(from + to) % 2];
            host.setSlot (0, from, s[0], s[1], s[2]);
            pmtest::fillSine (buffer, 220.0 + to, layout.rate, 0.5f);
            processCounted (host, buffer, "type " + juce::String (from));
            // Only two blocks follow the switch. With the 0.03 s fade that SharedLinesTest.cpp
            // reckons with, 44100 Hz gives 1323 samples against 1024 processed, so the next switch
            // arrives in mid-fade; the other two layouts fall short of the fade as well.
            host.setSlot (0, to, s[2], s[1], s[0]);
            processCounted (host, buffer, juce::String (from) + " -> " + juce::String (to));
            processCounted (host, buffer, juce::String (from) + " -> " + juce::String (to) + " fading");
        }
}

INSTANTIATE_TEST_SUITE_P (Layouts, EveryTransition,
                          ::testing::Values (Layout { 2, 44100.0, 512 }, Layout { 1, 48000.0, 256 }, Layout { 2, 96000.0, 1024 }),
                          [] (const ::testing::TestParamInfo<Layout>& info) {
                              // Builds names such as stereo_44100Hz_block512. They must be unique
                              // and hold only letters, digits and underscores, hence the cast of
                              // the rate to int.
                              const auto& l = info.param;
                              return (l.channels == 1 ? "mono_" : "stereo_") + std::to_string ((int) l.rate) + "Hz_block" + std::to_string (l.block);
                          });

TEST (RealtimeSafety, StateLoadsRestartEffectsWithoutTouchingTheHeap)
{
    // A loaded state restarts each slot's effect, of an unchanged type too, on the audio thread.
    Host host (2, 7);
    host.prepare (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    for (int type = 0; type <= pm::numFxTypes; ++type)
    {
        // A separate host builds the state, so the host under test meets these types only through
        // restoreState. Even slots take the type itself, 0 included, while odd slots always hold
        // an effect.
        Host source (2, 8);
        for (int i = 0; i < pm::numSlots; ++i)
            source.setSlot (i, i % 2 == 0 ? type : 1 + (type + i) % pm::numFxTypes, 0.3f, 0.6f, 0.9f);
        const auto state = source.saveState();

        // The second load brings the same types again, which covers the restart of an effect whose
        // type does not change.
        for (int load = 0; load < 2; ++load)
        {
            host.restoreState (state);
            pmtest::fillSine (buffer, 220.0 + type, 44100.0, 0.5f);
            processCounted (host, buffer, "state load " + juce::String (load) + " with type " + juce::String (type));
            processCounted (host, buffer, "after state load with type " + juce::String (type));
        }
    }
}

TEST (RealtimeSafety, SwitchesTempoBlockSizesAndOutlandishSettings)
{
    Host host (2, 3);
    host.prepare (44100.0, 512);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Larger than the 512 samples the host was prepared for, so that many of the blocks below
    // exceed the prepared size.
    juce::AudioBuffer<float> buffer (2, 2000);
    juce::Random r (5);

    for (int type = 1; type <= pm::numFxTypes; ++type)
    {
        for (int i = 0; i < 4; ++i)
            host.setSlot (i, 1 + (type + 5 * i) % pm::numFxTypes, 0.3f, 0.6f, 0.9f);
        // Replaces what the loop put in slot 3, so that each type in turn is given settings that
        // are not finite.
        host.setSlot (3, type, nan, inf, -inf);

        for (int n = 0; n < 12; ++n)
        {
            host.setParam ("bypass", (float) (n % 2));
            host.setParam ("mix", (float) (n * 9));
            // Clears the bypass of slots 0 to 3 in turn for n from 0 to 3, sets it for 4 to 7 and
            // clears it again for 8 to 11.
            host.setParam (pm::paramIds::slotBypass (n % 4), (float) (n / 4 % 2));
            if (n % 3 == 0) host.setTempo (std::nullopt);
            else host.setTempo (r.nextBool() ? 10.0 : 60.0 + r.nextInt (200));

            // The first block is a single sample; later ones run from 1 to 1999.
            const int length = n == 0 ? 1 : 1 + r.nextInt (1999);
            // The last argument keeps the existing allocation, which was made for 2000 samples and
            // so holds any length drawn here.
            buffer.setSize (2, length, false, false, true);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < length; ++i)
                    buffer.setSample (c, i, r.nextFloat() * 2.0f - 1.0f);
            processCounted (host, buffer, "type " + juce::String (type) + ", block " + juce::String (length));
        }
    }
}

TEST (RealtimeSafety, BadSamplesRestartEffectsWithoutTouchingTheHeap)
{
    // A bad input sample restarts every running effect, and the one fading out, on the audio
    // thread: slot 0 changes type with the bad block, so that both of its effects restart.
    Host host (2, 9);
    host.prepare (44100.0, 512);
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::max() };
    juce::AudioBuffer<float> buffer (2, 512);
    for (int type = 1; type <= pm::numFxTypes; ++type)
    {
        for (int i = 0; i < pm::numSlots; ++i)
            host.setSlot (i, 1 + (type + 5 * i) % pm::numFxTypes, 0.3f, 0.6f, 0.9f);
        pmtest::fillSine (buffer, 330.0, 44100.0, 0.5f);
        processCounted (host, buffer, "type " + juce::String (type));

        // The loop above gave slot 0 the type after this one, wrapping to 1 at the end, so this is
        // a real change and starts a fade.
        host.setSlot (0, type, 0.5f, 0.5f, 0.5f);
        pmtest::fillSine (buffer, 330.0, 44100.0, 0.5f);
        // Channel and value rotate with the type: type 1 puts infinity in channel 1, type 2 the
        // largest negative float in channel 0, and type 3 a NaN in channel 1.
        buffer.setSample (type % 2, 200, bad[type % 3]);
        processCounted (host, buffer, "bad sample into type " + juce::String (type));
        pmtest::fillSine (buffer, 330.0, 44100.0, 0.5f);
        processCounted (host, buffer, "after the bad sample, type " + juce::String (type));
    }
}

} // namespace
