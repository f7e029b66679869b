#include "fx/PitchFx.h"
#include "tests/support/Signals.h"

#include <juce_dsp/juce_dsp.h>

#include <cstring>

#include <gtest/gtest.h>

namespace
{
using namespace pmtest;

std::unique_ptr<pm::PitchFx> makePitch (float p0, double rate, int block = 512, int channels = 2)
{
    auto fx = std::make_unique<pm::PitchFx>();
    fx->prepare (rate, block, channels);
    fx->reset();
    const float p[3] = { p0, 0.5f, 0.5f };
    fx->setParams (p);
    return fx;
}

struct Line
{
    double frequency;   // of the strongest spectral line
    double spuriousDb;  // energy further than 100 Hz from it, relative to the energy near it
};

/** Analyses 65536 samples of x, Hann-windowed; the line's frequency is refined between FFT bins
    by a parabola through the log magnitudes. */
Line strongestLine (const float* x, double rate)
{
    constexpr int order = 16, size = 1 << order;
    std::vector<float> data (2 * size, 0.0f);
    std::copy (x, x + size, data.begin());
    juce::dsp::WindowingFunction<float> (size, juce::dsp::WindowingFunction<float>::hann, false).multiplyWithWindowingTable (data.data(), size);
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());

    const int peak = (int) (std::max_element (data.begin() + 1, data.begin() + size / 2) - data.begin());
    const double a = std::log (data[(size_t) peak - 1]), b = std::log (data[(size_t) peak]), c = std::log (data[(size_t) peak + 1]);
    const double offset = 0.5 * (a - c) / (a - 2.0 * b + c);

    double near = 0.0, far = 0.0;
    for (int k = 1; k < size / 2; ++k)
        (std::abs (k - peak) * rate / size < 100.0 ? near : far) += juce::square ((double) data[(size_t) k]);

    return { (peak + offset) * rate / size, 10.0 * std::log10 (far / near) };
}

TEST (PitchShifter, IntervalsFollowTheTable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case { float p0; double ratio; const char* what; };
    const Case cases[] = {
        { 0.0f, 2.0, "+12 doubles" },
        { 0.19f, 2.0, "still +12 just below 0.2" },
        { 0.2f, 0.5, "-12 halves from 0.2 on" },
        { 0.4f, 1.4983071, "+7" },
        { 0.6f, 1.3348398, "+5" },
        { 0.8f, 0.7491535, "-5" },
        { 1.0f, 0.7491535, "1 is still -5" },
        { 0.99999988f, 0.7491535, "largest pulled value" },
        { 7.0f, 0.7491535, "above 1 saturates at -5" },
        { -3.0f, 2.0, "below 0 saturates at +12" },
        { inf, 0.7491535, "+inf saturates at -5" },
        { -inf, 2.0, "-inf saturates at +12" },
        { nan, 2.0, "NaN takes the first interval" },
    };

    const double rate = 44100.0;
    const int length = 3 * 32768;
    const auto analyse = [&] (float p0, double input)
    {
        auto fx = makePitch (p0, rate);
        juce::AudioBuffer<float> b (2, length);
        fillSine (b, input, rate, 0.5f);
        inBlocks (b, 512, [&] (float* const* ch, int nc, int n) { fx->process (ch, nc, n); });
        return strongestLine (b.getReadPointer (1, length - 65536), rate);   // long after the line filled
    };

    for (const auto& c : cases)
    {
        // 50 whole cycles per 50 ms window: the two taps meet in phase and the shifted tone is
        // one clean line.
        const auto clean = analyse (c.p0, 1000.0);
        EXPECT_NEAR (clean.frequency / 1000.0, c.ratio, 0.0005 * c.ratio) << c.what << ": " << clean.frequency << " Hz";

        // 50.5 cycles: a tap that jumped anywhere but at zero weight would click, and taps
        // interpolated the wrong way round would jitter by up to a sample; both show as spurious
        // lines far from the tone.
        EXPECT_LT (analyse (c.p0, 1010.0).spuriousDb, -45.0) << c.what;
    }
}

/** A smooth bump, read back twice as fast (one octave up), reaches the output once per quarter
    window: the two taps take turns, each weighted by its crossfade at that moment. */
TEST (PitchShifter, OctaveUpRereadsTheInputEveryQuarterWindow)
{
    for (double rate : { 8000.0, 44100.0, 192000.0 })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        const double window = 0.05 * rate;
        const int centre = 60;
        const double sigma = 6.0;

        juce::AudioBuffer<float> b (1, (int) (2 * window));
        double bumpSum = 0.0;
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const float v = (float) std::exp (-0.5 * juce::square ((i - centre) / sigma));
            b.setSample (0, i, v);
            bumpSum += v;
        }
        auto fx = makePitch (0.0f, rate, 512, 1);
        inBlocks (b, 512, [&] (float* const* ch, int nc, int n) { fx->process (ch, nc, n); });
        const float* out = b.getReadPointer (0);

        // Output sample n reads n + 1 - delay, the delay falling one sample per sample from a
        // start of half a window (tap B) or a whole window (tap A), plus two.
        double previousEnd = 0.0;
        for (int k = 0; k < 3; ++k)
        {
            const double arrival = (centre + 2 + (k + 1) * window / 2) / 2 - 1;
            const double phase = 1.0 - (arrival + 1) / window;
            const double weightA = juce::square (std::sin (juce::MathConstants<double>::pi * phase));
            const double weight = k % 2 == 1 ? weightA : 1.0 - weightA;

            double sum = 0.0, moment = 0.0, quiet = 0.0;
            for (int i = (int) arrival - 20; i <= (int) arrival + 20; ++i)
            {
                sum += out[i];
                moment += out[i] * i;
            }
            for (int i = (int) previousEnd; i < (int) arrival - 20; ++i)
                quiet = std::max (quiet, (double) std::abs (out[i]));
            previousEnd = arrival + 21;

            EXPECT_NEAR (moment / sum, arrival, 1.0) << "arrival " << k;
            EXPECT_NEAR (sum, 0.5 * bumpSum * weight, 0.03 * bumpSum) << "arrival " << k;
            EXPECT_LT (quiet, 1e-3) << "nothing, not even dry signal, before arrival " << k;
        }
    }
}

/** The phase moves four samples at a time wherever that gives the bits of its serial sum, and
    sample by sample elsewhere; a render in single-sample blocks (only ever the serial sum) must
    match one in whole blocks bit for bit, over many sweeps of every interval. */
TEST (PitchShifter, SingleSampleBlocksGiveTheSameBits)
{
    juce::Random noise (16);
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (float p0 : { 0.1f, 0.3f, 0.5f, 0.7f, 0.9f })
            for (int channels : { 1, 2 })
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, p0 " << p0 << ", " << channels << " channels");
                juce::AudioBuffer<float> whole (channels, (int) (1.2 * rate));
                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < whole.getNumSamples(); ++i)
                        whole.setSample (c, i, 2.0f * noise.nextFloat() - 1.0f);
                juce::AudioBuffer<float> single (whole);

                auto inWholeBlocks = makePitch (p0, rate, 512, channels), bySample = makePitch (p0, rate, 1, channels);
                inBlocks (whole, 512, [&] (float* const* ch, int nc, int n) { inWholeBlocks->process (ch, nc, n); });
                inBlocks (single, 1, [&] (float* const* ch, int nc, int n) { bySample->process (ch, nc, n); });
                for (int c = 0; c < channels; ++c)
                    EXPECT_EQ (std::memcmp (whole.getReadPointer (c), single.getReadPointer (c), sizeof (float) * (size_t) whole.getNumSamples()), 0)
                        << "channel " << c;
            }
}

} // namespace
