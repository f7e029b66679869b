// One bad input sample (NaN, an infinity, or a finite one huge enough to overflow a filter) must
// not poison an effect for good: from the block after it, clean input gives clean output again,
// for every type, whether the effect holds the value in a line, a loop or a filter.

#include "tests/support/Host.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using pmtest::Host;

constexpr int block = 512;

juce::AudioBuffer<float> noiseBlock (juce::Random& r, int channels)
{
    return pmtest::makeBuffer (channels, block, [&r] (int, int) { return 0.5f * (r.nextFloat() - 0.5f); });
}

bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}

TEST (BadSamples, NoTypeIsPoisonedForGoodByOneBadInputSample)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float big = std::numeric_limits<float>::max();
    const float badValues[] = { nan, inf, -inf, big, -big, 3e38f };
    // Long enough for the reverse delay's longest segment to come back after its restart.
    constexpr int blocksAfter = (int) (2.5 * 44100.0) / block;

    // Stereo with the effect in place at full amount, mono through the slot's blend at 60 %.
    struct Layout { int channels; float amount; };
    for (const Layout layout : { Layout { 2, 100.0f }, Layout { 1, 60.0f } })
        for (int type = 1; type <= pm::numFxTypes; ++type)
            for (const float bad : badValues)
            {
                const auto what = ::testing::Message() << pm::info (type).name << ", input " << bad << ", "
                                                       << layout.channels << " channel(s)";
                Host host (layout.channels, 1);
                host.clearChain();
                host.setSlot (0, type, 0.5f, 0.5f, 0.5f);
                host.setParam (pm::paramIds::amount (0), layout.amount);
                host.prepare (44100.0, block);

                juce::Random r (type);
                for (int k = 0; k < 4; ++k)
                {
                    auto warm = noiseBlock (r, layout.channels);
                    host.process (warm);
                }
                auto hit = noiseBlock (r, layout.channels);
                hit.setSample (type % layout.channels, 100, bad);
                host.process (hit);

                double energy = 0.0;
                int firstUnclean = 0;
                for (int k = 1; k <= blocksAfter; ++k)
                {
                    auto after = noiseBlock (r, layout.channels);
                    host.process (after);
                    if (firstUnclean == 0 && ! allFinite (after))
                        firstUnclean = k;
                    if (k > blocksAfter - 20)
                        energy += pmtest::rms (after, 0, 0, block);
                }
                EXPECT_EQ (firstUnclean, 0) << what << ": not finite from block " << firstUnclean << " after the bad sample";
                EXPECT_GT (energy, 0.01) << what << ": the effect sounds again";
            }
}

} // namespace
