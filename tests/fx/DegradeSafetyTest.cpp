/*
 * Checks what four effects, made by type number through pm::createEffect, have in common: the
 * class served, bounded output under extreme settings, results that do not depend on block size,
 * and untouched audio where a call covers no channel or sample. The processing tests set up a new
 * effect for each run, send a buffer through it in place and judge that buffer, so no state
 * carries over between cases.
 */
#include "engine/Slot.h"
#include "fx/CrushFx.h"
#include "fx/DistFx.h"
#include "fx/EightBitFx.h"
#include "fx/FxHarness.h"
#include "fx/LoFiFx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace pmtest;

// These numbers go straight to pm::createEffect and must agree with its numbering; the first test
// fails if they drift apart.
constexpr int distType = 11, crushType = 12, loFiType = 18, eightBitType = 19;
constexpr int degradeTypes[] = { distType, crushType, loFiType, eightBitType };

/** Lo-Fi's hiss is random; this setting silences it (about 2e-11) so runs can be compared. */
float thirdSetting (int type) { return type == loFiType ? -1.0f / 3.0f : 0.9f; }

TEST (DegradeEffects, FactoryServesEachTypeWithItsClass)
{
    // A wrong class makes the pointer cast yield null instead of throwing. The created effect is a
    // temporary, so the pointer is only compared and not kept.
    EXPECT_NE (dynamic_cast<pm::DistFx*> (pm::createEffect (distType).get()), nullptr);
    EXPECT_NE (dynamic_cast<pm::CrushFx*> (pm::createEffect (crushType).get()), nullptr);
    EXPECT_NE (dynamic_cast<pm::LoFiFx*> (pm::createEffect (loFiType).get()), nullptr);
    EXPECT_NE (dynamic_cast<pm::EightBitFx*> (pm::createEffect (eightBitType).get()), nullptr);
}

TEST (DegradeEffects, AnySettingStaysFiniteAndOrdinarySettingsRecover)
{
    // The distortion's compensation is at most 0.3 / 0.001; the crusher's steps at most double a
    // sample; the others must merely stay finite (the hiss level follows its formula).
    const struct { int type; float bound; } cases[] = {
        { distType, 300.0f }, { crushType, 2.0f }, { loFiType, std::numeric_limits<float>::max() }, { eightBitType, 4000.0f },
    };
    const float ordinary[3] = { 0.3f, 0.6f, 0.9f };

    for (const auto& c : cases)
        for (const auto& p : outlandishSettings())
            for (double rate : { 8000.0, 192000.0 })
            {
                auto fx = pm::createEffect (c.type);
                setUp (*fx, rate, p[0], p[1], p[2]);
                auto b = noise (2, 20000, c.type);
                // 333 does not divide 20000: 60 full blocks leave 20 samples, so a short last
                // block is covered too.
                run (*fx, b, 2, 333);

                const auto what = ::testing::Message() << "type " << c.type << ", p " << p[0] << " " << p[1] << " " << p[2] << ", " << rate << " Hz";
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < b.getNumSamples(); ++i)
                        ASSERT_LE (std::abs (b.getSample (ch, i)), c.bound) << what << ", sample " << i;   // NaN fails too

                // No state is left poisoned: ordinary settings sound again without a reset. Only
                // an 8-Bit hold of the longest kind (2^24 samples, from a vanishing rate) runs to
                // its end first, as every running hold does.
                fx->setParams (ordinary);
                auto after = noise (2, 4000, 3);
                run (*fx, after, 2);
                ASSERT_TRUE (std::isfinite (after.getMagnitude (0, 4000))) << what;
                // Such a hold can outlast all 4000 samples, so the level checks below would
                // measure the old held value; finiteness is all that is asked here.
                if (c.type == eightBitType && p[1] < -100.0f)
                    continue;
                // Channel 0 is measured over samples 3000 to 3999 only, which gives the state left
                // by the extreme settings 3000 samples to fade.
                EXPECT_LT (after.getMagnitude (0, 3000, 1000), 2.0f) << what;
                EXPECT_GT (after.getMagnitude (0, 3000, 1000), 0.05f) << what;
            }
}

TEST (DegradeEffects, SampleRatesAndBlockSizesGiveTheSameResult)
{
    constexpr int maxBlock = 4096;
    for (int type : degradeTypes)
        for (double rate : { 8000.0, 22050.0, 44100.0, 96000.0, 192000.0 })
        {
            const auto input = noise (2, (int) (0.25 * rate), 7);
            juce::AudioBuffer<float> reference;
            // The largest block must come first, because its run fills the reference for the
            // others. Each run is prepared for maxBlock, so only the length of the process calls
            // differs.
            for (int block : { maxBlock, 1, 3, 512 })
            {
                auto fx = pm::createEffect (type);
                setUp (*fx, rate, 0.3f, 0.6f, thirdSetting (type), maxBlock);
                juce::AudioBuffer<float> b (input);
                run (*fx, b, 2, block);

                if (block == maxBlock)
                {
                    reference = b;
                    // Without this check an effect that returned silence would pass, since silent
                    // runs agree with each other.
                    EXPECT_GT (b.getMagnitude (0, b.getNumSamples()), 0.1f) << "type " << type;
                    continue;
                }
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < b.getNumSamples(); ++i)
                        ASSERT_NEAR (b.getSample (ch, i), reference.getSample (ch, i), 1e-9f)
                            << "type " << type << ", " << rate << " Hz, blocks of " << block << ", sample " << i;
            }
        }
}

TEST (DegradeEffects, MonoLeavesTheSecondChannelAndEmptyBlocksLeaveAudioAlone)
{
    for (int type : degradeTypes)
    {
        auto fx = pm::createEffect (type);
        setUp (*fx, 48000, 0.2f, 0.9f, 0.9f);
        auto b = makeBuffer (2, 48000, [] (int c, int i) { return c == 0 ? std::sin (0.01f * (float) i) : 0.25f; });
        run (*fx, b, 1);
        for (int i = 0; i < b.getNumSamples(); ++i)
            ASSERT_EQ (b.getSample (1, i), 0.25f) << "type " << type;
        EXPECT_GT (b.getMagnitude (0, 0, b.getNumSamples()), 0.1f) << "type " << type;

        float* ptrs[2] = { b.getWritePointer (0), b.getWritePointer (1) };
        const float first = b.getSample (0, 0), second = b.getSample (1, 0);
        // No samples on two channels, then 16 samples on no channels: a stray write would show at
        // sample 0 of either channel.
        fx->process (ptrs, 2, 0);
        fx->process (ptrs, 0, 16);
        EXPECT_EQ (b.getSample (0, 0), first) << "type " << type;
        EXPECT_EQ (b.getSample (1, 0), second) << "type " << type;
    }
}

} // namespace
