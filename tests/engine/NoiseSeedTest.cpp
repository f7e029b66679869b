#include "tests/support/Host.h"

#include "fx/Catalogue.h"

#include <gtest/gtest.h>

namespace
{
/** Lo-Fi in slot 0 and Glitch in slot 2, both fully wet, over a second of a quiet tone; the
    seed is given to the processor before it is prepared, as the render tool does. */
juce::AudioBuffer<float> renderNoisyChain (std::optional<juce::int64> noiseSeed)
{
    pmtest::Host host (2, 9);
    host.clearChain();
    host.setSlot (0, (int) pm::FxType::loFi, 0.5f, 0.5f, 1.0f);
    host.setSlot (2, (int) pm::FxType::glitch, 1.0f, 0.9f, 0.9f);
    if (noiseSeed)
        host.processor().seedEffectNoise (*noiseSeed);
    host.prepare (44100.0, 512);

    juce::AudioBuffer<float> all (2, 44100);
    juce::AudioBuffer<float> block (2, 512);
    for (int pos = 0; pos < all.getNumSamples(); pos += 512)
    {
        const int n = std::min (512, all.getNumSamples() - pos);
        block.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                block.setSample (c, i, 0.3f * std::sin (0.05f * (float) (pos + i)));
        host.process (block);
        for (int c = 0; c < 2; ++c)
            all.copyFrom (c, pos, block, c, 0, n);
    }
    return all;
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

TEST (NoiseSeed, TheSameSeedDrawsTheSameNoiseAndOthersDiffer)
{
    const auto a = renderNoisyChain (11), b = renderNoisyChain (11);
    EXPECT_TRUE (identical (a, b));
    EXPECT_FALSE (identical (a, renderNoisyChain (12)));
}

TEST (NoiseSeed, WithoutASeedEveryInstanceDrawsItsOwnNoise)
{
    // The plug-in: two instances of the same chain do not hiss and glitch in step.
    EXPECT_FALSE (identical (renderNoisyChain (std::nullopt), renderNoisyChain (std::nullopt)));
}

} // namespace
