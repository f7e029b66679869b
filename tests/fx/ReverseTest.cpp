#include "tests/fx/FxHarness.h"
#include "fx/ReverseFx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace pmtest;

/** Input whose every sample tells where it came from: channel 0 is i + 1, channel 1 −(i + 1). */
juce::AudioBuffer<float> ramp (int samples)
{
    return makeBuffer (2, samples, [] (int c, int i) { return (c == 0 ? 1.0f : -1.0f) * (float) (i + 1); });
}

float rampAt (int channel, int i) { return (channel == 0 ? 1.0f : -1.0f) * (float) (i + 1); }

/** Settings and tempo given before the reset, which takes them at once (after a reset they would
    apply from the end of the first segment on). */
void configure (pm::ReverseFx& fx, double rate, float p0, double bpm = 120.0, int channels = 2)
{
    fx.prepare (rate, 512, channels);
    const float p[3] = { p0, 0.0f, 0.0f };
    fx.setParams (p);
    fx.setTempo (bpm);
    fx.reset();
}

TEST (Reverse, SegmentsPlayBackwardsWithFiveMillisecondFades)
{
    struct Case { float p0; double rate; int segment, fade; };
    const Case cases[] = {
        { 0.0f, 44100, 11025, 220 },
        { 0.3299f, 44100, 11025, 220 },
        { 0.33f, 44100, 22050, 220 },
        { 0.6599f, 44100, 22050, 220 },
        { 0.66f, 44100, 44100, 220 },
        { 0.99999988f, 44100, 44100, 220 },
        { 0.5f, 8000, 4000, 40 },
        { 0.5f, 48000, 24000, 240 },
        { 0.5f, 192000, 96000, 960 },
    };

    for (const auto& c : cases)
    {
        pm::ReverseFx fx;
        configure (fx, c.rate, c.p0);
        auto b = ramp (3 * c.segment);
        run (fx, b, 2);

        const int n = c.segment, f = c.fade;
        const auto what = ::testing::Message() << c.rate << " Hz, p0 " << c.p0;
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (b.getSample (0, i), 0.0f) << what << ": the first segment only records";

        // Positions within a segment and the gain's numerator over the fade length there.
        const struct { int pos, gain; } points[] = {
            { 0, 0 }, { 1, 1 }, { f - 1, f - 1 }, { f, f }, { n / 2, f }, { n - f, f }, { n - f + 1, f - 1 }, { n - 1, 1 },
        };
        for (int segment : { 1, 2 })
            for (const auto& p : points)
                for (int ch : { 0, 1 })
                {
                    const float gain = (float) p.gain / (float) f;
                    const float expected = rampAt (ch, segment * n - 1 - p.pos) * gain;
                    EXPECT_EQ (b.getSample (ch, segment * n + p.pos), expected)
                        << what << ", segment " << segment << ", pos " << p.pos << ", channel " << ch;
                }
    }
}

TEST (Reverse, TempoSetsTheLengthWithinLimits)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case { double bpm; float p0; int segment; };
    const Case cases[] = {
        { 120, 0.0f, 11025 },
        { 90, 0.5f, 29400 },
        { 20.0, 0.5f, 22050 },      // 20 BPM and less count as 120
        { 0.0, 0.5f, 22050 },
        { -120, 0.5f, 22050 },
        { nan, 0.5f, 22050 },
        { -inf, 0.5f, 22050 },
        { 21.0, 0.5f, 88200 },      // 2.86 s, held at the arrays' length
        { 30.0, 1.0f, 88200 },      // two beats are 4 s
        { 60.0, 1.0f, 88200 },      // exactly 2 s is one more than the arrays hold for a segment
        { 1e6, 0.0f, 256 },         // never shorter than 256 samples
        { inf, 0.5f, 256 },
    };

    for (const auto& c : cases)
    {
        pm::ReverseFx fx;
        configure (fx, 44100, c.p0, c.bpm, 1);
        auto b = ramp (c.segment + 2);
        run (fx, b, 1, 512, c.bpm);

        // Position 1 of the second segment plays recorded sample segment − 2 at gain 1 / 220.
        EXPECT_EQ (b.getSample (0, c.segment - 1), 0.0f) << c.bpm << " BPM: still the first segment";
        EXPECT_EQ (b.getSample (0, c.segment + 1), rampAt (0, c.segment - 2) * (1.0f / 220.0f)) << c.bpm << " BPM";
    }
}

TEST (Reverse, NewLengthAppliesToTheSegmentJustRecorded)
{
    // Lengthening: the backwards playback starts beyond what was recorded, in (silent) older
    // material. Shortening: it starts inside the recording and skips its most recent part.
    // The slot resets before it gives the settings, so a fresh object's first segment has the
    // initial length of one beat.
    struct Case { bool viaSlotOrder; float before, after; int recorded, next; };
    const Case cases[] = {
        { false, 0.0f, 0.5f, 11025, 22050 },
        { false, 0.5f, 0.0f, 22050, 11025 },
        { true, 0.0f, 0.0f, 22050, 11025 },
    };

    for (const auto& c : cases)
    {
        pm::ReverseFx fx;
        if (c.viaSlotOrder)
            setUp (fx, 44100, c.before, 0.0f, 0.0f, 512, 1);
        else
            configure (fx, 44100, c.before, 120.0, 1);
        auto b = ramp (c.recorded + c.next);
        float* ptrs[2] = { b.getWritePointer (0), b.getWritePointer (1) };
        fx.process (ptrs, 1, 100);
        const float p[3] = { c.after, 0.0f, 0.0f };
        fx.setParams (p);
        ptrs[0] += 100;
        fx.process (ptrs, 1, b.getNumSamples() - 100);

        const int start = c.recorded;   // the first segment kept its length
        EXPECT_EQ (b.getSample (0, start - 1), 0.0f);
        for (int pos : { 220, c.next / 2, c.next - 221 })
        {
            const int source = c.next - 1 - pos;
            const float expected = source < c.recorded ? rampAt (0, source) : 0.0f;
            EXPECT_EQ (b.getSample (0, start + pos), expected) << "pos " << pos << " of " << c.next;
        }
    }
}

} // namespace
