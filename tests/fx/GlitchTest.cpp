#include "fx/GlitchFx.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
const float nanValue = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

/** A glitch run: input and output of every channel. The input never repeats a value and is never
    zero, so every output sample tells where it came from. */
struct Recording
{
    juce::AudioBuffer<float> in, out;
};

float inputSample (int channel, int i)
{
    const double golden = 0.6180339887498949;
    const float v = (float) (0.1 + 0.8 * (i * golden - std::floor (i * golden)));
    return channel == 0 ? v : -v;
}

Recording run (pm::GlitchFx& fx, int channels, int length, int block, const std::function<double (int)>& tempoAt)
{
    Recording r { juce::AudioBuffer<float> (channels, length), juce::AudioBuffer<float> (channels, length) };
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            r.in.setSample (c, i, inputSample (c, i));
    r.out.makeCopyOf (r.in);

    for (int start = 0; start < length; start += block)
    {
        const int n = std::min (block, length - start);
        float* ptrs[2] = { r.out.getWritePointer (0, start), r.out.getWritePointer (channels - 1, start) };
        fx.setTempo (tempoAt (start));
        fx.process (ptrs, channels, n);
    }
    return r;
}

std::unique_ptr<pm::GlitchFx> makeGlitch (double rate, float p0, float p1, float p2)
{
    auto fx = std::make_unique<pm::GlitchFx>();
    fx->prepare (rate, 512, 2);
    fx->reset();
    const float p[3] = { p0, p1, p2 };
    fx->setParams (p);
    return fx;
}

struct Slice
{
    int start, length;
    bool replay;
};

/** Splits a recording into slices and checks each one sample by sample: a passed slice is the
    live input untouched; a replayed one is the last passed slice again (backwards if `reverse`),
    faded in and out over `fade` samples, for exactly that slice's length. `passLengthAt(b)` is
    the length a passed slice starting at sample b must have. Stops at the first mismatch. */
std::vector<Slice> slices (const Recording& r, const std::function<int (int)>& passLengthAt, bool reverse, int fade)
{
    std::vector<Slice> result;
    const int length = r.out.getNumSamples(), channels = r.out.getNumChannels();
    Slice lastPass { 0, 0, false };

    for (int b = 0; b < length;)
    {
        const bool replay = r.out.getSample (0, b) != r.in.getSample (0, b);
        const Slice s { b, replay ? lastPass.length : passLengthAt (b), replay };
        if (replay && lastPass.length == 0)
        {
            ADD_FAILURE() << "replay at " << b << " before any slice was passed";
            return result;
        }

        for (int j = 0; j < s.length && b + j < length; ++j)
            for (int c = 0; c < channels; ++c)
            {
                float expected = r.in.getSample (c, b + j);
                if (replay)
                {
                    float g = 1.0f;
                    if (j < fade)
                        g = (float) j / (float) fade;
                    else if (j > s.length - fade)
                        g = (float) (s.length - j) / (float) fade;
                    expected = r.in.getSample (c, lastPass.start + (reverse ? s.length - 1 - j : j)) * g;
                }
                if (r.out.getSample (c, b + j) != expected)
                {
                    ADD_FAILURE() << (replay ? "replayed" : "passed") << " slice at " << b << ", sample " << j
                                  << " of channel " << c << ": " << r.out.getSample (c, b + j) << " instead of " << expected;
                    return result;
                }
            }

        if (! replay)
            lastPass = s;
        result.push_back (s);
        b += s.length;
    }
    return result;
}

/** Slice lengths for a steady tempo and division: the first slice after a reset still has the
    length worked out by the reset, before the settings and tempo arrived. */
std::function<int (int)> steady (int first, int later)
{
    return [=] (int b) { return b == 0 ? first : later; };
}

/** The length of the first slice of a fresh effect: 120 BPM in sixteenths. */
int freshLength (double rate) { return (int) (rate / 8); }

/** True when the checked slices reach the end of the recording, so none failed to match. */
bool coversAll (const Recording& r, const std::vector<Slice>& s)
{
    return ! s.empty() && s.back().start + s.back().length >= r.out.getNumSamples();
}

/** Lengths of the runs of replayed slices, in order. */
std::vector<int> repeatRuns (const std::vector<Slice>& s)
{
    std::vector<int> runs;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i].replay)
        {
            if (i == 0 || ! s[i - 1].replay)
                runs.push_back (0);
            ++runs.back();
        }
    return runs;
}

TEST (Glitch, SliceLengthFollowsTempoAndDivision)
{
    struct Case { double rate, bpm; float p1; int sliceLength; const char* what; };
    const Case cases[] = {
        { 44100, 120, 0.0f, 5512, "sixteenths at 120 BPM" },
        { 44100, 120, 0.49f, 5512, "still sixteenths below 0.5" },
        { 44100, 120, 0.5f, 2756, "thirty-seconds from 0.5 on" },
        { 44100, 20.5, 0.0f, 32268, "just above 20 BPM counts" },
        { 44100, 20, 0.0f, 5512, "20 BPM counts as 120" },
        { 44100, 0, 1.0f, 2756, "0 BPM counts as 120" },
        { 44100, -90, 0.0f, 5512, "negative tempo counts as 120" },
        { 44100, nanValue, 0.0f, 5512, "NaN counts as 120" },
        { 44100, -inf, 0.0f, 5512, "-inf counts as 120" },
        { 44100, inf, 0.0f, 256, "+inf gives the shortest slice" },
        { 44100, 1e300, 1.0f, 256, "a huge tempo gives the shortest slice" },
        { 48000, 140, 1.0f, 2571, "truncated, not rounded" },
        { 8000, 300, 1.0f, 256, "never shorter than 256 samples" },
        { 192000, 120, 0.0f, 24000, "192 kHz" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto fx = makeGlitch (c.rate, 1.0f, c.p1, 0.0f);
        const auto r = run (*fx, 1, 4 * freshLength (c.rate) + 40 * c.sliceLength, 512, [&] (int) { return c.bpm; });
        const auto s = slices (r, steady (freshLength (c.rate), c.sliceLength), false, (int) (0.002 * c.rate));
        EXPECT_FALSE (repeatRuns (s).empty()) << "the slices must have been replayed to show their length";
        EXPECT_TRUE (coversAll (r, s));
        EXPECT_GE (s.size(), 40u);
    }
}

TEST (Glitch, RepeatsOneToThreeSlicesAtTheChanceOfTheFirstSetting)
{
    struct Case { float p0; double chance; };
    for (const auto& c : { Case { 0.0f, 0.3 }, Case { 0.5f, 0.5 }, Case { 1.0f, 0.7 } })
    {
        SCOPED_TRACE (testing::Message() << "p0 " << c.p0);
        auto fx = makeGlitch (8000, c.p0, 0.0f, 0.0f);
        const auto r = run (*fx, 2, 4000 * 1000, 4096, [] (int) { return 120.0; });
        const auto s = slices (r, steady (1000, 1000), false, 16);
        ASSERT_EQ (s.size(), 4000u);
        EXPECT_FALSE (s.front().replay);

        const auto runs = repeatRuns (s);
        int passes = 0, counts[4] = {};
        for (const auto& slice : s)
            passes += slice.replay ? 0 : 1;
        for (int n : runs)
        {
            ASSERT_GE (n, 1);
            ASSERT_LE (n, 3);
            ++counts[n];
        }
        // Each passed slice but the last draws once; a few thousand draws pin the chance to a
        // few hundredths.
        EXPECT_NEAR ((double) runs.size() / passes, c.chance, 0.04);
        for (int n = 1; n <= 3; ++n)
            EXPECT_NEAR ((double) counts[n] / runs.size(), 1.0 / 3.0, 0.06) << n << " repeats";
    }
}

TEST (Glitch, ReverseAboveSevenTenthsWithFadesOfTwoMilliseconds)
{
    struct Case { float p2; bool reverse; };
    for (const auto& c : { Case { 0.7f, false }, Case { 0.71f, true }, Case { 1.0f, true } })
    {
        auto fx = makeGlitch (44100, 1.0f, 0.0f, c.p2);
        const auto r = run (*fx, 2, 60 * 5512, 512, [] (int) { return 120.0; });
        const auto s = slices (r, steady (5512, 5512), c.reverse, 88);
        ASSERT_EQ (s.size(), 60u) << "p2 " << c.p2;

        // Spelled out for the first replay: silent start, half way up after 1 ms, full level in
        // between, and the recorded slice's last sample first when backwards.
        const auto first = std::find_if (s.begin(), s.end(), [] (const Slice& x) { return x.replay; });
        ASSERT_NE (first, s.end());
        const int b = first->start, src = b - 5512;
        const auto recorded = [&] (int j) { return r.in.getSample (0, src + (c.reverse ? 5511 - j : j)); };
        EXPECT_EQ (r.out.getSample (0, b), 0.0f);
        EXPECT_EQ (r.out.getSample (0, b + 44), recorded (44) * 0.5f);
        EXPECT_EQ (r.out.getSample (0, b + 88), recorded (88));
        EXPECT_EQ (r.out.getSample (0, b + 5512 - 88), recorded (5512 - 88));
        EXPECT_EQ (r.out.getSample (0, b + 5511), recorded (5511) * (1.0f / 88.0f));
    }
}

/** Tempo changes reach the slice length only when a slice is passed: a replay always has the
    length of the slice it repeats. */
TEST (Glitch, TempoChangesWaitForTheNextPassedSlice)
{
    const auto tempoAt = [] (int i) { return (i / 7777) % 2 == 0 ? 120.0 : 90.0; };
    const auto lengthAt = [&] (int b) { return b == 0 ? 5512 : (int) (60.0 / tempoAt (b - 1) / 4 * 44100); };

    auto fx = makeGlitch (44100, 1.0f, 0.0f, 0.0f);
    const auto r = run (*fx, 1, 200 * 5512, 1, tempoAt);
    const auto s = slices (r, lengthAt, false, 88);
    EXPECT_TRUE (coversAll (r, s));
    EXPECT_GT (s.size(), 150u);

    // Some replays must have straddled a tempo change for this to show anything.
    int straddling = 0;
    for (const auto& x : s)
        straddling += x.replay && tempoAt (x.start) != tempoAt (x.start + x.length - 1) ? 1 : 0;
    EXPECT_GT (straddling, 3);
}

TEST (Glitch, WorksAtEveryRateBlockSizeAndChannelCount)
{
    for (double rate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int block : { 1, 37, 512 })
            for (int channels : { 1, 2 })
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, blocks of " << block << ", " << channels << " channels");
                const int sliceLength = (int) (60.0 / 120.0 / 8 * rate), fade = (int) (0.002 * rate);
                auto fx = makeGlitch (rate, 1.0f, 1.0f, 1.0f);
                const auto r = run (*fx, channels, 30 * sliceLength, block, [] (int) { return 120.0; });
                const auto s = slices (r, steady (freshLength (rate), sliceLength), true, fade);
                EXPECT_TRUE (coversAll (r, s));
                EXPECT_FALSE (repeatRuns (s).empty());
            }
}

TEST (Glitch, OutlandishSettingsFollowTheFormulas)
{
    struct Case { float p0, p1, p2; int sliceLength; bool reverse; const char* what; };
    const Case cases[] = {
        { nanValue, nanValue, nanValue, 2756, false, "NaN: never a repeat, thirty-seconds, forwards" },
        { -inf, -inf, -inf, 5512, false, "-inf: never a repeat" },
        { inf, inf, inf, 2756, true, "+inf: a repeat after every passed slice" },
        { 1e30f, 1e30f, 1e30f, 2756, true, "huge: a repeat after every passed slice" },
        { -1e30f, -1e30f, -1e30f, 5512, false, "hugely negative: never a repeat" },
    };
    for (const auto& c : cases)
    {
        auto fx = makeGlitch (44100, c.p0, c.p1, c.p2);
        const auto r = run (*fx, 2, 50 * c.sliceLength, 512, [] (int) { return 120.0; });
        const auto s = slices (r, steady (5512, c.sliceLength), c.reverse, 88);
        ASSERT_TRUE (coversAll (r, s)) << c.what;

        const bool always = c.p0 > 0.0f;
        for (size_t i = 1; i < s.size(); ++i)
        {
            if (! s[i - 1].replay)
            {
                ASSERT_EQ (s[i].replay, always) << c.what << ", slice " << i;
            }
        }
    }
}

TEST (Glitch, ResetReturnsToPassingThroughAtASliceStart)
{
    auto fx = makeGlitch (44100, inf, 0.0f, 0.0f);   // repeats after every passed slice
    run (*fx, 2, 5512 + 100, 512, [] (int) { return 120.0; });   // now inside a replay
    fx->reset();
    const auto r = run (*fx, 2, 3 * 5512, 512, [] (int) { return 120.0; });
    const auto s = slices (r, steady (5512, 5512), false, 88);
    ASSERT_EQ (s.size(), 3u);
    EXPECT_FALSE (s[0].replay);
    EXPECT_TRUE (s[1].replay);
}

} // namespace
