/*
 * Plays a long simulated session through a Host, changing the chain once a second and feeding it a
 * sine with noise, while tracking whether samples stay finite, the highest peak and the growth of
 * the heap.
 */
#include "tests/support/Host.h"

#include <gtest/gtest.h>

#include <iostream>
#include <malloc.h>

namespace
{
using pmtest::Host;

std::size_t heapInUse()
{
    // uordblks counts bytes in blocks currently handed out by malloc, so freed memory that the
    // process still holds is not taken for growth.
    return mallinfo2().uordblks;
}

// Ten minutes of audio at 48 kHz through a chain re-pulled every second: the output stays finite
// and bounded and the heap does not grow once the first pulls have settled.
TEST (Soak, TenMinutesOfRepulledChains)
{
    constexpr double rate = 48000.0;
    constexpr int block = 480;   // 100 blocks a second
    constexpr int seconds = 600;

    Host host (2, 20261231);
    host.prepare (rate, block);
    host.setTempo (128.0);
    juce::AudioBuffer<float> buffer (2, block);
    juce::Random noise (9);
    float loudest = 0.0f;
    bool finite = true;
    std::size_t heapAfterWarmUp = 0;

    for (int second = 0; second < seconds && finite; ++second)
    {
        host.processor().roll();
        // The baseline follows the eleventh roll, so what the first ten seconds allocate once and
        // keep does not count as growth.
        if (second == 10)
            heapAfterWarmUp = heapInUse();

        for (int b = 0; b < 100; ++b)
        {
            for (int c = 0; c < 2; ++c)
            {
                auto* x = buffer.getWritePointer (c);
                for (int i = 0; i < block; ++i)
                    x[i] = 0.6f * std::sin (0.0123f * (float) (b * block + i)) + 0.2f * (noise.nextFloat() - 0.5f);
            }
            host.process (buffer);
            for (int c = 0; c < 2 && finite; ++c)
                for (int i = 0; i < block; ++i)
                {
                    const float v = buffer.getSample (c, i);
                    // The flag is needed beside the peak: std::max keeps its first argument when
                    // the second is NaN, so loudest would hide one.
                    finite = finite && std::isfinite (v);
                    loudest = std::max (loudest, std::abs (v));
                }
        }
    }

    EXPECT_TRUE (finite);
    EXPECT_LE (loudest, 1.0f);
    const auto growth = (long long) heapInUse() - (long long) heapAfterWarmUp;
    RecordProperty ("heapGrowthBytes", (int) growth);
    std::cout << "soak: " << seconds << " s of audio, " << seconds << " pulls, loudest " << loudest << ", heap growth " << growth << " bytes\n";
    EXPECT_LT (growth, 64 * 1024) << "heap grew by " << growth << " bytes";
}

} // namespace
