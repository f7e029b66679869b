/*
 * Checks the three echo types, created by number through the factory, by sending impulses, noise
 * and steady signals through them and looking at single samples. Each case builds a new effect,
 * prepares it with setUp and lets run process a buffer in place, so no delay line or setting
 * carries over to the next case. The tests cover class and mode, bounded output under extreme
 * settings, independence from block size, and audio that mono or empty blocks must not touch.
 */
#include "engine/Slot.h"
#include "fx/DelayFx.h"
#include "fx/FxHarness.h"
#include "fx/ReverseFx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace pmtest;

// One-based type numbers as createEffect takes them.
constexpr int delayType = 4, tapeType = 9, reverseType = 15;
constexpr int echoTypes[] = { delayType, tapeType, reverseType };

TEST (EchoEffects, FactoryServesEachTypeWithItsClassAndMode)
{
    // With all settings 0 the clean delay answers after 0.12 s, the tape delay only after 0.2 s.
    const struct { int type; float at5292; } cases[] = { { delayType, 1.0f }, { tapeType, 0.0f }, { reverseType, 0.0f } };
    for (const auto& c : cases)
    {
        auto fx = pm::createEffect (c.type);
        if (c.type == reverseType)
            EXPECT_NE (dynamic_cast<pm::ReverseFx*> (fx.get()), nullptr);
        else
            EXPECT_NE (dynamic_cast<pm::DelayFx*> (fx.get()), nullptr);

        setUp (*fx, 44100, 0.0f, 0.0f, 0.0f);
        // At 44100 Hz, 0.12 s is sample 5292, just inside these 5300 samples, while 0.2 s is
        // sample 8820, past the end. This tells the two modes of DelayFx apart, which the cast
        // above can't.
        auto b = impulse (1, 5300);
        run (*fx, b, 1);
        EXPECT_EQ (b.getSample (0, 5292), c.at5292) << "type " << c.type;
    }
}

TEST (EchoEffects, AnySettingAndTempoStaysFiniteAndBounded)
{
    const auto settings = outlandishSettings();
    // A beat lasts 60 / bpm seconds: 0 makes that infinite, 1e300 almost nothing, and NaN stays
    // NaN.
    const double tempos[] = { 120.0, std::nan (""), HUGE_VAL, -HUGE_VAL, 1e300, 0.0 };

    // Noise within ±1 repeats at most 1 / (1 − 0.99) times as loud through the clean loop, and
    // through the saturated tape loop at most 1 + 0.99; the reverse delay only attenuates.
    const struct { int type; float bound; } cases[] = { { delayType, 100.0f }, { tapeType, 1.99f }, { reverseType, 1.0f } };

    for (const auto& c : cases)
        for (const auto& p : settings)
            for (double bpm : tempos)
            {
                auto fx = pm::createEffect (c.type);
                setUp (*fx, 44100, p[0], p[1], p[2]);
                auto b = noise (2, 3 * 44100, c.type);
                run (*fx, b, 2, 512, bpm);

                const auto what = ::testing::Message() << "type " << c.type << ", p " << p[0] << " " << p[1] << " " << p[2]
                                                       << ", " << bpm << " BPM";
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < b.getNumSamples(); ++i)
                        ASSERT_LE (std::abs (b.getSample (ch, i)), c.bound) << what << ", sample " << i;   // NaN fails too
            }
}

TEST (EchoEffects, SampleRatesAndBlockSizesGiveTheSameResult)
{
    constexpr int maxBlock = 4096;
    for (int type : echoTypes)
        for (double rate : { 8000.0, 22050.0, 44100.0, 96000.0, 192000.0 })
        {
            const auto input = noise (2, (int) (0.8 * rate), 7);
            juce::AudioBuffer<float> reference;
            // maxBlock must come first, because its run fills the reference that the other sizes
            // have to match exactly.
            for (int block : { maxBlock, 1, 3, 512 })
            {
                auto fx = pm::createEffect (type);
                setUp (*fx, rate, 0.3f, 0.6f, 0.9f, maxBlock);
                // run overwrites its buffer, so each block size starts from a fresh copy of the
                // same noise.
                juce::AudioBuffer<float> b (input);
                run (*fx, b, 2, block);

                if (block == maxBlock)
                {
                    reference = b;
                    // An effect that stayed silent would match itself at every block size, so the
                    // reference has to be audible.
                    EXPECT_GT (b.getMagnitude (0, b.getNumSamples()), 0.1f) << "type " << type << " echoes within 0.8 s";
                    continue;
                }
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < b.getNumSamples(); ++i)
                        ASSERT_EQ (b.getSample (ch, i), reference.getSample (ch, i))
                            << "type " << type << ", " << rate << " Hz, blocks of " << block << ", sample " << i;
            }
        }
}

TEST (EchoEffects, MonoAndEmptyBlocksLeaveOtherAudioAlone)
{
    for (int type : echoTypes)
    {
        auto fx = pm::createEffect (type);
        setUp (*fx, 48000, 0.2f, 0.9f, 0.9f);
        auto b = makeBuffer (2, 48000, [] (int c, int i) { return c == 0 ? std::sin (0.01f * (float) i) : 0.25f; });
        // The buffer has two channels but only one is handed over, so a stray write shows against
        // the constant 0.25 in the second.
        run (*fx, b, 1);
        for (int i = 0; i < b.getNumSamples(); ++i)
            ASSERT_EQ (b.getSample (1, i), 0.25f) << "type " << type;

        float* ptrs[2] = { b.getWritePointer (0), b.getWritePointer (1) };
        const float before = b.getSample (0, 0);
        fx->process (ptrs, 2, 0);
        EXPECT_EQ (b.getSample (0, 0), before) << "type " << type;
    }
}

} // namespace
