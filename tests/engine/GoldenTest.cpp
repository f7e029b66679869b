// Golden renders: every type at several settings, rates and block splits, and pulled chains,
// each reduced to a hash of its output samples and compared with the table in golden/. This pins
// the bits of this build (its compiler, its maths), not what they must approximate: that is
// tests/fx/AccuracyTest.cpp. A change that alters a single sample fails here; the table also
// keeps a few samples of each render at fixed places, so that a failure names the first of them
// that moved and by how much. When the maths changes on purpose, PELMORA_UPDATE_GOLDEN=1 rewrites
// the table. That block splits never change the output holds whatever the maths.
//
// No bit may depend on the CPU, so ctest runs these renders twice more: with the C library's
// choice of code per CPU held to the oldest (its CPU features masked: PELMORA_MASKED_CPU says the
// mask is meant, and the run checks that it took), and with the effects' eight-lane loops off
// (PELMORA_NARROW_LANES). Both must give the same table.

#include "tests/support/Host.h"

#include "dsp/Lanes.h"
#include "fx/GlitchFx.h"
#include "fx/LoFiFx.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#if defined (__x86_64__) && defined (__GLIBC__)
 #include <sys/platform/x86.h>
#endif

namespace
{
using pmtest::Host;

constexpr int length = 12000;

/** Long enough for the delays' feedback to come round several times, saturated on the tape. */
constexpr int feedbackLength = 3 * 44100;

/** FNV-1a over the bit patterns of every sample. */
juce::uint64 hashOf (const juce::AudioBuffer<float>& b)
{
    juce::uint64 h = 1469598103934665603ull;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            juce::uint32 bits;
            const float v = b.getSample (c, i);
            std::memcpy (&bits, &v, sizeof bits);
            for (int k = 0; k < 4; ++k)
            {
                h ^= (bits >> (8 * k)) & 0xff;
                h *= 1099511628211ull;
            }
        }
    return h;
}

/** The places whose samples the table keeps, the same in every channel: the first sample, then
    ever further in (most changes show early, and spread), and the last. */
std::vector<int> keptPositions (int frames)
{
    return { 0, frames / 64, frames / 16, frames / 4, frames / 2, frames - 1 };
}

/** A render as the table holds it: the hash of every sample, and the kept samples, channel by
    channel. */
struct Render
{
    juce::uint64 hash = 0;
    int frames = 0;
    std::vector<float> kept;
};

Render summaryOf (const juce::AudioBuffer<float>& b)
{
    Render r { hashOf (b), b.getNumSamples(), {} };
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i : keptPositions (b.getNumSamples()))
            r.kept.push_back (b.getSample (c, i));
    return r;
}

juce::String bitsText (float v)
{
    juce::uint32 bits;
    std::memcpy (&bits, &v, sizeof bits);
    return juce::String::toHexString ((int) bits).paddedLeft ('0', 8);
}

float fromBitsText (const juce::String& text)
{
    const auto bits = (juce::uint32) text.getHexValue32();
    float v;
    std::memcpy (&v, &bits, sizeof v);
    return v;
}

juce::AudioBuffer<float> input (int channels, int frames)
{
    juce::Random r (77);
    juce::AudioBuffer<float> b (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b.setSample (c, i, 0.45f * std::sin (0.031f * (float) i * (float) (c + 1)) + 0.25f * (r.nextFloat() - 0.5f)
                                   + (i % 3000 == 0 ? 0.8f : 0.0f));
    return b;
}

/** Renders the input through the host in blocks whose sizes come from `split` (0: 512 each). */
Render render (Host& host, int channels, int split, int frames = length)
{
    auto audio = input (channels, frames);
    juce::Random sizes (split);
    for (int start = 0; start < frames;)
    {
        const int n = std::min (split == 0 ? 512 : 1 + sizes.nextInt (700), frames - start);
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), channels, start, n);
        host.process (view);
        start += n;
    }
    return summaryOf (audio);
}

/** Effects with random draws get fixed seeds, so that their renders repeat. */
void seedRandomEffects (PelmoraProcessor& p)
{
    for (auto& slot : p.slots)
    {
        slot.setEffect (17, std::make_unique<pm::GlitchFx> (1717));
        slot.setEffect (18, std::make_unique<pm::LoFiFx> (1818));
    }
}

bool environmentSays (const char* name) { return juce::SystemStats::getEnvironmentVariable (name, {}).isNotEmpty(); }

std::map<juce::String, Render> renderEverything()
{
    if (environmentSays ("PELMORA_NARROW_LANES"))
        pm::lanes::forceNarrow (true);

    std::map<juce::String, Render> table;
    const float settings[][3] = { { 0.1f, 0.5f, 0.9f }, { 0.9f, 0.1f, 0.5f }, { 0.5f, 0.9f, 0.1f } };

    for (int type = 1; type <= pm::numFxTypes; ++type)
        for (int s = 0; s < 3; ++s)
            for (double rate : { 44100.0, 96000.0 })
                for (int channels : { 2, 1 })
                {
                    if (channels == 1 && rate != 44100.0)
                        continue;
                    for (int split : { 0, 5 })
                    {
                        Host host (channels, 1);
                        seedRandomEffects (host.processor());
                        host.clearChain();
                        host.setSlot (0, type, settings[s][0], settings[s][1], settings[s][2]);
                        host.setTempo (123.0);
                        host.prepare (rate, 512);
                        const auto key = juce::String::formatted ("type %02d settings %d rate %d ch %d split %d", type, s, (int) rate, channels, split);
                        table[key] = render (host, channels, split);
                    }
                }

    // The short renders end before a delay's first repeat has come round through its loop.
    for (const auto type : { pm::FxType::delay, pm::FxType::tapeDelay })
        for (int split : { 0, 5 })
        {
            Host host (2, 1);
            host.clearChain();
            host.setSlot (0, (int) type, 0.1f, 0.9f, 0.9f);
            host.setTempo (123.0);
            host.prepare (44100.0, 512);
            const auto key = juce::String::formatted ("type %02d feedback rate 44100 ch 2 split %d", (int) type, split);
            table[key] = render (host, 2, split, feedbackLength);
        }

    // The compressor alone where its make-up sits on a rounding edge (the first a pulled chain's
    // compressor): the same level in another precision or order is another gain.
    const float makeupEdges[][3] = { { 0.643100739f, 0.350918919f, 0.0636281967f }, { 0.0874786749f, 0.444316715f, 0.5f } };
    for (int e = 0; e < 2; ++e)
    {
        Host host (2, 1);
        host.clearChain();
        host.setSlot (0, (int) pm::FxType::compressor, makeupEdges[e][0], makeupEdges[e][1], makeupEdges[e][2]);
        host.prepare (48000.0, 512);
        const auto key = juce::String::formatted ("type 02 makeup edge %d rate 48000 ch 2 split 0", e);
        table[key] = render (host, 2, 0);
    }

    for (int seed = 1; seed <= 12; ++seed)
        for (int split : { 0, 9 })
        {
            Host host (2, seed * 104729);
            seedRandomEffects (host.processor());
            host.setParam ("mix", 80.0f);
            host.prepare (48000.0, 512);
            const auto key = juce::String::formatted ("pulled chain %02d split %d", seed, split);
            table[key] = render (host, 2, split);
        }
    return table;
}

/** Both tests read the same renders; they are made once. */
const std::map<juce::String, Render>& renderAll()
{
    static const auto table = renderEverything();
    return table;
}

juce::File goldenFile() { return juce::File (PELMORA_GOLDEN_FILE); }

/** Renders of one input and chain that differ only in their blocks share one set of kept
    samples, since they must be the same samples (BlockSplitsNeverChangeTheOutput). */
juce::String renderOf (const juce::String& key) { return key.upToLastOccurrenceOf (" split", false, false); }
bool keepsSamples (const juce::String& key) { return key.endsWith (" split 0"); }

/** One line of the table: "key: hash", then the kept samples' bits where the key keeps them. */
struct StoredRender
{
    juce::String hash;
    std::vector<float> kept;
};

/** Where the kept samples of a render that no longer matches its hash first differ from the
    stored ones, and by how much; or that none of them does. */
juce::String firstDifference (const std::vector<float>& stored, const Render& now)
{
    if (stored.size() != now.kept.size())
        return "no kept samples to compare with";
    const auto positions = keptPositions (now.frames);
    const auto channels = (int) (stored.size() / positions.size());
    for (size_t k = 0; k < stored.size(); ++k)
        if (std::memcmp (&stored[k], &now.kept[k], sizeof (float)) != 0)
            return juce::String::formatted ("first kept sample that moved: channel %d of %d, sample %d of %d: %.9g, was %.9g (by %.3g)",
                                            (int) (k / positions.size()), channels, positions[k % positions.size()], now.frames,
                                            (double) now.kept[k], (double) stored[k], (double) now.kept[k] - (double) stored[k]);
    return "none of the kept samples moved: the change lies between them";
}

std::map<juce::String, StoredRender> readTable()
{
    juce::StringArray lines;
    goldenFile().readLines (lines);
    std::map<juce::String, StoredRender> stored;
    for (const auto& line : lines)
    {
        if (line.isEmpty() || line.startsWith ("#"))
            continue;
        auto fields = juce::StringArray::fromTokens (line.fromFirstOccurrenceOf (": ", false, false), " ", "");
        StoredRender r { fields[0], {} };
        for (int k = 1; k < fields.size(); ++k)
            r.kept.push_back (fromBitsText (fields[k]));
        stored[line.upToFirstOccurrenceOf (": ", false, false)] = r;
    }
    return stored;
}

TEST (Golden, RendersMatchTheStoredHashes)
{
    const auto& table = renderAll();

    if (environmentSays ("PELMORA_UPDATE_GOLDEN"))
    {
        juce::String text ("# The golden renders (tests/engine/GoldenTest.cpp): \"key: hash\", then the bits of the samples kept\n"
                           "# at fixed places of each channel, for one render of each block split. Regenerate only on purpose.\n");
        for (const auto& [key, render] : table)
        {
            text << key << ": " << juce::String::toHexString ((juce::int64) render.hash);
            if (keepsSamples (key))
                for (float v : render.kept)
                    text << " " << bitsText (v);
            text << "\n";
        }
        ASSERT_TRUE (goldenFile().replaceWithText (text));
        GTEST_SKIP() << "golden table rewritten: " << goldenFile().getFullPathName();
    }

    const auto stored = readTable();
    ASSERT_EQ (stored.size(), table.size()) << "the golden table does not list the same renders";
    int mismatches = 0;
    for (const auto& [key, render] : table)
    {
        const auto expected = stored.find (key);
        ASSERT_NE (expected, stored.end()) << key;
        if (expected->second.hash != juce::String::toHexString ((juce::int64) render.hash))
        {
            ++mismatches;
            const auto sibling = stored.find (renderOf (key) + " split 0");
            ADD_FAILURE() << key << ": output changed; "
                          << firstDifference (sibling != stored.end() ? sibling->second.kept : std::vector<float> {}, render);
        }
    }
    EXPECT_EQ (mismatches, 0);
}

TEST (Golden, RunsOnTheMachineItWasAskedFor)
{
    if (environmentSays ("PELMORA_NARROW_LANES"))
    {
        pm::lanes::forceNarrow (true);
        EXPECT_FALSE (pm::lanes::wide());
    }
    if (! environmentSays ("PELMORA_MASKED_CPU"))
        return;
#if defined (__x86_64__) && defined (__GLIBC__)
    // What GLIBC_TUNABLES left active for the C library's choices; a mask that did not take
    // would test nothing.
    EXPECT_FALSE (CPU_FEATURE_ACTIVE (SSE4_1));
    EXPECT_FALSE (CPU_FEATURE_ACTIVE (AVX2));
    EXPECT_FALSE (CPU_FEATURE_ACTIVE (FMA));
    EXPECT_FALSE (CPU_FEATURE_ACTIVE (AVX512F));
#else
    GTEST_SKIP() << "the C library's CPU features are masked only on x86-64 glibc";
#endif
}

TEST (Golden, BlockSplitsNeverChangeTheOutput)
{
    // Same render, whole blocks against random ones: every type and chain must agree exactly.
    const auto& table = renderAll();
    for (const auto& [key, render] : table)
    {
        if (! keepsSamples (key))
            continue;
        const auto base = key.dropLastCharacters (1);
        for (const auto& [other, otherRender] : table)
        {
            if (other.startsWith (base) && other != key)
            {
                EXPECT_EQ (render.hash, otherRender.hash) << key << " against " << other;
            }
        }
    }
}

} // namespace
