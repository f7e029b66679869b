#include "fx/EightBitFx.h"
#include "tests/fx/FxHarness.h"
#include "fx/LoFiFx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <vector>

namespace
{
using namespace pmtest;

/** A Lo-Fi hiss setting that leaves a hiss of about 2e-11 and no crackle at all, so the 12-bit
    signal path can be read straight off the output. */
constexpr float quiet = -1.0f / 3.0f;

/** Each instance of the plug-in draws its noise from a seed of its own; here every Lo-Fi draws
    from this one, so that the checks on the noise's level, rate and shape, which hold for a
    typical draw but not for every possible one, give the same verdict on every run. */
constexpr juce::int64 noiseSeed = 20261231;

/** The first sample at or after `from` whose magnitude exceeds 1e-6, or −1. */
int firstNonZero (const juce::AudioBuffer<float>& b, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (std::abs (b.getSample (0, i)) > 1e-6f)
            return i;
    return -1;
}

TEST (LoFi, LineLengthBoundsTheDeepestWow)
{
    // An endless wow depth pins the read at L − 2, so an impulse comes out L − 3 samples late;
    // the high-pass is transparent at p0 = −1. The 12-bit value is renewed on even samples only,
    // so the lag is the earlier of an impulse on an even and one on an odd sample.
    struct Case { double rate; int lag; };
    for (const auto& c : { Case { 44100, 2205 - 3 }, Case { 48000, 2400 - 3 }, Case { 100, 8 - 3 } })
    {
        int lag = 1 << 30;
        for (int m : { 0, 1 })
        {
            pm::LoFiFx fx (noiseSeed);
            setUp (fx, c.rate, -1.0f, 1e30f, quiet);
            auto b = makeBuffer (2, 2600, [m] (int, int i) { return i == m ? 1.0f : 0.0f; });
            run (fx, b, 2);
            // At the toy rate the filters are transparent and an impulse lasts one sample, so
            // only the probe whose impulse reaches an even sample is heard at all.
            const int onset = firstNonZero (b, 0, b.getNumSamples());
            if (onset >= 0)
                lag = std::min (lag, onset - m);
        }
        EXPECT_EQ (lag, c.lag) << c.rate << " Hz";
    }
}

TEST (LoFi, WowSweepsTheDelayFromTwoSamplesToItsDepth)
{
    // Impulses every 400 samples over one wow cycle, alternately on even and odd samples. At the
    // trough (d = 2) the previous input comes out (a lag of 1); at the crest the lag is
    // depth + 1 (less a fraction of a sample between the probes).
    struct Case { double rate; float p1; int cycle; int longest; };
    const Case cases[] = {
        { 48000, 1.0f, 32000, 144 },   // 3 ms at 1.5 Hz
        { 44100, 0.0f, 88200, 36 },    // 0.8 ms at 0.5 Hz
    };

    for (const auto& c : cases)
    {
        pm::LoFiFx fx (noiseSeed);
        setUp (fx, c.rate, 1.0f, c.p1, quiet);
        auto b = makeBuffer (2, c.cycle + 500, [] (int, int i) { return i % 400 == (i / 400) % 2 ? 1.0f : 0.0f; });
        run (fx, b, 2);

        int shortest = 1 << 30, longest = 0;
        for (int k = 0; 400 * (k + 1) <= b.getNumSamples(); ++k)
        {
            const int impulseAt = 400 * k + k % 2;
            const int onset = firstNonZero (b, impulseAt, impulseAt + 399);
            ASSERT_GE (onset, 0) << "impulse at " << impulseAt;
            shortest = std::min (shortest, onset - impulseAt);
            longest = std::max (longest, onset - impulseAt);
        }
        EXPECT_EQ (shortest, 1) << c.rate << " Hz";
        EXPECT_GE (longest, c.longest) << c.rate << " Hz";
        EXPECT_LE (longest, c.longest + 1) << c.rate << " Hz";
    }
}

TEST (LoFi, TwelveBitValuesAreRenewedOnEveryOtherSample)
{
    // At a toy rate with p0 = −1 both filters are transparent: a held input x comes out as
    // round (tanh (1.5 x) / tanh (1.5) · 2048) / 2048.
    struct Case { float input, expected; };
    for (const auto& c : { Case { 1.0f, 1.0f }, Case { -1.0f, -1.0f }, Case { 0.5f, 1437.0f / 2048.0f }, Case { 100.0f, 2263.0f / 2048.0f } })
    {
        pm::LoFiFx fx (noiseSeed);
        setUp (fx, 100, -1.0f, 0.0f, quiet);
        auto b = makeBuffer (2, 16, [&c] (int, int) { return c.input; });
        run (fx, b, 2);
        EXPECT_NEAR (b.getSample (0, 15), c.expected, 1e-9f) << "input " << c.input;
    }

    // Outputs pair up from the first sample; a call without channels moves the pairing on.
    for (int skipped : { 0, 1 })
    {
        pm::LoFiFx fx (noiseSeed);
        setUp (fx, 44100, 0.5f, 0.5f, quiet);
        float* none[2] = { nullptr, nullptr };
        fx.process (none, 0, skipped);
        juce::AudioBuffer<float> b (2, 4096);
        fillSine (b, 1000.0, 44100.0, 0.8f);
        run (fx, b, 2, 77);

        int changes = 0;
        for (int i = skipped; i + 1 < b.getNumSamples(); i += 2)
        {
            const float v = b.getSample (0, i);
            ASSERT_NEAR (v, b.getSample (0, i + 1), 1e-9f) << "skipped " << skipped << ", sample " << i;
            ASSERT_NEAR (v * 2048.0f, std::round (v * 2048.0f), 1e-5f) << "sample " << i;
            if (i > 0 && std::abs (v - b.getSample (0, i - 1)) > 1e-6f)
                ++changes;
        }
        EXPECT_GT (changes, 1900) << "skipped " << skipped;
    }
}

TEST (LoFi, HissAndCrackleFollowTheirLevelAndRate)
{
    // Silence in, so the output is hiss (different per channel) plus crackle (shared), 20 s long.
    struct Case { float p2, hiss; int fewest, most; };
    for (const auto& c : { Case { 0.0f, 0.002f, 50, 125 }, Case { 1.0f, 0.008f, 300, 500 } })
    {
        pm::LoFiFx fx (noiseSeed);
        setUp (fx, 44100, 0.5f, 0.5f, c.p2);
        juce::AudioBuffer<float> b (2, 20 * 44100);
        b.clear();
        run (fx, b, 2);

        float widest = 0.0f, peak = 0.0f;
        int peakAt = 0, impulses = 0;
        for (int i = 1; i < b.getNumSamples(); ++i)
        {
            const float l = b.getSample (0, i), r = b.getSample (1, i);
            widest = std::max (widest, std::abs (l - r));
            const float common = 0.5f * (l + r), before = 0.5f * (b.getSample (0, i - 1) + b.getSample (1, i - 1));
            if (std::abs (common - 0.6f * before) > 2.5f * c.hiss + 0.004f)
                ++impulses;
            if (std::abs (common) > std::abs (peak))
                peak = common, peakAt = i;
        }

        EXPECT_LE (widest, 2.0f * c.hiss) << "p2 " << c.p2;
        EXPECT_GE (widest, 1.9f * c.hiss) << "p2 " << c.p2;
        EXPECT_GE (impulses, c.fewest) << "p2 " << c.p2;
        EXPECT_LE (impulses, c.most) << "p2 " << c.p2;

        // The loudest crackle reaches both channels alike and decays by 0.6 per sample.
        EXPECT_GT (std::abs (peak), 0.14f);
        EXPECT_NEAR (b.getSample (0, peakAt), b.getSample (1, peakAt), 2.0f * c.hiss);
        const float next = 0.5f * (b.getSample (0, peakAt + 1) + b.getSample (1, peakAt + 1));
        EXPECT_NEAR (next, 0.6f * peak, 1.6f * c.hiss);
    }
}

TEST (LoFi, WholeRunsGiveWhatSampleBySampleGives)
{
    // A run writes its inputs before it reads the wow's taps wherever no read reaches a sample
    // that a later write replaces, and it skips over crackle that has decayed to zero: blocks of
    // one sample (which do neither) must give the same bits. The cases reach the line's end with
    // the deepest wows, go below a delay of 2 with a negative depth, shrink the line to its floor
    // at a toy rate and crowd the crackles; the channel count changes between blocks, so the
    // lines fall out of step. Crackle decays to zero only where denormals are flushed, as the
    // processor has them; elsewhere it never gets there.
    struct Case { double rate; float p1, p2; bool flush; };
    const Case cases[] = { { 48000, 0.5f, 0.5f, true }, { 48000, 20.0f, 0.5f, true }, { 48000, 21.0f, 0.5f, true },
                           { 48000, 22.5f, 0.5f, true }, { 44100, -1.0f, 0.5f, true }, { 100, 0.5f, 0.5f, true },
                           { 48000, 0.5f, 40.0f, true }, { 48000, 0.5f, 40.0f, false } };
    struct Block { int samples, channels; };
    const Block pattern[] = { { 700, 2 }, { 77, 1 }, { 900, 2 }, { 300, 0 }, { 1500, 2 } };
    for (const auto& c : cases)
    {
        std::optional<juce::ScopedNoDenormals> flushed;
        if (c.flush)
            flushed.emplace();
        pm::LoFiFx whole (7), single (7);
        setUp (whole, c.rate, 0.5f, c.p1, c.p2);
        setUp (single, c.rate, 0.5f, c.p1, c.p2);
        auto a = noise (2, 3477, 11);
        auto b = a;
        int from = 0;
        for (const auto& block : pattern)
        {
            float* wa[2] = { a.getWritePointer (0, from), a.getWritePointer (1, from) };
            whole.process (wa, block.channels, block.samples);
            for (int i = 0; i < block.samples; ++i)
            {
                float* wb[2] = { b.getWritePointer (0, from + i), b.getWritePointer (1, from + i) };
                single.process (wb, block.channels, 1);
            }
            from += block.samples;
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << c.rate << " Hz, p1 " << c.p1 << ", p2 " << c.p2 << (c.flush ? ", flushed" : "") << ", channel " << ch << ", sample " << i;
    }
}

TEST (LoFi, TheWowsPhaseIsTheSumOfItsStepsOverManyCycles)
{
    // A run steps the phase a stretch at a time wherever the sums round alike; a block of one
    // sample takes one sum. Over several wow cycles at rates whose increments lie exactly half an
    // ulp beyond a multiple in some binades (where the sums round to even and alternate), the
    // outputs must agree to the bit.
    for (float p1 : { 0.5f, 20.0f })
    {
        pm::LoFiFx whole (3), single (3);
        setUp (whole, 48000, 0.5f, p1, 0.5f);
        setUp (single, 48000, 0.5f, p1, 0.5f);
        auto a = noise (1, 3 * 48000, 5);
        auto b = a;
        run (whole, a, 1);
        run (single, b, 1, 1);
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << "p1 " << p1 << ", sample " << i;
    }
}

/** The sample indices among the first `samples` at which the 8-Bit takes a new value, found by
    an impulse on each candidate: an impulse between new values is never sampled. */
std::set<int> takes (const pm::EightBitFx& prepared, int samples, int block = 512)
{
    std::set<int> found;
    for (int m = 0; m < samples; ++m)
    {
        auto fx = prepared;
        auto b = makeBuffer (2, samples + 8, [m] (int, int i) { return i == m ? 1.0f : 0.0f; });
        run (fx, b, 2, block);
        if (firstNonZero (b, 0, b.getNumSamples()) >= 0)
            found.insert (m);
    }
    return found;
}

TEST (EightBit, NewValuesArriveAtTheReducedRate)
{
    struct Case { double rate; float p1; std::set<int> expected; };
    const Case cases[] = {
        { 44100, 0.0f, { 0, 6, 12, 17, 23, 28 } },              // every 5.5125 samples
        { 48000, 0.0f, { 0, 6, 12, 18, 24 } },                  // every 6
        { 48000, 1.0f, { 0, 3, 6, 9, 12, 15, 18, 21, 24, 27 } }, // every 3
        { 8000, 1.0f, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29 } },
    };
    for (const auto& c : cases)
        for (int block : { 512, 1, 5 })
        {
            pm::EightBitFx fx;
            setUp (fx, c.rate, 0.5f, c.p1, 0.5f);
            EXPECT_EQ (takes (fx, 30, block), c.expected) << c.rate << " Hz, p1 " << c.p1 << ", blocks of " << block;
        }

    // Without channels only the countdown runs: six silent samples at 44.1 kHz move the next
    // new values to 6, 12, 17, ... of the absolute count.
    pm::EightBitFx fx;
    setUp (fx, 44100, 0.5f, 0.0f, 0.5f);
    float* none[2] = { nullptr, nullptr };
    fx.process (none, 0, 6);
    EXPECT_EQ (takes (fx, 24), (std::set<int> { 0, 6, 11, 17, 22 }));
}

TEST (EightBit, HoldsOfEveryLengthComeOutAsInBlocksOfOneSample)
{
    // Blocks of one sample hold every value one sample at a time; longer blocks write whole
    // holds, short ones by a store or two each and long ones sample by sample, a very long one
    // beginning its step again on the way, for one channel or both. Every way must give the same
    // bits.
    struct Case { double rate; float p1; const char* holds; };
    const Case cases[] = {
        { 22050, 1.0f, "1 or 2 samples" }, { 48000, 1.0f, "3" }, { 44100, 0.0f, "5 or 6" },
        { 96000, 0.0f, "12" }, { 192000, 0.3f, "19 or 20" },
        { 768000, 0.0f, "96, past the longest step" },
    };
    const auto input = noise (2, 3000, 11);
    for (const auto& c : cases)
        for (int channels : { 1, 2 })
        {
            std::vector<juce::AudioBuffer<float>> outputs;
            for (int block : { 1, 512, 37 })
            {
                pm::EightBitFx fx;
                setUp (fx, c.rate, 0.7f, c.p1, 0.4f);
                outputs.push_back (input);
                run (fx, outputs.back(), channels, block);
            }
            for (size_t o = 1; o < outputs.size(); ++o)
                for (int k = 0; k < channels; ++k)
                    for (int i = 0; i < input.getNumSamples(); ++i)
                        ASSERT_EQ (outputs[o].getSample (k, i), outputs[0].getSample (k, i))
                            << "holds of " << c.holds << ", " << channels << " channels, output " << o << ", channel " << k << " at " << i;
        }
}

TEST (EightBit, ARateAboveTheHostsDoesNotStallALaterSlowerOne)
{
    // At 11025 Hz with p1 = 1 every sample is taken (a period of 0.689); a minute later p1 = 0
    // asks for one new value every 1.378 samples, which must be heard at once.
    pm::EightBitFx fx;
    setUp (fx, 11025, 0.5f, 1.0f, 0.5f);
    EXPECT_EQ (takes (fx, 10).size(), 10u);
    juce::AudioBuffer<float> minute (2, 11025 * 60);
    minute.clear();
    run (fx, minute, 2);

    const float slower[3] = { 0.5f, 0.0f, 0.5f };
    fx.setParams (slower);
    const auto found = takes (fx, 44);
    EXPECT_GE (found.size(), 31u);
    EXPECT_LE (found.size(), 33u);
}

TEST (EightBit, DriveShareAndBitsShapeTheLevel)
{
    // A held input settles on its quantised value behind the output low-pass.
    struct Case { float p0, p2, input, expected; const char* what; };
    const Case cases[] = {
        { 0.0f, 1.0f, 1.0f, 0.5f, "shaped only: peak 0.5" },
        { 0.0f, 1.0f, -10.0f, -0.5f, "shaped only: the negative peak" },
        { 0.0f, 0.0f, 1.0f, 0.75f, "0.6 shaped, 4 bits: 0.7 rounds to 6 / 8" },
        { 1.0f, 0.0f, 1.0f, 0.6875f, "6 bits: 0.7 rounds to 22 / 32" },
        { 1.0f, 0.0f, 0.1f, 0.1875f, "drive 6 at a low level" },
        { 1.0f, 0.0f, 0.3f, 0.40625f, "0.404 rounds to 13 / 32" },
        { 0.5f, 0.0f, 0.3f, 0.375f, "5 bits: 0.404 rounds to 6 / 16" },
        { 1.0f, -0.75f, 1.0f, 0.84375f, "no drive: the shaper is x / 2, 0.3 shaped" },
    };
    for (const auto& c : cases)
    {
        pm::EightBitFx fx;
        setUp (fx, 44100, c.p0, 0.5f, c.p2);
        auto b = makeBuffer (2, 400, [&c] (int, int) { return c.input; });
        run (fx, b, 2);
        EXPECT_NEAR (b.getSample (0, 399), c.expected, 1e-6f) << c.what;
    }
}

TEST (EightBit, OutputLowPassSitsAtSevenKilohertz)
{
    for (const auto& [rate, coeff] : { std::pair { 44100.0, 0.6311374f }, std::pair { 8000.0, 0.9959042f } })
    {
        pm::EightBitFx fx;
        setUp (fx, rate, 0.0f, 0.0f, 1.0f);
        auto b = makeBuffer (2, 2, [] (int, int) { return 1.0f; });   // quantises to 0.5
        run (fx, b, 2);
        EXPECT_NEAR (b.getSample (0, 0), 0.5f * coeff, 1e-6f) << rate;
        EXPECT_NEAR (b.getSample (0, 1), 0.5f * coeff + 0.5f * coeff * (1.0f - coeff), 1e-6f) << rate;
    }
}

} // namespace
