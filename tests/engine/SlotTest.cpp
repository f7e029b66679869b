#include "engine/Slot.h"
#include "tests/support/ProbeFx.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using pmtest::ProbeFx;

constexpr double rate = 44100.0;
constexpr int fadeLength = 1323;   // 30 ms at 44.1 kHz
constexpr int rampLength = 2205;   // 50 ms at 44.1 kHz
constexpr float input = 0.25f;

/** A slot whose types 1 and 2 are probes writing 1.0 and −1.0. */
struct SlotFixture : ::testing::Test
{
    pm::Slot slot;
    ProbeFx* one = nullptr;
    ProbeFx* two = nullptr;
    juce::AudioBuffer<float> buffer { 2, 512 };

    void SetUp() override
    {
        auto a = std::make_unique<ProbeFx> (1.0f);
        auto b = std::make_unique<ProbeFx> (-1.0f);
        one = a.get();
        two = b.get();
        slot.setEffect (1, std::move (a));
        slot.setEffect (2, std::move (b));
        slot.prepare (rate, 512, 2);
    }

    /** Runs n samples of constant input through the slot and returns channel 0. */
    std::vector<float> run (int n, float amount = 1.0f, int channels = 2)
    {
        std::vector<float> out;
        while (n > 0)
        {
            const int m = std::min (n, 512);
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), input, m);
            slot.process (buffer.getArrayOfWritePointers(), channels, m, amount, 120.0);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + m);
            n -= m;
        }
        return out;
    }

    /** Lets the amount ramp settle at full amount on an idle slot. */
    void settleAmount() { run (rampLength + 512); }
};

TEST_F (SlotFixture, FadesInFromDryOverThirtyMilliseconds)
{
    settleAmount();
    slot.publish (1, 0.1f, 0.2f, 0.3f);
    const auto out = run (2048);

    for (int j : { 0, 1, 661, 1322 })
    {
        const float w = (float) (fadeLength - j) / (float) fadeLength;
        EXPECT_FLOAT_EQ (out[(size_t) j], 1.0f * (1.0f - w) + input * w) << "sample " << j;
    }
    EXPECT_FLOAT_EQ (out[0], input);   // the first sample is entirely the old (dry) signal
    EXPECT_FLOAT_EQ (out[fadeLength], 1.0f);
    EXPECT_FLOAT_EQ (out[2047], 1.0f);

    EXPECT_EQ (one->resets, 2);   // one from prepare(), one from the switch
    ASSERT_EQ (one->settings.size(), 1u);
    EXPECT_EQ (one->settings[0], (std::array<float, 3> { 0.1f, 0.2f, 0.3f }));
}

TEST_F (SlotFixture, SettingsChangeWithoutResetOrFade)
{
    settleAmount();
    slot.publish (1, 0.5f, 0.5f, 0.5f);
    run (2048);
    const int resets = one->resets;

    slot.publish (1, 0.7f, 0.8f, 0.9f);
    const auto out = run (16);

    EXPECT_EQ (one->resets, resets);
    ASSERT_EQ (one->settings.size(), 2u);
    EXPECT_EQ (one->settings[1], (std::array<float, 3> { 0.7f, 0.8f, 0.9f }));
    EXPECT_FLOAT_EQ (out[0], 1.0f);
}

TEST_F (SlotFixture, EmptyingFadesToDryThenLeavesAudioUntouched)
{
    settleAmount();
    slot.publish (1, 0.5f, 0.5f, 0.5f);
    run (2048);
    const auto processed = one->processSizes.size();

    slot.publish (0, 0.5f, 0.5f, 0.5f);
    const auto out = run (fadeLength + 600);
    EXPECT_FLOAT_EQ (out[0], 1.0f);
    EXPECT_FLOAT_EQ (out[fadeLength], input);
    EXPECT_FLOAT_EQ (out[fadeLength + 599], input);

    // Once idle the effect is no longer called.
    const auto afterFade = one->processSizes.size();
    run (1024);
    EXPECT_EQ (one->processSizes.size(), afterFade);
    EXPECT_GT (afterFade, processed);
}

TEST_F (SlotFixture, SwitchDuringFadeRestartsFromTheIncomingEffect)
{
    settleAmount();
    slot.publish (1, 0.5f, 0.5f, 0.5f);
    run (100);                    // 1 is fading in
    slot.publish (2, 0.5f, 0.5f, 0.5f);
    const auto out = run (fadeLength + 1);

    EXPECT_FLOAT_EQ (out[0], 1.0f);                 // entirely the effect that was fading in
    EXPECT_FLOAT_EQ (out[fadeLength], -1.0f);
    EXPECT_EQ (two->resets, 2);
}

TEST_F (SlotFixture, FreshStartSoundsAtOnceAndNothingOfWhatPlayedBefore)
{
    // A loaded state must not depend on what the slot played: no fade from the old effect, which
    // is not run again.
    struct Case { int type; float first; };
    settleAmount();
    for (const Case c : { Case { 2, -1.0f }, Case { 0, input } })
    {
        slot.publish (1, 0.5f, 0.5f, 0.5f);
        run (fadeLength + 512);
        const auto calls = one->processSizes.size();

        slot.publishFresh (c.type, 0.5f, 0.5f, 0.5f);
        const auto out = run (64);
        EXPECT_FLOAT_EQ (out[0], c.first) << "fresh start of type " << c.type;
        EXPECT_FLOAT_EQ (out[63], c.first) << "fresh start of type " << c.type;
        EXPECT_EQ (one->processSizes.size(), calls) << "fresh start of type " << c.type;
    }
}

TEST_F (SlotFixture, AmountRampsOverFiftyMillisecondsAndZeroIsExactlyDry)
{
    slot.publish (1, 0.5f, 0.5f, 0.5f);
    run (fadeLength + 1, 0.0f);   // fade completes with amount 0
    auto out = run (rampLength + 10, 1.0f);

    EXPECT_NEAR (out[0], input + (1.0f - input) / rampLength, 1e-6f);
    EXPECT_NEAR (out[rampLength / 2 - 1], input + (1.0f - input) * 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ (out[rampLength - 1], 1.0f);

    run (rampLength + 10, 0.0f);
    out = run (512, 0.0f);
    for (float v : out)
        ASSERT_EQ (v, input);
}

TEST_F (SlotFixture, DamageRestartsEveryEffectItReachesAndTravelsOnWithTheAudio)
{
    // Damage in the input (as the chain found it), or in an effect's output (a state that
    // overflowed), restarts that effect after the block; the slot tells the next one whether its
    // output may hold damage.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { float in, effectOut; bool restarts, damagedOutput; const char* what; };
    const Case cases[] = {
        { input, 0.5f, false, false, "clean" },
        { nan, 0.5f, true, false, "NaN in, held where the output does not show it" },
        { input, nan, true, true, "NaN out of the effect" },
        { input, 1e10f, true, true, "an overflowing effect" },
    };
    settleAmount();
    slot.publish (1, 0.5f, 0.5f, 0.5f);
    run (fadeLength + 512);
    for (const auto& c : cases)
    {
        one->output = c.effectOut;
        const int resets = one->resets;
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), input, 512);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (1), input, 512);
        buffer.setSample (1, 300, c.in);
        const bool damaged = slot.process (buffer.getArrayOfWritePointers(), 2, 512, 1.0f, 120.0, { c.in != input }).damaged;
        EXPECT_EQ (one->resets - resets, c.restarts ? 1 : 0) << c.what;
        EXPECT_EQ (damaged, c.damagedOutput) << c.what;
    }

    // Both effects of a crossfade meet the damaged input and restart; the blend passes it on.
    one->output = 0.5f;
    slot.publish (2, 0.5f, 0.5f, 0.5f);
    const int resetsOne = one->resets, resetsTwo = two->resets;
    const bool damaged = slot.process (buffer.getArrayOfWritePointers(), 2, 512, 1.0f, 120.0, { true }).damaged;
    EXPECT_TRUE (damaged);
    EXPECT_EQ (one->resets - resetsOne, 1);
    EXPECT_EQ (two->resets - resetsTwo, 2);   // the switch and the damage
}

TEST_F (SlotFixture, AFadingEffectRunsForTheWholeOfEveryBlockItsFadeReaches)
{
    // The rule the bounce's one dependence on block lengths comes from: an effect fading out
    // runs for every sample of each block that begins while its fade lasts, past the fade's end.
    settleAmount();
    slot.publish (1, 0.5f, 0.5f, 0.5f);
    run (fadeLength + 512);
    slot.publish (2, 0.5f, 0.5f, 0.5f);
    one->processSizes.clear();
    run (2000);   // blocks of 512: the fade ends 299 samples into the third, and not in the fourth
    EXPECT_EQ (one->processSizes, (std::vector<int> { 512, 512, 512 }));
}

TEST_F (SlotFixture, MonoTouchesOnlyTheFirstChannel)
{
    settleAmount();
    slot.publish (1, 0.5f, 0.5f, 0.5f);
    juce::AudioBuffer<float> mono (2, 64);
    mono.clear();
    mono.setSample (1, 0, 7.0f);
    slot.process (mono.getArrayOfWritePointers(), 1, 64, 1.0f, 120.0);

    EXPECT_EQ (one->lastChannelCount, 1);
    EXPECT_EQ (mono.getSample (1, 0), 7.0f);
    EXPECT_EQ (mono.getSample (1, 63), 0.0f);
}

TEST_F (SlotFixture, PrepareFadesTheSameEffectInAgain)
{
    settleAmount();
    slot.publish (1, 0.5f, 0.5f, 0.5f);
    run (2048);

    slot.prepare (48000.0, 512, 2);
    run (rampLength + 512, 1.0f);   // the first block after prepare starts the fade again
    slot.prepare (48000.0, 512, 2);
    const auto resets = one->resets;
    const auto out = run (2, 1.0f);
    EXPECT_EQ (one->resets, resets + 1);
    EXPECT_NEAR (out[0], input, 1e-6f);   // amount starts at 0 after prepare, fade at full dry
}

TEST_F (SlotFixture, OnlyTheLastOfTwoPublicationsCounts)
{
    settleAmount();
    slot.publish (1, 0.1f, 0.1f, 0.1f);
    slot.publish (2, 0.2f, 0.2f, 0.2f);
    run (16);

    EXPECT_TRUE (one->settings.empty());
    ASSERT_EQ (two->settings.size(), 1u);
    EXPECT_EQ (two->settings[0][0], 0.2f);
}

TEST_F (SlotFixture, InvalidTypesSelectNoEffect)
{
    settleAmount();
    for (int type : { -3, 20, 1000 })
    {
        slot.publish (type, 0.5f, 0.5f, 0.5f);
        const auto out = run (fadeLength + 8);
        EXPECT_FLOAT_EQ (out.back(), input) << "type " << type;
    }
    EXPECT_TRUE (one->processSizes.empty());
    EXPECT_TRUE (two->processSizes.empty());
}

TEST (SlotFadeLength, FollowsTheSampleRate)
{
    struct Case { double rate; int fade; };
    for (auto c : { Case { 44100.0, 1323 }, Case { 48000.0, 1440 }, Case { 8000.0, 240 }, Case { 50.0, 1 } })
    {
        pm::Slot slot;
        slot.setEffect (1, std::make_unique<ProbeFx> (1.0f));
        slot.prepare (c.rate, 512, 1);

        juce::AudioBuffer<float> b (1, 512);
        auto block = [&] {
            b.clear();
            slot.process (b.getArrayOfWritePointers(), 1, 512, 1.0f, 120.0);
        };
        for (int i = 0; i < 24; ++i)   // idle: lets the amount ramp reach 1
            block();

        slot.publish (1, 0.5f, 0.5f, 0.5f);
        int firstFull = -1;
        for (int n = 0; n < 4 && firstFull < 0; ++n)
        {
            block();
            for (int j = 0; j < 512 && firstFull < 0; ++j)
                if (b.getSample (0, j) == 1.0f)
                    firstFull = n * 512 + j;
        }
        EXPECT_EQ (firstFull, c.fade) << "at " << c.rate << " Hz";
    }
}

} // namespace
