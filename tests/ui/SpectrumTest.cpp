/*
 * Checks the 72-band spectrum in two ways: through the editor, with audio played into the host,
 * and on a bare analyser fed from a hand-filled ring buffer. In the editor tests samples reach the
 * bands on a timer tick, so each feed is followed by a call to editor->timerCallback(). The bare
 * tests hand the fifo and its ring straight to update(), which drains them.
 */
#include "tests/ui/UiDriver.h"

#include "tools/common/AllocationCounter.h"
#include "ui/SpectrumAnalyser.h"

namespace
{
using pmtest::EditorTest;

/** The band whose frequency range holds f, by the analyser's 40 Hz to 16 kHz log scale. */
int bandHolding (double hz) { return (int) std::floor (72.0 * std::log (hz / 40.0) / std::log (400.0)); }

class Spectrum : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        host.clearChain();
        editor->timerCallback();   // drains whatever the set-up left in the scope feed
    }

    void feed (int samples, double hz, float amplitude)
    {
        auto block = pmtest::makeBuffer (2, samples, [&] (int, int i) {
            return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / 44100.0);
        });
        for (int start = 0; start < samples; start += 512)
        {
            // The part points into block at offset start and copies nothing. 4096 samples go in as
            // eight calls of 512; a last piece may be shorter.
            juce::AudioBuffer<float> part (block.getArrayOfWritePointers(), 2, start, std::min (512, samples - start));
            host.process (part);
        }
    }

    // A reference to the live levels: a test that compares ticks has to copy them first, as const
    // auto loud = bands() does.
    const std::array<float, 72>& bands() { return editor->spectrum().bands(); }
};

TEST_F (Spectrum, FullScaleSineLiftsItsBandWhileFarBandsStayLow)
{
    feed (4096, 1000.0, 1.0f);
    editor->timerCallback();

    // Bins are centred on multiples of 43 Hz; 1 kHz falls in the bin the band above its own reads first.
    const int own = bandHolding (1000.0);
    // 72 * ln(25) / ln(400) is 38.7, so own is 38 and the peak is expected in band 39.
    const float peak = std::max (bands()[(size_t) own], bands()[(size_t) own + 1]);
    EXPECT_GT (peak, 0.95f);
    EXPECT_LE (peak, 1.0f);
    EXPECT_EQ (std::max_element (bands().begin(), bands().end()) - bands().begin(), own + 1);
    EXPECT_GT (bands()[(size_t) own], 0.7f);

    // With own at 38 this covers bands 0 to 25, which end near 350 Hz.
    for (int i = 0; i < own - 12; ++i)
        EXPECT_LT (bands()[(size_t) i], 0.35f) << "band " << i;
}

TEST_F (Spectrum, SilenceLetsBarsFallByAFixedFactorPerTick)
{
    feed (4096, 1000.0, 1.0f);
    editor->timerCallback();
    const auto loud = bands();

    // 2048 zeros push the tone out of the 1024-sample window, leaving pure decay: a bar at 1.0
    // drops to 0.85 on this tick and 0.7225 on the next.
    feed (2048, 1000.0, 0.0f);
    editor->timerCallback();
    for (size_t i = 0; i < 72; ++i)
        EXPECT_EQ (bands()[i], loud[i] * 0.85f) << "band " << i;

    const auto once = bands();
    editor->timerCallback();
    for (size_t i = 0; i < 72; ++i)
        EXPECT_EQ (bands()[i], once[i] * 0.85f) << "band " << i;
}

TEST_F (Spectrum, WithoutNewSamplesBarsSettleOnTheLastSpectrum)
{
    feed (4096, 1000.0, 1.0f);
    editor->timerCallback();
    // Had the idle ticks counted as silence, two of them would leave 0.7225 of these levels.
    const auto first = bands();
    editor->timerCallback();
    editor->timerCallback();
    for (size_t i = 0; i < 72; ++i)
        EXPECT_FLOAT_EQ (bands()[i], first[i]) << "band " << i;
}

TEST_F (Spectrum, BarsGrowOnScreen)
{
    proc().chain.setTier (0);
    const int band = bandHolding (1000.0) + 1;
    // The angle runs clockwise from 12 o'clock: band 39 stands at 195 degrees, so the probe is at
    // x 346, y 348.
    const float angle = (float) band * juce::MathConstants<float>::twoPi / 72.0f;
    // 130 px out along that band's bar: beyond a resting bar (90..96), within a full one (90..144).
    const int x = 380 + juce::roundToInt (130.0f * std::sin (angle)), y = 222 - juce::roundToInt (130.0f * std::cos (angle));

    const auto quiet = pmtest::snapshot (*editor).getPixelAt (x, y);
    feed (4096, 1000.0, 1.0f);
    editor->timerCallback();
    const auto loud = pmtest::snapshot (*editor).getPixelAt (x, y);
    EXPECT_GT (loud.getBrightness() - quiet.getBrightness(), 0.3f);
}

struct Fifo
{
    juce::AbstractFifo fifo { 8192 };
    std::array<float, 8192> ring {};

    // Writes f(0) to f(n - 1); j runs on where the ring wraps, and the samples become readable
    // when scope is destroyed. Each push restarts f at 0.
    void push (int n, float (*f) (int))
    {
        const auto scope = fifo.write (n);
        int j = 0;
        scope.forEach ([&] (int index) { ring[(size_t) index] = f (j++); });
    }
};

TEST (SpectrumAnalyser, UpdateAllocatesNothing)
{
    Fifo feed;
    pm::SpectrumAnalyser analyser;
    feed.push (3000, [] (int i) { return (float) std::sin (0.1 * i); });

    // Counting starts after the analyser and the samples exist, so only the two updates are
    // measured. The level check below rules out an update that does no work.
    pmtools::AllocationCounter counter;
    analyser.update (feed.fifo, feed.ring.data(), 44100.0);
    analyser.update (feed.fifo, feed.ring.data(), 44100.0);
    EXPECT_EQ (counter.allocations(), 0u);
    EXPECT_GT (*std::max_element (analyser.bands().begin(), analyser.bands().end()), 0.5f);
}

TEST (SpectrumAnalyser, UnpreparedSampleRateCountsAs44100)
{
    // update() empties the fifo it reads, so each analyser needs its own copy of the signal.
    Fifo a, b;
    a.push (1024, [] (int i) { return (float) std::sin (0.3 * i); });
    b.push (1024, [] (int i) { return (float) std::sin (0.3 * i); });
    pm::SpectrumAnalyser unprepared, prepared;
    unprepared.update (a.fifo, a.ring.data(), 0.0);
    prepared.update (b.fifo, b.ring.data(), 44100.0);
    EXPECT_EQ (unprepared.bands(), prepared.bands());
}

TEST (SpectrumAnalyser, OnlyTheLatest1024SamplesCount)
{
    // A loud tone followed by 1024 samples of silence in one drain: the tone has left the window.
    Fifo feed;
    feed.push (4000, [] (int i) { return (float) std::sin (0.3 * i); });
    feed.push (1024, [] (int) { return 0.0f; });
    pm::SpectrumAnalyser analyser;
    analyser.update (feed.fifo, feed.ring.data(), 44100.0);
    EXPECT_EQ (feed.fifo.getNumReady(), 0);
    for (float level : analyser.bands())
        EXPECT_EQ (level, 0.0f);
}

TEST (SpectrumAnalyser, TopBandsAtLowRatesReadTheLastBin)
{
    // At 22.05 kHz a tone just below Nyquist lands in bin 511, which every band from about 11 kHz reads.
    Fifo feed;
    feed.push (1024, [] (int i) { return (float) std::sin (juce::MathConstants<double>::pi * 511.0 / 512.0 * i); });
    pm::SpectrumAnalyser analyser;
    analyser.update (feed.fifo, feed.ring.data(), 22050.0);
    // Bands 70 and 71 begin above 13.5 kHz, past the 11.025 kHz Nyquist limit, so they can only
    // share the last bin.
    EXPECT_GT (analyser.bands()[71], 0.9f);
    EXPECT_EQ (analyser.bands()[71], analyser.bands()[70]);
}

} // namespace
