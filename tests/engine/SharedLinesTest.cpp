// A slot keeps its effects' long lines in one memory that the two effects it can run at once
// (the active one and the one it fades out of) share. Whatever it switches between, and however,
// its output must be the bits of a slot whose every effect keeps memory of its own.

#include "engine/Slot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

/** A catalogue effect that keeps memory of its own: it passes every call on but the sharing. */
class OwnMemory final : public pm::Fx
{
public:
    explicit OwnMemory (std::unique_ptr<pm::Fx> effect) : inner (std::move (effect)) {}

    void prepare (double sampleRate, int maxBlockSize, int numChannels) override { inner->prepare (sampleRate, maxBlockSize, numChannels); }
    void reset() override { inner->reset(); }
    void setParams (const float* p) override { inner->setParams (p); }
    void setTempo (double bpm) override { inner->setTempo (bpm); }
    void process (float* const* channels, int numChannels, int numSamples) override { inner->process (channels, numChannels, numSamples); }

private:
    std::unique_ptr<pm::Fx> inner;
};

/** An effect that marks all of the shared memory it is handed with its own value and, whenever
    it runs, finds it still so marked: where two effects that run at once were handed overlapping
    memory, one finds the other's marks. Its memory grows with the rate; some types ask for none.
    It also holds the slot to the contract's order: after a move, reset() comes before it runs. */
class MemoryProbe final : public pm::Fx
{
public:
    explicit MemoryProbe (int effectType) : mark ((float) effectType) {}

    std::size_t sharedFloats (double sampleRate, int, int numChannels) const noexcept override
    {
        return (int) mark % 5 == 0 ? 0 : (std::size_t) (sampleRate / 1000.0) * (std::size_t) (mark + (float) numChannels);
    }
    void shareMemory (float* at) noexcept override
    {
        memory = at;
        moved = true;
    }
    void prepare (double sampleRate, int maxBlockSize, int numChannels) override
    {
        floats = sharedFloats (sampleRate, maxBlockSize, numChannels);
        ASSERT_TRUE (floats == 0 || memory != nullptr) << "type " << mark << " was handed no memory";
    }
    void reset() override
    {
        moved = false;
        std::fill (memory, memory + floats, mark);
    }
    void setParams (const float*) override { EXPECT_FALSE (moved) << "type " << mark << " moved without a reset"; }
    void process (float* const* channels, int numChannels, int numSamples) override
    {
        EXPECT_FALSE (moved) << "type " << mark << " moved without a reset";
        const auto foreign = std::find_if (memory, memory + floats, [this] (float v) { return v != mark; });
        if (foreign != memory + floats)
        {
            ADD_FAILURE() << "type " << mark << " found type " << *foreign << " in its memory";
            std::fill (memory, memory + floats, mark);
        }
        for (int c = 0; c < numChannels; ++c)
            std::fill (channels[c], channels[c] + numSamples, mark);
    }

private:
    const float mark;
    float* memory = nullptr;
    std::size_t floats = 0;
    bool moved = false;
};

/** A walk through the types 0..numFxTypes that switches once from every type to every other one
    (an Euler circuit of the complete directed graph, found by Hierholzer's method). It goes back
    and forth often (0, 1, 0, 2, ..., and later 3, 4, 3, ...), which the test uses for switches
    back to the type that is fading out. */
std::vector<int> everySwitch()
{
    constexpr int types = pm::numFxTypes + 1;
    std::vector<int> nextTarget (types, 0), stack { 0 }, walk;
    while (! stack.empty())
    {
        const int from = stack.back();
        if (nextTarget[(size_t) from] == from)
            ++nextTarget[(size_t) from];
        if (nextTarget[(size_t) from] < types)
            stack.push_back (nextTarget[(size_t) from]++);
        else
        {
            walk.push_back (from);
            stack.pop_back();
        }
    }
    std::reverse (walk.begin(), walk.end());
    return walk;
}

/** The input: a tone and noise, with a NaN where a block should restart the effects. */
void fillInput (juce::AudioBuffer<float>& b, int channels, int n, juce::int64& clock, juce::Random& r, bool damaged)
{
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, 0.4f * std::sin (0.021f * (float) (clock + i) * (float) (c + 1)) + 0.3f * (r.nextFloat() - 0.5f));
    if (damaged)
        b.setSample (0, n / 2, std::numeric_limits<float>::quiet_NaN());
    clock += n;
}

TEST (SharedLines, TwoEffectsThatRunAtOnceNeverShareAFloat)
{
    pm::Slot slot;
    for (int t = 1; t <= pm::numFxTypes; ++t)
        slot.setEffect (t, std::make_unique<MemoryProbe> (t));

    // Every switch, each held for a block or for a fade and more, each after a preparation for a
    // larger or smaller memory, and now and then a fresh start.
    constexpr int block = 256;
    juce::AudioBuffer<float> buffer (2, block);
    const auto walk = everySwitch();
    for (const double rate : { 44100.0, 192000.0, 22050.0 })
    {
        slot.prepare (rate, block, 2);
        for (size_t step = 0; step < walk.size(); ++step)
        {
            if (step % 7 == 3)
                slot.publishFresh (walk[step], 0.5f, 0.5f, 0.5f);
            else
                slot.publish (walk[step], 0.5f, 0.5f, 0.5f);
            const int blocks = step % 3 == 2 ? 1 : (int) (0.03 * rate) / block + 2;
            for (int i = 0; i < blocks; ++i)
                slot.process (buffer.getArrayOfWritePointers(), 2, block, 1.0f, 120.0);
            if (HasFailure())
                FAIL() << "switch " << step << ": " << (step > 0 ? walk[step - 1] : 0) << " -> " << walk[step] << " at " << rate << " Hz";
        }
    }
}

TEST (SharedLines, EverySwitchBetweenTypesSoundsAsWithMemoryOfTheirOwn)
{
    constexpr pm::NoiseSeed seed = 21;
    pm::Slot sharing, owning;
    sharing.seedNoise (seed);
    for (int t = 1; t <= pm::numFxTypes; ++t)
        owning.setEffect (t, std::make_unique<OwnMemory> (pm::createEffect (t, seed)));

    // The walk in three parts, each after a preparation of both slots: the shared memory grows
    // with the rate, then shrinks, and follows the channel count (the chorus's lines do).
    struct Preparation { double rate; int channels; };
    const Preparation preparations[] = { { 44100.0, 2 }, { 96000.0, 2 }, { 48000.0, 1 } };
    const float settings[][3] = { { 0.1f, 0.5f, 0.9f }, { 0.3f, 0.6f, 0.2f }, { 0.05f, 0.8f, 0.6f } };
    constexpr int block = 512;

    // Long holds let every line fill (an echo of up to 0.3 s here, a reverse segment of half a
    // beat), so that a fade out of an effect whose lines another one cleared or wrote would
    // sound different; every third hold is a third of a fade, so that the next switch lands in
    // the fade, and as the walk goes back and forth, often back to the type fading out.
    constexpr double longHoldSeconds = 0.4;
    const auto walk = everySwitch();
    const size_t part = (walk.size() + std::size (preparations) - 1) / std::size (preparations);

    juce::AudioBuffer<float> a (2, block), b (2, block);
    juce::Random noise (5);
    juce::int64 clock = 0;
    int channels = 2;
    double rate = 44100.0;
    for (size_t step = 0; step < walk.size(); ++step)
    {
        if (step % part == 0)
        {
            const auto& p = preparations[step / part];
            rate = p.rate;
            channels = p.channels;
            sharing.prepare (rate, block, channels);
            owning.prepare (rate, block, channels);
        }

        // Now and then a fresh start, which restarts an effect where it is.
        const int type = walk[step];
        const auto& s = settings[step % std::size (settings)];
        const bool fresh = step % 7 == 3;
        for (auto* slot : { &sharing, &owning })
            fresh ? slot->publishFresh (type, s[0], s[1], s[2]) : slot->publish (type, s[0], s[1], s[2]);

        const int fade = (int) (0.03 * rate);
        int samples = step % 3 == 2 ? fade / 3 : (int) (longHoldSeconds * rate);
        for (int blockIndex = 0; samples > 0; ++blockIndex)
        {
            const int n = std::min (samples, block);
            // A damaged block now and then, which restarts the effects that run, where they are.
            fillInput (a, channels, n, clock, noise, step % 11 == 5 && blockIndex == 1);
            for (int c = 0; c < channels; ++c)
                b.copyFrom (c, 0, a, c, 0, n);
            sharing.process (a.getArrayOfWritePointers(), channels, n, 1.0f, 123.0);
            owning.process (b.getArrayOfWritePointers(), channels, n, 1.0f, 123.0);
            for (int c = 0; c < channels; ++c)
                ASSERT_EQ (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) n), 0)
                    << "switch " << step << ": " << (step > 0 ? walk[step - 1] : 0) << " -> " << type << ", block " << blockIndex
                    << ", channel " << c << ", " << rate << " Hz";
            samples -= n;
        }
    }
}

} // namespace
