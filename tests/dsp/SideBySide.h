#pragma once

// Renders a plain class (JUCE's, or one that runs as JUCE's code does) and the block of ours
// that gives its bits side by side, through the same calls, and finds the first sample whose
// bits differ.

#include "dsp/Lanes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

namespace pmtest
{

/** The four settings both classes take (the third is a delay in ms or a frequency in Hz). */
struct Sweep
{
    float rateHz, depth, centre, feedback;
};

/** How a render cuts its blocks: a fixed length, or (0) random lengths up to the longest. */
struct Blocks
{
    int length;
    const char* what;
};

inline const Blocks blockPolicies[] = { { 1, "1" }, { 7, "7" }, { 64, "64" }, { 512, "512" }, { -1, "max" }, { 0, "random" } };

/** What happens during a render besides audio. */
struct Script
{
    double sampleRate;
    int channels;        // prepared
    Sweep start, step;   // the settings, and what each of the render's changes adds to them
    int maxBlock = 4096;
    double seconds = 1.5;
    /** Blocks from a fifth to three tenths of the render, while the second channel's state is
        astir, give the class one channel fewer. */
    bool fewerChannelsAWhile = false;
};

/** Where a and b first differ in their bits, or an empty string. */
inline std::string firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const float x = a.getSample (c, i), y = b.getSample (c, i);
            if (std::memcmp (&x, &y, sizeof x) != 0)
            {
                std::ostringstream s;
                s.precision (9);
                s << "channel " << c << ", sample " << i << ": " << x << " against " << y;
                return s.str();
            }
        }
    return {};
}

/**
    Runs `script` through a Pair (prepare, reset, set (Sweep), process (channels, count, n) for
    both its classes at once, so that they get the same calls) in blocks cut by `blocks`: the
    settings move every eighth block, a third of the way through both are reset, at two thirds
    prepared again. Returns where the two outputs first differ.
*/
template <typename Pair>
std::string renderSideBySide (const std::function<std::unique_ptr<Pair>()>& make, const Script& script, Blocks blocks)
{
    auto pair = make();
    pair->prepare (script.sampleRate, script.maxBlock, script.channels);
    Sweep s = script.start;
    pair->set (s);

    const int length = (int) (script.seconds * script.sampleRate);
    juce::Random random (length + blocks.length);
    juce::AudioBuffer<float> theirs (script.channels, length);
    for (int c = 0; c < script.channels; ++c)
        for (int i = 0; i < length; ++i)
            theirs.setSample (c, i, random.nextFloat() - 0.5f);
    juce::AudioBuffer<float> ours (theirs);

    constexpr int changes = 12;
    bool wasReset = false, wasPrepared = false;
    for (int at = 0, nextChange = length / changes; at < length;)
    {
        int n = blocks.length > 0 ? blocks.length : blocks.length < 0 ? script.maxBlock : 1 + random.nextInt (script.maxBlock);
        n = juce::jmin (n, script.maxBlock, length - at);
        if (at >= nextChange)
        {
            s = { s.rateHz + script.step.rateHz, s.depth + script.step.depth, s.centre + script.step.centre, s.feedback + script.step.feedback };
            pair->set (s);
            nextChange += length / changes;
        }
        if (! wasReset && at >= length / 3)
        {
            pair->reset();
            wasReset = true;
        }
        if (! wasPrepared && at >= 2 * length / 3)
        {
            pair->prepare (script.sampleRate, script.maxBlock, script.channels);
            pair->set (s);
            wasPrepared = true;
        }
        const bool fewer = script.fewerChannelsAWhile && at >= length / 5 && at < 3 * length / 10;
        const int count = fewer ? script.channels - 1 : script.channels;
        pair->process (theirs.getArrayOfWritePointers(), ours.getArrayOfWritePointers(), count, at, n);
        at += n;
    }
    return firstDifference (theirs, ours);
}

/** A block with an infinity and a NaN in it, then a reset, then noise: where the second output
    first differs from the plain class's, which a reset clears of everything. */
template <typename Pair>
std::string renderAfterReset (const std::function<std::unique_ptr<Pair>()>& make, const Script& script)
{
    auto pair = make();
    pair->prepare (script.sampleRate, script.maxBlock, script.channels);
    pair->set (script.start);

    juce::AudioBuffer<float> poisoned (script.channels, script.maxBlock);
    poisoned.clear();
    poisoned.setSample (0, 10, std::numeric_limits<float>::infinity());
    poisoned.setSample (script.channels - 1, 20, std::numeric_limits<float>::quiet_NaN());
    juce::AudioBuffer<float> copy (poisoned);
    pair->process (poisoned.getArrayOfWritePointers(), copy.getArrayOfWritePointers(), script.channels, 0, script.maxBlock);
    pair->reset();

    juce::Random random (3);
    juce::AudioBuffer<float> theirs (script.channels, script.maxBlock);
    for (int c = 0; c < script.channels; ++c)
        for (int i = 0; i < script.maxBlock; ++i)
            theirs.setSample (c, i, random.nextFloat() - 0.5f);
    juce::AudioBuffer<float> ours (theirs);
    pair->process (theirs.getArrayOfWritePointers(), ours.getArrayOfWritePointers(), script.channels, 0, script.maxBlock);
    return firstDifference (theirs, ours);
}

/** The whole table under every block policy, at every lane width the machine runs, and a reset
    after non-finite input. */
template <typename Pair>
void expectSameBits (const std::function<std::unique_ptr<Pair>()>& make, const Script* scripts, size_t numScripts)
{
    for (bool narrow : { false, true })
    {
        pm::lanes::forceNarrow (narrow);
        for (size_t k = 0; k < numScripts; ++k)
            for (const auto& blocks : blockPolicies)
                EXPECT_EQ (renderSideBySide<Pair> (make, scripts[k], blocks), "")
                    << "case " << k << ", blocks of " << blocks.what << (narrow ? ", four lanes" : "");
        EXPECT_EQ (renderAfterReset<Pair> (make, scripts[0]), "") << "a reset after non-finite input" << (narrow ? ", four lanes" : "");
    }
    pm::lanes::forceNarrow (false);
}

} // namespace pmtest
