#include "fx/EffectTable.h"
#include "tests/fx/FxHarness.h"
#include "tests/fx/TestBuffers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <typeinfo>
#include <iterator>
#include <limits>
#include <ostream>

namespace
{
using namespace pmtest;
using Settings = std::array<float, 3>;

/** What every catalogue type promises the slot, and where a type promises more. */
struct Contract
{
    pm::FxType type;
    /** On |output| for noise within ±1, whatever the settings, tempo and rate. */
    float bound;
    /** After outlandish settings, ordinary ones sound at an ordinary level within 3000 samples. */
    bool recoversAtOnce;
    /** NaN and ±infinity play exactly as 0.5 does. */
    bool nonFiniteIsMiddle;
    /** How long the block-size runs last: long enough for the effect to sound. */
    double seconds;
    /** A mono run sounds exactly as the left channel of a stereo one. */
    bool monoIsLeftOfStereo;
    /** Outlandish settings after which ordinary ones may take longer to sound, or nullptr. */
    bool (*keepsHolding) (const Settings&) = nullptr;

    const pm::EffectType& row() const { return pm::effectTypes()[(size_t) type - 1]; }
    std::string name() const
    {
        std::string id;
        for (const char* c = row().info.name; *c != 0; ++c)
            if (std::isalnum ((unsigned char) *c))
                id += *c;
        return id;
    }
    /** Seeded, so that effects that draw random numbers draw the same ones in every run. */
    std::unique_ptr<pm::Fx> make() const { return row().make ((std::int64_t) type); }
};

void PrintTo (const Contract& c, std::ostream* os) { *os << c.name() << " (type " << (int) c.type << ")"; }

/** An 8-Bit hold from a rate below 8 Hz (up to 2^24 samples, from a vanishing rate) runs to its
    end first, as every running hold does. */
bool vanishingRate (const Settings& p) { return p[1] < -10.0f; }

constexpr float unbounded = std::numeric_limits<float>::max();
// The echoes answer within 0.8 s; the reverse delay only after its first segment, up to two beats.
constexpr double echoSeconds = 0.8, reverseSeconds = 1.2, shortSeconds = 0.25;

// Noise within ±1 repeats at most 1 / (1 − 0.99) times as loud through the clean delay's loop,
// and through the saturated tape loop at most 1 + 0.99; the reverse delay only attenuates. The
// distortion's compensation is at most 0.3 / 0.001; the crusher's steps at most double a sample;
// Lo-Fi must merely stay finite (its hiss level follows its formula); the pitch shifter's taps
// and the glitch's replays never raise a sample. Elsewhere a loop that
// diverges, or only just fails to decay, has grown far beyond 64 within the three seconds run.
using T = pm::FxType;
const Contract contracts[] = {
    // type, bound, recovers at once, non-finite is middle, seconds, mono is left
    { T::eq, 2000.0f, true, true, shortSeconds, true },
    { T::compressor, 64.0f, true, true, shortSeconds, true },
    { T::tremolo, 64.0f, true, true, shortSeconds, true },
    { T::delay, 100.0f, false, true, echoSeconds, false },
    { T::roomReverb, 64.0f, false, true, shortSeconds, false },
    { T::chorus, 64.0f, false, true, shortSeconds, true },
    { T::phaser, 64.0f, false, true, shortSeconds, true },
    { T::flanger, 64.0f, false, true, shortSeconds, true },
    { T::tapeDelay, 1.99f, true, true, echoSeconds, true },
    { T::plateReverb, 64.0f, false, true, shortSeconds, false },
    { T::distortion, 300.0f, true, false, shortSeconds, true },
    { T::bitcrusher, 2.0f, true, false, shortSeconds, true },
    { T::ringModulator, 64.0f, true, true, shortSeconds, true },
    { T::hallReverb, 64.0f, false, true, shortSeconds, false },
    { T::reverseDelay, 1.0f, false, true, reverseSeconds, true },
    { T::pitchShifter, 1.0f, true, false, shortSeconds, true },
    { T::glitch, 1.0f, true, false, shortSeconds, true },
    { T::loFi, unbounded, true, false, shortSeconds, false },
    { T::eightBit, 4000.0f, true, false, shortSeconds, true, vanishingRate },
};

class EffectContract : public ::testing::TestWithParam<Contract> {};

/** The largest magnitude in the buffer, or infinity when any sample is not finite. */
float peak (const juce::AudioBuffer<float>& b)
{
    return allFinite (b) ? b.getMagnitude (0, b.getNumSamples()) : std::numeric_limits<float>::infinity();
}

TEST (EffectCatalogue, EveryTypeHasAContractAndTheFactoryServesOnlyTypes)
{
    ASSERT_EQ (std::size (contracts), (size_t) pm::numFxTypes);
    for (int t = 1; t <= pm::numFxTypes; ++t)
    {
        EXPECT_EQ ((int) contracts[t - 1].type, t);
        EXPECT_NE (pm::createEffect (t), nullptr) << t;
    }
    for (int t : { -1, 0, pm::numFxTypes + 1 })
        EXPECT_EQ (pm::createEffect (t), nullptr) << t;
}

TEST (EffectCatalogue, TypesThatShareAClassSoundDifferentAndSeedsRepeat)
{
    // A second of noise is long enough for every delay to answer, so modes of one class differ.
    const auto sound = [] (pm::Fx& fx)
    {
        setUp (fx, 44100.0, 0.5f, 0.5f, 0.5f);
        auto b = noise (2, 44100, 0.5f);
        run (fx, b, 2);
        return b;
    };
    int pairs = 0;
    for (const auto& a : contracts)
    {
        const auto first = a.make(), again = a.make();
        const auto heard = sound (*first);
        EXPECT_EQ (maxAbsDifference (sound (*again), heard), 0.0f) << a.name() << ": one seed, one sound";
        for (const auto& b : contracts)
        {
            const auto other = b.make();
            if (b.type == a.type || typeid (*other) != typeid (*first))
                continue;
            ++pairs;
            EXPECT_GT (maxAbsDifference (sound (*other), heard), 0.0f) << a.name() << " against " << b.name();
        }
    }
    EXPECT_GT (pairs, 0);
}

TEST_P (EffectContract, AnySettingAndTempoStaysBoundedAndOrdinarySettingsRecover)
{
    const auto& c = GetParam();
    struct Condition { double rate, bpm; int block; };
    const Condition conditions[] = {
        { 44100.0, 120.0, 512 }, { 44100.0, std::nan (""), 512 }, { 44100.0, HUGE_VAL, 512 }, { 44100.0, -HUGE_VAL, 512 },
        { 44100.0, 1e300, 512 }, { 44100.0, 0.0, 512 }, { 8000.0, 120.0, 333 }, { 192000.0, 120.0, 333 },
    };
    const Settings ordinary[] = { { 0.3f, 0.6f, 0.9f }, { 0.5f, 0.5f, 0.5f } };

    for (const auto& p : outlandishSettings())
        for (const auto& k : conditions)
        {
            const auto what = ::testing::Message() << c.name() << ", p " << p[0] << " " << p[1] << " " << p[2] << ", "
                                                   << k.rate << " Hz, " << k.bpm << " BPM";
            auto fx = c.make();
            setUp (*fx, k.rate, p[0], p[1], p[2]);
            auto b = noise (2, (int) (3 * k.rate), 1.0f, (int) c.type);

            // Empty blocks, of no samples or of no channels (with or without a channel array),
            // touch nothing, before audio and after.
            const auto emptyBlocksTouchNothing = [&]
            {
                const float first = b.getSample (0, 0), second = b.getSample (1, 0);
                fx->process (b.getArrayOfWritePointers(), 2, 0);
                fx->process (b.getArrayOfWritePointers(), 0, 16);
                fx->process (nullptr, 0, 16);
                EXPECT_EQ (b.getSample (0, 0), first) << what;
                EXPECT_EQ (b.getSample (1, 0), second) << what;
            };
            emptyBlocksTouchNothing();
            run (*fx, b, 2, k.block, k.bpm);
            ASSERT_LE (peak (b), c.bound) << what;
            emptyBlocksTouchNothing();

            // No state is left poisoned: ordinary settings sound again without a reset.
            for (const auto& o : ordinary)
            {
                fx->setParams (o.data());
                auto after = noise (2, 4000, 3);
                run (*fx, after, 2);
                ASSERT_TRUE (allFinite (after)) << what;
                if (! c.recoversAtOnce || (c.keepsHolding != nullptr && c.keepsHolding (p)))
                    continue;
                EXPECT_LT (after.getMagnitude (0, 3000, 1000), 2.0f) << what;
                EXPECT_GT (after.getMagnitude (0, 3000, 1000), 0.05f) << what;
            }
        }
}

// Only some types play non-finite settings as the middle one; the others map them through their
// own formulas, which their own tests and the any-setting contract cover.
TEST (EffectContractNonFinite, SettingsPlayAsTheMiddleSettingWhereThatIsTheRule)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    int covered = 0;
    for (const auto& c : contracts)
    {
        if (! c.nonFiniteIsMiddle)
            continue;
        ++covered;
        for (int channels : { 1, 2 })
        {
            auto damaged = c.make(), middle = c.make();
            setUp (*damaged, 48000.0, nan, inf, -inf, 512, channels);
            setUp (*middle, 48000.0, 0.5f, 0.5f, 0.5f, 512, channels);
            auto a = noise (channels, 20000, 0.5f), b = a;
            run (*damaged, a, channels);
            run (*middle, b, channels);
            EXPECT_EQ (maxAbsDifference (a, b), 0.0f) << c.name() << ", " << channels << " channel(s)";
        }
    }
    EXPECT_GT (covered, 0);
}

TEST_P (EffectContract, SampleRatesBlockSizesAndChannelCountsGiveTheSameResult)
{
    const auto& c = GetParam();
    struct Preparation { double rate; int maxBlock; };
    const Preparation preparations[] = {
        { 8000.0, 4096 }, { 22050.0, 4096 }, { 44100.0, 4096 }, { 96000.0, 4096 }, { 192000.0, 4096 },
        { 8000.0, 512 }, { 22050.0, 512 }, { 44100.0, 1 }, { 192000.0, 512 },
    };
    const Settings settings[] = {
        { 0.3f, 0.6f, 0.9f }, { 0.8f, 0.3f, 0.6f }, { 0.7f, 0.9f, 0.8f }, { 0.1f, 0.5f, 0.5f }, { 0.5f, 0.5f, 0.5f }, { 0.9f, 0.5f, 0.5f },
    };

    for (const auto& prep : preparations)
        for (const auto& p : settings)
        {
            const auto input = noise (2, (int) (c.seconds * prep.rate), 7);
            juce::AudioBuffer<float> stereo;
            for (int channels : { 2, 1 })
            {
                juce::AudioBuffer<float> reference;
                for (int block : { prep.maxBlock, 1, 3, 7, 37, 333, 512 })
                {
                    if (block > prep.maxBlock || (block == prep.maxBlock && reference.getNumChannels() > 0))
                        continue;
                    const auto what = ::testing::Message() << c.name() << ", p " << p[0] << " " << p[1] << " " << p[2] << ", "
                                                           << prep.rate << " Hz, " << channels << " channel(s), blocks of "
                                                           << block << " prepared for " << prep.maxBlock;
                    auto fx = c.make();
                    setUp (*fx, prep.rate, p[0], p[1], p[2], prep.maxBlock, channels);
                    juce::AudioBuffer<float> b (channels, input.getNumSamples());
                    for (int ch = 0; ch < channels; ++ch)
                        b.copyFrom (ch, 0, input, ch, 0, input.getNumSamples());
                    run (*fx, b, channels, block);
                    ASSERT_TRUE (allFinite (b)) << what;

                    if (reference.getNumChannels() == 0)
                    {
                        reference = b;
                        EXPECT_GT (b.getMagnitude (0, b.getNumSamples()), 0.1f) << what << ": sounds within " << c.seconds << " s";
                        EXPECT_GT (b.getRMSLevel (0, 0, b.getNumSamples()), 0.001f) << what;
                        continue;
                    }
                    EXPECT_EQ (maxAbsDifference (b, reference), 0.0f) << what;
                }
                if (channels == 2)
                    stereo = reference;
                else if (c.monoIsLeftOfStereo)
                {
                    EXPECT_EQ (maxAbsDifference (reference.getReadPointer (0), stereo.getReadPointer (0), reference.getNumSamples()), 0.0f)
                        << c.name() << ", p " << p[0] << " " << p[1] << " " << p[2] << ", " << prep.rate << " Hz: mono against left";
                }
            }
        }
}

TEST_P (EffectContract, MonoLeavesTheSecondChannelAlone)
{
    const auto& c = GetParam();
    auto fx = c.make();
    setUp (*fx, 48000, 0.2f, 0.9f, 0.9f);
    auto b = makeBuffer (2, 48000, [] (int ch, int i) { return ch == 0 ? std::sin (0.01f * (float) i) : 0.25f; });
    run (*fx, b, 1);
    for (int i = 0; i < b.getNumSamples(); ++i)
        ASSERT_EQ (b.getSample (1, i), 0.25f) << i;
    EXPECT_GT (b.getMagnitude (0, 0, b.getNumSamples()), 0.1f) << "the first channel sounds";
}

TEST_P (EffectContract, BlocksWithoutChannelsKeepTheClocksInTime)
{
    // Silence leaves nothing behind in a freshly reset effect but its clocks (LFO phases, holds,
    // slices, segments, random draws), so samples without channels must move on the same clocks.
    // Not so where audio drives a clock of its own: the delay lines of the echoes and the pitch
    // shifter stand still without channels, and where their writing stands decides how their
    // read positions round; Lo-Fi draws its hiss per channel and sample.
    const auto& c = GetParam();
    if (c.type == T::delay || c.type == T::tapeDelay || c.type == T::pitchShifter || c.type == T::loFi)
        GTEST_SKIP() << "audio moves a clock of its own";
    for (int channels : { 2, 1 })
    {
        auto skipped = c.make(), silent = c.make();
        setUp (*skipped, 44100.0, 0.3f, 0.6f, 0.9f, 512, channels);
        setUp (*silent, 44100.0, 0.3f, 0.6f, 0.9f, 512, channels);
        auto a = noise (2, 20000, 0.5f), b = a;
        for (int block : { 100, 512, 7 })
            skipped->process (nullptr, 0, block);
        auto silence = constant (2, 619, 0.0f);
        run (*silent, silence, channels);
        run (*skipped, a, channels);
        run (*silent, b, channels);
        EXPECT_EQ (maxAbsDifference (a, b), 0.0f) << c.name() << ", " << channels << " channel(s)";
    }
}

/** Whether the two hold the same bits, NaNs included. */
bool sameBits (const float* a, const float* b, size_t n) { return std::memcmp (a, b, n * sizeof (float)) == 0; }

bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (! sameBits (a.getReadPointer (ch), b.getReadPointer (ch), (size_t) a.getNumSamples()))
            return false;
    return true;
}

TEST (EffectContractSharedMemory, IsAllItTouchesAndEveryResetStartsItAfresh)
{
    // Lent memory holds whatever the slot's other effects left there, and they may write there
    // again as soon as this effect moves on: so the effect keeps to the floats it asked for, finds
    // its lines where it was moved, and clears on reset() all it reads. Memory written with NaN
    // would show in the output wherever it is read uncleared.
    constexpr float poison = std::numeric_limits<float>::quiet_NaN();
    constexpr size_t guard = 64;
    struct Preparation { double rate; int channels; };
    int covered = 0;
    for (const auto& c : contracts)
        for (const auto& prep : { Preparation { 44100.0, 2 }, Preparation { 96000.0, 1 } })
        {
            const auto what = ::testing::Message() << c.name() << ", " << prep.rate << " Hz, " << prep.channels << " channel(s)";
            auto own = c.make(), lent = c.make();
            const size_t floats = lent->sharedFloats (prep.rate, 512, prep.channels);
            if (floats == 0)
                continue;   // it keeps its own memory
            ++covered;

            // Two places for the lines, with guards before, between and after.
            std::vector<float> memory (2 * floats + 3 * guard, poison);
            float* const first = memory.data() + guard;
            float* const second = first + floats + guard;
            lent->shareMemory (first);
            setUp (*own, prep.rate, 0.3f, 0.6f, 0.9f, 512, prep.channels);
            setUp (*lent, prep.rate, 0.3f, 0.6f, 0.9f, 512, prep.channels);

            const auto render = [&]
            {
                auto a = noise (prep.channels, (int) (c.seconds * prep.rate), 0.5f, 11), b = a;
                run (*own, a, prep.channels, 333, 123.0);
                run (*lent, b, prep.channels, 333, 123.0);
                EXPECT_GT (a.getMagnitude (0, a.getNumSamples()), 0.01f) << what << ": sounds";
                return sameBits (a, b);
            };
            EXPECT_TRUE (render()) << what << ": in memory lent before it was prepared";

            // A move on the audio thread, into memory another effect wrote, while yet another one
            // takes over the memory it leaves.
            lent->shareMemory (second);
            lent->reset();
            own->reset();
            std::fill (first, first + floats, poison);
            EXPECT_TRUE (render()) << what << ": moved and reset";

            std::fill (second, second + floats, poison);
            std::fill (first, first + floats, poison);
            const std::vector<float> untouched (memory.size(), poison);
            EXPECT_TRUE (sameBits (memory.data(), untouched.data(), memory.size())) << what << ": wrote outside its memory";
        }
    EXPECT_GT (covered, 0);
}

INSTANTIATE_TEST_SUITE_P (AllTypes, EffectContract, ::testing::ValuesIn (contracts),
                          [] (const ::testing::TestParamInfo<Contract>& info) { return info.param.name(); });

} // namespace
