/*
 * Checks the reverb effect against juce::Reverb and against silence. The first test works out
 * which room, damping and width each mode makes of the settings and compares whole renders with a
 * reference given those values. The others use the delay before the network first answers to look
 * for dry signal, and feed noise followed by silence to see which calls keep the tail and which
 * clear it.
 */
#include "fx/ReverbFx.h"
#include "tests/fx/FxHarness.h"
#include "tests/fx/TestBuffers.h"

#include <gtest/gtest.h>

namespace
{
using namespace pmtest;

TEST (Reverb, EachModeMapsTheSettingsToItsRoom)
{
    struct Case { int mode; float p0, p1, p2; float roomSize, damping, width; const char* what; };
    // The first setting moves the room size within 0.3 to 0.5, 0.6 to 0.75 or 0.85 to 0.95 by
    // mode. The second moves damping within 0.3 to 0.6, or 0.1 to 0.3 for the plate, and the third
    // moves width within 0.7 to 1. A hall at 0.25 thus has a size of 0.85 + 0.1 × 0.25 = 0.875.
    const Case cases[] = {
        { 0, 0.0f, 0.0f, 0.0f, 0.3f, 0.3f, 0.7f, "Room, lowest" },
        { 0, 1.0f, 1.0f, 1.0f, 0.5f, 0.6f, 1.0f, "Room, highest" },
        { 1, 0.0f, 0.0f, 0.0f, 0.6f, 0.1f, 0.7f, "Plate, lowest" },
        { 1, 1.0f, 1.0f, 1.0f, 0.75f, 0.3f, 1.0f, "Plate, highest" },
        { 2, 0.0f, 0.0f, 0.0f, 0.85f, 0.3f, 0.7f, "Hall, lowest" },
        { 2, 1.0f, 1.0f, 1.0f, 0.95f, 0.6f, 1.0f, "Hall, highest" },
        { 2, 0.25f, 0.5f, 0.75f, 0.875f, 0.45f, 0.925f, "Hall, each setting its own quantity" },
        { 1, 0.75f, 0.25f, 0.5f, 0.7125f, 0.15f, 0.85f, "Plate, each setting its own quantity" },
        { 7, 1.0f, 1.0f, 1.0f, 0.95f, 0.6f, 1.0f, "an unknown mode is a hall" },
    };

    for (const auto& c : cases)
    {
        for (int channels : { 1, 2 })
        {
            // A reverb given the expected record directly is the reference: wet 0.5, no dry.
            juce::Reverb reference;
            // The parameters go in before the sample rate because setSampleRate makes JUCE's
            // smoothed gains jump to their targets. The other way round, the first samples would
            // ramp from the default levels.
            reference.setParameters ({ c.roomSize, c.damping, 0.5f, 0.0f, c.width, 0.0f });
            reference.setSampleRate (44100.0);

            pm::ReverbFx fx (c.mode);
            setUp (fx, 44100.0, c.p0, c.p1, c.p2, 512, channels);

            auto expected = noise (channels, 20000), actual = expected;
            if (channels == 2)
                reference.processStereo (expected.getWritePointer (0), expected.getWritePointer (1), expected.getNumSamples());
            else
                reference.processMono (expected.getWritePointer (0), expected.getNumSamples());
            run (fx, actual, actual.getNumChannels());

            EXPECT_LT (maxAbsDifference (actual, expected), 1e-5f) << c.what << ", " << channels << " channel(s)";
        }
    }
}

TEST (Reverb, OutputHoldsNoDrySignalFromTheFirstBlock)
{
    // The network's shortest comb is 1116 samples long at 44.1 kHz: before that, anything in the
    // output would be dry signal.
    for (double rate : { 44100.0, 48000.0 })
        for (int channels : { 1, 2 })
            for (int mode : { 0, 1, 2 })
            {
                pm::ReverbFx fx (mode);
                setUp (fx, rate, 0.5f, 0.5f, 0.5f, 512, channels);
                auto b = noise (channels, 1100);
                run (fx, b, b.getNumChannels());
                // Exactly zero is required: a dry gain still fading from JUCE's default at the
                // start would leak noise into these samples.
                EXPECT_EQ (b.getMagnitude (0, 1100), 0.0f) << "mode " << mode << ", " << channels << " channel(s) at " << rate;

                // Later the reverberation arrives.
                auto more = noise (channels, 4000, 0.5f, 2);
                // The same instance goes on, so this also shows that the silence above was delay
                // and not a dead effect.
                run (fx, more, more.getNumChannels());
                EXPECT_GT (more.getRMSLevel (0, 0, 4000), 0.01f);
            }
}

TEST (Reverb, TailOutlivesNewSettingsButNotResetOrPrepare)
{
    pm::ReverbFx fx (2);
    setUp (fx, 44100.0, 0.5f, 0.5f, 0.5f, 512, 2);

    // The action under test runs between the noise and the silence, so whatever is heard
    // afterwards is the tail it left behind. Each call feeds new noise, so every check starts with
    // a tail to lose, even after an earlier one cleared it.
    const auto feedAndListen = [&fx] (auto&& between)
    {
        auto b = noise (2, 8192);
        run (fx, b, b.getNumChannels());
        between();
        auto silence = constant (2, 8192, 0.0f);
        run (fx, silence, silence.getNumChannels());
        return silence.getRMSLevel (1, 0, 8192);
    };

    const float p[3] = { 0.1f, 0.9f, 0.2f };
    EXPECT_GT (feedAndListen ([&] { fx.setParams (p); }), 0.01f) << "a settings change keeps the tail";
    EXPECT_EQ (feedAndListen ([&] { fx.reset(); }), 0.0f) << "reset clears it";
    EXPECT_EQ (feedAndListen ([&] { fx.prepare (48000.0, 512, 2); }), 0.0f) << "a new rate clears it";
    // The rate is already 48 kHz here, so a prepare that cleared only on a change of rate would
    // fail.
    EXPECT_EQ (feedAndListen ([&] { fx.prepare (48000.0, 512, 2); }), 0.0f) << "so does the same rate again";
}

} // namespace
