#include "dsp/SweepLfo.h"
#include "tests/dsp/SideBySide.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace
{
using namespace pmtest;

/** A rate whose step is `halves` (odd) halves of the grid of phases between 4 and 8: there each
    sum of the phase is a tie, rounded to even, so a phase that comes in on an odd multiple of the
    grid steps once by one multiple more than after. */
float rateOnATie (double sampleRate, int halves)
{
    const float perHz = juce::MathConstants<float>::twoPi / (float) sampleRate;
    const float wanted = (float) halves * std::ldexp (1.0f, -22);
    for (float r = wanted / perHz;; r = std::nextafter (r, 0.0f))
        if (perHz * r == wanted)
            return r;
}

TEST (SweepLfo, GivesJuceOscillatorBitsThroughRatesGlidesAndBlocks)
{
    struct Case { double sampleRate; std::vector<float> rates; };
    const Case cases[] = {
        { 44100.0, { 1.15f, 0.3f, 2.0f } },
        { 48000.0, { 0.1f, 99.0f, 0.0f, 0.5f } },
        { 192000.0, { 0.45f, 1.5f } },
        { 8000.0, { 7.0f, 99.0f } },
        { 11025.0, { 0.8f, 0.1f } },   // the phaser's, a quarter of 44.1 kHz
        { 48000.0, { rateOnATie (48000.0, 437), rateOnATie (48000.0, 439), rateOnATie (48000.0, 441), rateOnATie (48000.0, 443) } },
    };

    const std::function<float (float)> sine = [] (float x) { return std::sin (x); };
    for (bool narrow : { false, true })
    {
        pm::lanes::forceNarrow (narrow);
        for (const auto& c : cases)
            for (const auto& blocks : blockPolicies)
            {
                constexpr int maxBlock = 4096;
                juce::dsp::Oscillator<float> theirs (sine);
                theirs.prepare ({ c.sampleRate, (juce::uint32) maxBlock, 1 });
                pm::SweepLfo ours;
                ours.prepare (c.sampleRate);

                // Each rate for two seconds, glides included, then a reset before the last.
                const int length = (int) (2.0 * c.sampleRate) * (int) c.rates.size();
                juce::AudioBuffer<float> expected (1, length), actual (1, length);
                expected.clear();
                juce::Random random (length);
                for (int at = 0, rate = -1; at < length;)
                {
                    const int n = juce::jmin (blocks.length > 0 ? blocks.length : blocks.length < 0 ? maxBlock : 1 + random.nextInt (maxBlock),
                                              length - at);
                    if (at * (int) c.rates.size() / length > rate)
                    {
                        ++rate;
                        if (rate + 1 == (int) c.rates.size())
                        {
                            theirs.reset();
                            ours.reset();
                        }
                        theirs.setFrequency (c.rates[(size_t) rate]);
                        ours.setRate (c.rates[(size_t) rate]);
                    }
                    auto block = juce::dsp::AudioBlock<float> (expected).getSubBlock ((size_t) at, (size_t) n);
                    theirs.process (juce::dsp::ProcessContextReplacing<float> (block));
                    ours.fill (actual.getWritePointer (0, at), n);
                    at += n;
                }
                EXPECT_EQ (firstDifference (expected, actual), "")
                    << c.sampleRate << " Hz, rates from " << c.rates[0] << " on" << ", blocks of " << blocks.what << (narrow ? ", four lanes" : "");
            }
    }
    pm::lanes::forceNarrow (false);
}

} // namespace
