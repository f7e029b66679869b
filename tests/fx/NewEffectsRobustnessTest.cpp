#include "engine/Slot.h"
#include "fx/PhaserFx.h"
#include "fx/ReverbFx.h"
#include "fx/RingModFx.h"
#include "fx/TremoloFx.h"
#include "EffectRuns.h"

#include <gtest/gtest.h>

namespace
{
using namespace pmtest;

constexpr int types[] = { 3, 5, 7, 10, 13, 14 };

bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}

TEST (ModulationAndSpaceEffects, FactoryBuildsEachTypeWithItsVariant)
{
    EXPECT_NE (dynamic_cast<pm::TremoloFx*> (pm::createEffect (3).get()), nullptr);
    EXPECT_NE (dynamic_cast<pm::PhaserFx*> (pm::createEffect (7).get()), nullptr);
    EXPECT_NE (dynamic_cast<pm::RingModFx*> (pm::createEffect (13).get()), nullptr);

    const std::pair<int, int> reverbs[] = { { 5, 0 }, { 10, 1 }, { 14, 2 } };
    for (auto [type, mode] : reverbs)
    {
        auto built = pm::createEffect (type);
        ASSERT_NE (dynamic_cast<pm::ReverbFx*> (built.get()), nullptr) << type;
        for (int candidate = 0; candidate < 3; ++candidate)
        {
            pm::ReverbFx direct (candidate);
            start (direct, 44100.0, 512, 2, { 0.5f, 0.5f, 0.5f });
            start (*built, 44100.0, 512, 2, { 0.5f, 0.5f, 0.5f });
            auto a = noise (2, 6000), b = a;
            run (direct, a, 512);
            run (*built, b, 512);
            EXPECT_EQ (maxAbsDifference (a, b) == 0.0f, candidate == mode) << "type " << type << " against mode " << candidate;
        }
    }
}

TEST (ModulationAndSpaceEffects, AnySettingKeepsTheOutputFiniteAndBounded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float big = std::numeric_limits<float>::max();
    const float settings[][3] = {
        { nan, nan, nan }, { inf, inf, inf }, { -inf, -inf, -inf }, { 1e30f, -1e30f, 1e30f },
        { -1e30f, 1e30f, -1e30f }, { big, big, big }, { -big, -big, -big }, { 5.0f, 5.0f, 5.0f },
        { -5.0f, -5.0f, -5.0f }, { 1.6f, 1.6f, 1.6f }, { -0.4f, 3.0f, 12.0f }, { 60.0f, -60.0f, 0.5f },
    };

    for (int type : types)
        for (const auto& p : settings)
        {
            auto fx = pm::createEffect (type);
            start (*fx, 44100.0, 512, 2, { p[0], p[1], p[2] });

            // Two seconds at full scale: a loop that diverges, or only just fails to decay, has
            // grown far beyond this bound by then.
            auto b = noise (2, 88200, 1.0f);
            run (*fx, b, 512);
            EXPECT_TRUE (allFinite (b)) << "type " << type << ", settings " << p[0] << ", " << p[1] << ", " << p[2];
            EXPECT_LT (b.getMagnitude (0, b.getNumSamples()), 64.0f) << "type " << type << ", settings " << p[0] << ", " << p[1] << ", " << p[2];

            // Nothing the outlandish settings did lingers once sane ones arrive.
            const float sane[3] = { 0.5f, 0.5f, 0.5f };
            fx->setParams (sane);
            auto after = noise (2, 4096, 1.0f, 3);
            run (*fx, after, 512);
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
            start (*damaged, 48000.0, 512, channels, { nan, inf, -inf });
            start (*middle, 48000.0, 512, channels, { 0.5f, 0.5f, 0.5f });
            auto a = noise (channels, 20000), b = a;
            run (*damaged, a, 512);
            run (*middle, b, 512);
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
            for (int block : { c.maxBlock, 1, 7, 333 })
            {
                if (block > c.maxBlock)
                    continue;
                auto fx = pm::createEffect (type);
                start (*fx, c.rate, c.maxBlock, c.channels, { 0.8f, 0.3f, 0.6f });
                auto b = noise (c.channels, 9000);
                run (*fx, b, block);
                ASSERT_TRUE (allFinite (b));
                if (block == c.maxBlock)
                    whole = b;
                else
                    EXPECT_EQ (maxAbsDifference (b, whole), 0.0f) << "type " << type << " at " << c.rate << " Hz in blocks of " << block;
            }
            EXPECT_GT (whole.getRMSLevel (0, 0, whole.getNumSamples()), 0.001f) << "type " << type << " at " << c.rate << " Hz";
        }
}

} // namespace
