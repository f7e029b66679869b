// The hold countdown against its rule followed sample by sample in single precision: the same new
// values and the same phase to the bit, from a reset and after changes of period that leave the
// phase off the new period's grid, whichever run lengths the samples are cut into.

#include "dsp/HoldCountdown.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

std::uint32_t bitsOf (float v)
{
    std::uint32_t b;
    std::memcpy (&b, &v, sizeof b);
    return b;
}

/** The rule, one sample at a time. */
struct SerialCountdown
{
    float period = 4.0f, phase = 0.0f;

    void setPeriod (float samples) { period = std::min (samples, pm::HoldCountdown::longestPeriod); }

    std::vector<int> advance (int numSamples)
    {
        std::vector<int> at;
        for (int i = 0; i < numSamples; ++i)
        {
            if (phase <= 0.0f)
            {
                phase = std::max (phase + period - 1.0f, -1.0f);
                at.push_back (i);
            }
            else
                phase -= 1.0f;
        }
        return at;
    }
};

/** Periods as the 8-Bit forms them (rate / (2^p1 · 8000) in single precision), and edges: whole,
    just above and below an octave, one sample and just above it, below one sample, huge, the
    longest and NaN. */
std::vector<float> periods()
{
    std::vector<float> p;
    for (float rate : { 8000.0f, 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f })
        for (float p1 : { 0.0f, 0.25f, 0.5f, 0.9f, 1.0f })
            p.push_back (rate / (std::exp2 (p1) * 8000.0f));
    for (float v : { 1.0f, 1.0000001f, 1.9999999f, 2.0f, 4.0f, 4.0000005f, 7.9999995f, 8.0f, 0.7f, 0.0f,
                     1000.3f, 5e6f + 0.5f, 8388607.5f, 9e6f, pm::HoldCountdown::longestPeriod, 1e30f,
                     std::nanf ("") })
        p.push_back (v);
    juce::Random r (5);
    for (int i = 0; i < 12; ++i)
        p.push_back (1.0f + r.nextFloat() * 30.0f);
    return p;
}

/** Runs both countdowns over `total` samples cut into runs of the given lengths (cycled) and
    expects the same new values and phase after every run. */
void expectSameAsSerial (pm::HoldCountdown& fast, SerialCountdown& serial, int total, const std::vector<int>& runs,
                         const std::string& what)
{
    std::vector<int> at (256);
    for (int done = 0, r = 0; done < total; ++r)
    {
        const int n = std::min ({ runs[(size_t) r % runs.size()], total - done, (int) at.size() });
        const int count = fast.advance (n, at.data());
        const auto expected = serial.advance (n);
        ASSERT_EQ (std::vector<int> (at.begin(), at.begin() + count), expected) << what << ", run at " << done;
        ASSERT_EQ (bitsOf (fast.getPhase()), bitsOf (serial.phase)) << what << ", after the run at " << done;
        done += n;
    }
}

const std::vector<std::vector<int>> runLengths = { { 256 }, { 1 }, { 7, 256, 3, 100, 1, 64 } };

TEST (HoldCountdown, TakesTheSerialRulesValuesFromAReset)
{
    for (float period : periods())
        for (const auto& runs : runLengths)
        {
            pm::HoldCountdown fast;
            SerialCountdown serial;
            fast.setPeriod (period);
            serial.setPeriod (period);
            expectSameAsSerial (fast, serial, 20000, runs, "period " + std::to_string (period));
        }
}

TEST (HoldCountdown, TakesTheSerialRulesValuesAfterAChangeOfPeriod)
{
    // The phase a period leaves is mostly off another period's grid, and a period below one
    // sample leaves it at −1 (or ever lower in the serial rule, were it not held there).
    const auto all = periods();
    for (size_t a = 0; a < all.size(); a += 3)
        for (size_t b = 0; b < all.size(); ++b)
        {
            pm::HoldCountdown fast;
            SerialCountdown serial;
            fast.setPeriod (all[a]);
            serial.setPeriod (all[a]);
            const std::string what = "period " + std::to_string (all[a]) + " then " + std::to_string (all[b]);
            expectSameAsSerial (fast, serial, 997, { 256 }, what);
            fast.setPeriod (all[b]);
            serial.setPeriod (all[b]);
            expectSameAsSerial (fast, serial, 3000, runLengths[2], what);
        }
}

} // namespace
