// The peak envelope with both channels side by side against the plain form it stands for, one
// channel after the other and one sample at a time (JUCE's ballistics filter's peak step): the
// same bits at every sample, over coefficients from none to nearly one, mono and stereo, any
// block lengths, coefficients changing between blocks and a reset in the middle, with denormals
// flushed or not.

#include "dsp/PeakEnvelope.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace
{

using Signal = std::array<std::vector<float>, 2>;

constexpr int length = 9000;

/** Loud and quiet stretches, silence (where the envelope decays through the denormals) and a
    spike, different on each channel. */
Signal testSignal()
{
    constexpr int stretch = 600;
    constexpr float levels[] = { 0.9f, 0.01f, 0.0f, 2.0e-39f, 0.4f, 0.0f };
    juce::Random r (41);
    Signal s;
    for (auto& c : s)
        for (int i = 0; i < length; ++i)
        {
            const float level = levels[(size_t) (i / stretch) % std::size (levels)];
            c.push_back (i == 5 * stretch / 2 ? 3.0f : level * (2.0f * r.nextFloat() - 1.0f));
        }
    return s;
}

struct Coefficients { float attack, release; };

/** An envelope that follows at once, the compressor's usual ones at 8 kHz and at 192 kHz, and
    release slower than attack or not. */
const Coefficients coefficients[] = { { 0.0f, 0.0f }, { 0.45f, 0.97f }, { 0.998f, 0.99987f }, { 0.9f, 0.2f } };

/** The plain form: one channel, one sample at a time. */
struct SerialEnvelope
{
    float state[2] {};

    void run (int channel, const Coefficients& c, const float* x, float* out, int n)
    {
        float& e = state[channel];
        for (int i = 0; i < n; ++i)
        {
            const float level = std::abs (x[i]);
            const float k = level > e ? c.attack : c.release;
            e = level + k * (e - level);
            out[i] = e;
        }
    }
};

/** Runs both forms over the signal in blocks of the given lengths (0: random ones), new
    coefficients every other block and a reset of both at a third. */
void expectSameBits (int channels, const std::vector<int>& lengths, bool flushDenormals)
{
    std::optional<juce::ScopedNoDenormals> noDenormals;
    if (flushDenormals)
        noDenormals.emplace();

    const auto x = testSignal();
    Signal ours { std::vector<float> (length), std::vector<float> (length) }, plain = ours;
    pm::PeakEnvelope envelope;
    SerialEnvelope serial;
    juce::Random r (9);
    bool wasReset = false;
    for (int start = 0, block = 0; start < length; ++block)
    {
        const auto& c = coefficients[(size_t) (block / 2) % std::size (coefficients)];
        envelope.setCoefficients (c.attack, c.release);
        if (! wasReset && start >= length / 3)
        {
            envelope.reset();
            serial = {};
            wasReset = true;
        }
        const int wanted = lengths[(size_t) block % lengths.size()];
        const int n = std::min (wanted > 0 ? wanted : 1 + r.nextInt (700), length - start);
        const float* in[2] = { x[0].data() + start, x[1].data() + start };
        float* out[2] = { ours[0].data() + start, ours[1].data() + start };
        envelope.process (in, out, channels, n);
        for (int k = 0; k < channels; ++k)
            serial.run (k, c, in[k], plain[k].data() + start, n);
        start += n;
    }

    for (int k = 0; k < channels; ++k)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (std::memcmp (&ours[k][(size_t) i], &plain[k][(size_t) i], sizeof (float)), 0)
                << channels << " channel(s), blocks of " << lengths[0] << (flushDenormals ? ", denormals flushed" : "")
                << ": channel " << k << " at sample " << i << ": " << ours[k][(size_t) i] << " against " << plain[k][(size_t) i];
}

TEST (PeakEnvelope, BothChannelsSideBySideGiveTheBitsOfOneAtATime)
{
    const std::vector<std::vector<int>> splits { { 1 }, { 7 }, { 64 }, { 512 }, { 4096 }, { 0 } };
    for (bool flushDenormals : { true, false })
        for (int channels : { 1, 2 })
            for (const auto& lengths : splits)
                expectSameBits (channels, lengths, flushDenormals);
}

TEST (PeakEnvelope, AMonoBlockLeavesTheSecondChannelsEnvelopeAlone)
{
    // The second channel's envelope after a mono block is the one it had before it.
    pm::PeakEnvelope a, b;
    for (auto* e : { &a, &b })
        e->setCoefficients (0.5f, 0.9f);
    const auto x = testSignal();
    std::vector<float> left (256), right (256), other (256);
    const float* in[2] = { x[0].data(), x[1].data() };
    float* out[2] = { left.data(), right.data() };
    a.process (in, out, 2, 256);
    b.process (in, out, 2, 256);
    float* mono[1] = { other.data() };
    a.process (in, mono, 1, 256);

    std::vector<float> fromA (256), fromB (256);
    const float* next[2] = { x[0].data() + 256, x[1].data() + 256 };
    float* outA[2] = { left.data(), fromA.data() };
    float* outB[2] = { left.data(), fromB.data() };
    a.process (next, outA, 2, 256);
    b.process (next, outB, 2, 256);
    EXPECT_EQ (fromA, fromB);
}

} // namespace
