/*
 * Puts the tremolo, the phaser, the ring modulator and the three reverbs through the same trials,
 * each built by its type number through the factory. The first test ties the numbers to classes
 * and reverb modes; the others loop over the list of types and try wild settings, non-finite
 * settings, and many rates and block sizes. Apart from the finiteness and level checks, they
 * compare two renders of the same noise and ask for a difference of exactly zero.
 */
#include "engine/Slot.h"
#include "fx/PhaserFx.h"
#include "fx/ReverbFx.h"
#include "fx/RingModFx.h"
#include "fx/TremoloFx.h"
#include "fx/FxHarness.h"
#include "fx/TestBuffers.h"

#include <gtest/gtest.h>

namespace
{
using namespace pmtest;

// 3 is the tremolo, 7 the phaser and 13 the ring modulator; 5, 10 and 14 are reverbs in modes 0, 1
// and 2. A type added here joins every loop below.
constexpr int types[] = { 3, 5, 7, 10, 13, 14 };

TEST (ModulationAndSpaceEffects, FactoryBuildsEachTypeWithItsVariant)
{
    // The cast gives null for any other class, and the temporary effect lives until the end of the
    // statement, long enough to be examined.
    EXPECT_NE (dynamic_cast<pm::TremoloFx*> (pm::createEffect (3).get()), nullptr);
    EXPECT_NE (dynamic_cast<pm::PhaserFx*> (pm::createEffect (7).get()), nullptr);
    EXPECT_NE (dynamic_cast<pm::RingModFx*> (pm::createEffect (13).get()), nullptr);

    const std::pair<int, int> reverbs[] = { { 5, 0 }, { 10, 1 }, { 14, 2 } };
    for (auto [type, mode] : reverbs)
    {
        auto built = pm::createEffect (type);
        ASSERT_NE (dynamic_cast<pm::ReverbFx*> (built.get()), nullptr) << type;
        // Each built reverb is played against all three modes and must match its own alone. This
        // also fails if two modes sound the same, which a single comparison would miss.
        for (int candidate = 0; candidate < 3; ++candidate)
        {
            pm::ReverbFx direct (candidate);
            setUp (direct, 44100.0, 0.5f, 0.5f, 0.5f, 512, 2);
            // The built effect is reused for each candidate, so it is set up again to start level
            // with the new direct one.
            setUp (*built, 44100.0, 0.5f, 0.5f, 0.5f, 512, 2);
            auto a = noise (2, 6000), b = a;
            run (direct, a, a.getNumChannels());
            run (*built, b, b.getNumChannels());
            EXPECT_EQ (maxAbsDifference (a, b) == 0.0f, candidate == mode) << "type " << type << " against mode " << candidate;
        }
    }
}

TEST (ModulationAndSpaceEffects, AnySettingKeepsTheOutputFiniteAndBounded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float big = std::numeric_limits<float>::max();
    // Besides NaN and the infinities, these hold finite values so large that scaling them can
    // overflow, and values only a little outside 0 to 1, which could push a feedback gain just
    // past stability.
    const float settings[][3] = {
        { nan, nan, nan }, { inf, inf, inf }, { -inf, -inf, -inf }, { 1e30f, -1e30f, 1e30f },
        { -1e30f, 1e30f, -1e30f }, { big, big, big }, { -big, -big, -big }, { 5.0f, 5.0f, 5.0f },
        { -5.0f, -5.0f, -5.0f }, { 1.6f, 1.6f, 1.6f }, { -0.4f, 3.0f, 12.0f }, { 60.0f, -60.0f, 0.5f },
    };

    for (int type : types)
        for (const auto& p : settings)
        {
            auto fx = pm::createEffect (type);
            setUp (*fx, 44100.0, p[0], p[1], p[2], 512, 2);

            // Two seconds at full scale: a loop that diverges, or only just fails to decay, has
            // grown far beyond this bound by then.
            auto b = noise (2, 88200, 1.0f);
            run (*fx, b, b.getNumChannels());
            EXPECT_TRUE (allFinite (b)) << "type " << type << ", settings " << p[0] << ", " << p[1] << ", " << p[2];
            EXPECT_LT (b.getMagnitude (0, b.getNumSamples()), 64.0f) << "type " << type << ", settings " << p[0] << ", " << p[1] << ", " << p[2];

            // Nothing the outlandish settings did lingers once sane ones arrive.
            const float sane[3] = { 0.5f, 0.5f, 0.5f };
            // The same instance goes on with its delay lines and filters as they are, so a NaN
            // caught in its state would come out here.
            fx->setParams (sane);
            auto after = noise (2, 4096, 1.0f, 3);
            run (*fx, after, after.getNumChannels());
            EXPECT_TRUE (allFinite (after)) << "type " << type;
        }
}

TEST (ModulationAndSpaceEffects, NonFiniteSettingsPlayAsTheMiddleSetting)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (int type : types)
        for (int channels : { 1, 2 })
        {
            auto damaged = pm::createEffect (type), middle = pm::createEffect (type);
            // Each setting gets a different non-finite value, and all must act as 0.5. An infinity
            // is therefore not clamped to the end of the range as a large finite value might be.
            setUp (*damaged, 48000.0, nan, inf, -inf, 512, channels);
            setUp (*middle, 48000.0, 0.5f, 0.5f, 0.5f, 512, channels);
            auto a = noise (channels, 20000), b = a;
            run (*damaged, a, a.getNumChannels());
            run (*middle, b, b.getNumChannels());
            EXPECT_EQ (maxAbsDifference (a, b), 0.0f) << "type " << type << ", " << channels << " channel(s)";
        }
}

TEST (ModulationAndSpaceEffects, EveryRateAndBlockSizeGivesTheSameResult)
{
    struct Case { double rate; int maxBlock; int channels; };
    const Case cases[] = {
        { 8000.0, 512, 2 }, { 22050.0, 512, 1 }, { 44100.0, 1, 2 }, { 96000.0, 4096, 1 }, { 192000.0, 512, 2 }, { 192000.0, 4096, 2 },
    };

    for (int type : types)
        for (const auto& c : cases)
        {
            juce::AudioBuffer<float> whole;
            // The largest block comes first because its render becomes the reference for the
            // smaller ones.
            for (int block : { c.maxBlock, 1, 7, 333 })
            {
                // An effect is never handed more samples than it was prepared for, so a maximum of
                // 1 leaves only blocks of 1.
                if (block > c.maxBlock)
                    continue;
                auto fx = pm::createEffect (type);
                setUp (*fx, c.rate, 0.8f, 0.3f, 0.6f, c.maxBlock, c.channels);
                auto b = noise (c.channels, 9000);
                run (*fx, b, b.getNumChannels(), block);
                ASSERT_TRUE (allFinite (b));
                if (block == c.maxBlock)
                    whole = b;
                else
                    EXPECT_EQ (maxAbsDifference (b, whole), 0.0f) << "type " << type << " at " << c.rate << " Hz in blocks of " << block;
            }
            // Two silent renders would also match, so some output is required. At 192 kHz the
            // reverb's shortest comb takes about 4860 samples, which the 9000 rendered here
            // outlast.
            EXPECT_GT (whole.getRMSLevel (0, 0, whole.getNumSamples()), 0.001f) << "type " << type << " at " << c.rate << " Hz";
        }
}

} // namespace
