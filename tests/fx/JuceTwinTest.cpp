// The EQ against the JUCE class whose sound it keeps, run side by side as the effect ran on it
// before: the same bits at every sample, over a table of settings, sample
// rates, channel counts and block lengths, with settings changing between blocks, a reset and a
// prepare for another rate in the middle, with and without denormals flushed, at either lane width.

#include "dsp/Lanes.h"
#include "fx/EqFx.h"
#include "tests/fx/TestBuffers.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

namespace
{
using namespace pmtest;
using Settings = std::array<float, 3>;

/** The EQ as it ran on JUCE: one juce::dsp::IIR::Filter per channel, sample by sample. */
class JuceEq final : public pm::Fx
{
public:
    void prepare (double newRate, int, int) override
    {
        rate = newRate;
        for (auto& f : filters)
            f.coefficients = juce::dsp::IIR::Coefficients<float>::makePeakFilter (rate, 1000.0, 1.0, 1.0f);
        reset();
    }
    void reset() override
    {
        for (auto& f : filters)
            f.reset();
    }
    void setParams (const float* p) override
    {
        for (auto& f : filters)
            *f.coefficients = pm::EqFx::design (p, rate);
    }
    void process (float* const* channels, int numChannels, int numSamples) override
    {
        for (int k = 0; k < juce::jmin (numChannels, 2); ++k)
            for (int i = 0; i < numSamples; ++i)
                channels[k][i] = filters[k].processSample (channels[k][i]);
    }

private:
    double rate = 44100.0;
    juce::dsp::IIR::Filter<float> filters[2];
};

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

/** Every shape, boosts and cuts, the ends of the sweeps, and settings beyond them that take the
    frequency to its bounds (just below half the rate, which at 8 kHz even 0..1 reaches). */
const std::vector<Settings> eqSettings {
    { 0.1f, 0.0f, 1.0f }, { 0.2f, 1.0f, 0.0f }, { 0.5f, 0.5f, 0.8f }, { 0.5f, 1.0f, 0.1f }, { 0.4f, 0.0f, 0.5f },
    { 0.7f, 0.2f, 0.0f }, { 0.9f, 1.0f, 1.0f }, { 0.9f, 3.0f, 0.3f }, { 0.5f, 9.0f, 0.9f }, { 0.1f, -9.0f, 6.0f },
    { nan, nan, nan },
};

/** Loud and quiet stretches, silence (where filters ring down into denormals), values that are
    denormal themselves, a constant and a spike. */
juce::AudioBuffer<float> testSignal (int channels, int samples)
{
    constexpr int stretch = 700;
    constexpr float levels[] = { 0.9f, 0.02f, 0.0f, 3.0e-39f, 0.3f, 0.0f, 1.5f };
    juce::Random r (23);
    return makeBuffer (channels, samples, [&] (int, int i) {
        const int s = i / stretch;
        const float level = levels[(size_t) s % std::size (levels)];
        if (s % 5 == 4)
            return i % stretch == 0 ? 4.0f : level;
        return level * (2.0f * r.nextFloat() - 1.0f);
    });
}

/** Block lengths: each in turn, over and over; 0 stands for random ones up to the largest. */
struct Splits { const char* name; std::vector<int> lengths; };
const Splits splits[] = {
    { "1", { 1 } }, { "7", { 7 } }, { "64", { 64 } }, { "512", { 512 } }, { "largest", { 4096 } }, { "random", { 0 } },
};

constexpr int largestBlock = 4096;

/** Runs one effect through the whole script: prepared at `rate`, new settings every third block,
    a reset a third of the way and a prepare at `laterRate` two thirds of the way through. */
juce::AudioBuffer<float> render (pm::Fx& fx, const std::vector<Settings>& settings, double rate, double laterRate,
                                 int channels, const Splits& split, bool flushDenormals)
{
    std::optional<juce::ScopedNoDenormals> noDenormals;
    if (flushDenormals)
        noDenormals.emplace();

    constexpr int length = 3 * 4096 + 1000;
    auto b = testSignal (channels, length);
    fx.prepare (rate, largestBlock, channels);
    fx.reset();
    juce::Random r (5);
    bool wasReset = false, wasPrepared = false;
    size_t next = 0;
    for (int start = 0, block = 0; start < length; ++block)
    {
        if (! wasReset && start >= length / 3)
        {
            fx.reset();
            wasReset = true;
        }
        if (! wasPrepared && start >= 2 * length / 3)
        {
            fx.prepare (laterRate, largestBlock, channels);
            fx.reset();
            fx.setParams (settings[next++ % settings.size()].data());
            wasPrepared = true;
        }
        if (block % 3 == 0)
            fx.setParams (settings[next++ % settings.size()].data());

        const int wanted = split.lengths[(size_t) block % split.lengths.size()];
        const int n = std::min (wanted > 0 ? wanted : 1 + r.nextInt (largestBlock), length - start);
        float* ptrs[2] = { b.getWritePointer (0, start), b.getWritePointer (channels - 1, start) };
        fx.process (ptrs, channels, n);
        start += n;
    }
    return b;
}

/** The first sample whose bits differ, or -1. */
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int& channel)
{
    for (channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::memcmp (a.getReadPointer (channel) + i, b.getReadPointer (channel) + i, sizeof (float)) != 0)
                return i;
    return -1;
}

struct Rates { double first, later; };
const Rates rates[] = { { 8000.0, 44100.0 }, { 22050.0, 192000.0 }, { 44100.0, 48000.0 }, { 48000.0, 8000.0 }, { 96000.0, 22050.0 } };

template <typename Ours, typename Theirs>
void expectSameBits (const std::vector<Settings>& settings)
{
    for (bool narrow : { false, true })
    {
        pm::lanes::forceNarrow (narrow);
        for (bool flushDenormals : { true, false })
            for (const auto& rate : rates)
                for (int channels : { 1, 2 })
                    for (const auto& split : splits)
                    {
                        Ours ours;
                        Theirs theirs;
                        const auto a = render (ours, settings, rate.first, rate.later, channels, split, flushDenormals);
                        const auto b = render (theirs, settings, rate.first, rate.later, channels, split, flushDenormals);
                        int channel = 0;
                        const int at = firstDifference (a, b, channel);
                        EXPECT_EQ (at, -1) << rate.first << " then " << rate.later << " Hz, " << channels << " channel(s), blocks of "
                                           << split.name << (flushDenormals ? ", denormals flushed" : "")
                                           << (narrow ? ", four lanes" : "") << ": channel " << channel << " differs at sample " << at
                                           << " (" << a.getSample (channel, std::max (at, 0)) << " against JUCE's "
                                           << b.getSample (channel, std::max (at, 0)) << ")";
                    }
    }
    pm::lanes::forceNarrow (false);
}

TEST (JuceTwins, EqGivesJuceFiltersBits)
{
    expectSameBits<pm::EqFx, JuceEq> (eqSettings);
}

} // namespace
