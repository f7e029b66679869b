// The window's pixels, pinned: every tier in the states a user sees (at rest and later in time,
// bypassed, locked, at several mixes, with the analyser fed, through a pull's animation, with
// cards in their states, with buttons hovered and pressed, at scale 2), each painted whole and
// reduced to a hash of its pixels, compared with the table in golden/. A faster way of painting
// must give the same pixels; when the look changes on purpose, PELMORA_UPDATE_GOLDEN=1 rewrites
// the table.

#include "tests/ui/UiDriver.h"

#include "ui/CardState.h"

#include <functional>
#include <map>

namespace
{

/** FNV-1a over the ARGB value of every pixel, row by row. */
juce::uint64 hashOf (const juce::Image& image)
{
    juce::uint64 h = 1469598103934665603ull;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto argb = image.getPixelAt (x, y).getARGB();
            for (int k = 0; k < 4; ++k)
            {
                h ^= (argb >> (8 * k)) & 0xff;
                h *= 1099511628211ull;
            }
        }
    return h;
}

/** A prepared processor pulled to nothing in particular, four cards, and an editor on a clock
    that moves only when told to. */
struct Window
{
    pmtest::Host host;
    double nowMs = 10000.0;
    const double openedMs = nowMs;
    std::unique_ptr<PelmoraEditor> editor;

    explicit Window (int tier)
    {
        host.prepare();
        const int types[] { 1, 6, 12, 19 };
        for (int i = 0; i < 4; ++i)
            host.setSlot (i, types[i]);
        host.processor().chain.setTier (tier);
        editor = std::make_unique<PelmoraEditor> (host.processor(), [this] { return nowMs; });
        editor->timerCallback();
    }

    PelmoraProcessor& proc() { return host.processor(); }

    void tickAt (double seconds)
    {
        nowMs = openedMs + seconds * 1000.0;
        editor->timerCallback();
    }

    /** A sine with noise over it, as much as a few ticks of audio. */
    void feed (int samples, double hz, juce::int64 seed)
    {
        juce::Random noise (seed);
        auto block = pmtest::makeBuffer (2, samples, [&] (int, int i) {
            return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / 44100.0) + 0.2f * (noise.nextFloat() - 0.5f);
        });
        for (int start = 0; start < samples; start += 512)
        {
            juce::AudioBuffer<float> part (block.getArrayOfWritePointers(), 2, start, std::min (512, samples - start));
            host.process (part);
        }
    }

    /** Presses the knob at `pressAt` seconds and ticks `after` seconds later; the pull that the
        animation performs keeps every slot (they are locked) and the tier is put back. */
    void animate (double pressAt, double after)
    {
        const int tier = proc().chain.tier();
        for (auto& slot : proc().slots)
            slot.locked = true;
        tickAt (pressAt);
        editor->mouseDown (pmtest::mouseAt (*editor, { 380.0f, 415.0f }));
        tickAt (pressAt + after);
        proc().chain.setTier (tier);
    }

    juce::Button& button (const char* name)
    {
        for (auto* child : editor->getChildren())
            if (child->getName() == name)
                return *dynamic_cast<juce::Button*> (child);
        throw std::runtime_error ("no such button");
    }
};

struct Scene
{
    const char* name;
    std::function<void (Window&)> setUp;
    float scale = 1.0f;
};

const std::vector<Scene>& scenes()
{
    static const std::vector<Scene> all {
        { "rest", [] (Window&) {} },
        { "later", [] (Window& w) { w.tickAt (12.5); } },
        { "bypass", [] (Window& w) { w.host.setParam ("bypass", 1.0f); w.tickAt (0.5); } },
        { "global lock", [] (Window& w) { w.proc().chain.setGlobalLock (true); w.tickAt (0.5); } },
        { "mix 0", [] (Window& w) { w.host.setParam ("mix", 0.0f); w.tickAt (0.5); } },
        { "mix 37.4", [] (Window& w) { w.host.setParam ("mix", 37.4f); w.tickAt (0.5); } },
        { "spectrum", [] (Window& w) { w.feed (4096, 1000.0, 5); w.tickAt (0.5); } },
        { "spectrum falling", [] (Window& w) { w.feed (4096, 300.0, 6); w.tickAt (0.5); w.feed (1500, 5000.0, 7); w.tickAt (0.54); } },
        { "spectrum bypassed", [] (Window& w) { w.feed (4096, 2000.0, 8); w.host.setParam ("bypass", 1.0f); w.tickAt (0.5); } },
        { "shake", [] (Window& w) { w.animate (1.0, 0.1); } },
        { "turn", [] (Window& w) { w.animate (1.0, 0.3); } },
        { "flash", [] (Window& w) { w.animate (1.0, 0.45); } },
        { "flash fading", [] (Window& w) { w.animate (1.0, 0.8); } },
        { "after the pull", [] (Window& w) { w.animate (1.0, 0.8); w.tickAt (2.1); } },
        { "cards in their states", [] (Window& w) {
              w.host.setParam ("byp1", 1.0f);
              w.host.setParam ("amt0", 0.0f);
              w.host.setParam ("amt3", 83.0f);
              w.proc().slots[2].locked = true;
              w.tickAt (0.5);
          } },
        { "solo", [] (Window& w) { pm::toggleSolo (w.proc(), 2); w.tickAt (0.5); } },
        { "two cards", [] (Window& w) { w.host.setSlot (0, 0); w.host.setSlot (2, 0); w.tickAt (0.5); } },
        { "buttons hovered and pressed", [] (Window& w) {
              w.proc().chain.setGlobalLock (true);
              w.tickAt (0.5);
              w.button ("lock").setState (juce::Button::buttonOver);
              w.button ("save").setState (juce::Button::buttonDown);
          } },
        { "scale 2 rest", [] (Window&) {}, 2.0f },
        { "scale 2 later", [] (Window& w) { w.tickAt (3.25); }, 2.0f },
        { "scale 2 spectrum", [] (Window& w) { w.feed (4096, 700.0, 9); w.tickAt (0.5); }, 2.0f },
        { "scale 2 shake", [] (Window& w) { w.animate (1.0, 0.2); }, 2.0f },
        { "scale 2 flash", [] (Window& w) { w.animate (1.0, 0.5); }, 2.0f },
        { "scale 2 bypass and lock", [] (Window& w) { w.host.setParam ("bypass", 1.0f); w.proc().chain.setGlobalLock (true); w.tickAt (0.5); }, 2.0f },
        { "scale 1.5 spectrum", [] (Window& w) { w.feed (4096, 1500.0, 10); w.tickAt (0.5); }, 1.5f },
    };
    return all;
}

std::map<std::string, juce::uint64> paintEveryScene()
{
    std::map<std::string, juce::uint64> table;
    for (int tier = 0; tier < 4; ++tier)
        for (const auto& scene : scenes())
        {
            Window window (tier);
            scene.setUp (window);
            const auto image = window.editor->createComponentSnapshot (window.editor->getLocalBounds(), true, scene.scale);
            table[std::string (pm::tierLabel (tier)) + " " + scene.name] = hashOf (image);
        }
    return table;
}

juce::File pixelsFile() { return juce::File (PELMORA_GOLDEN_FILE).getSiblingFile ("window-pixels.txt"); }

TEST (WindowPixels, EverySceneMatchesTheStoredHashes)
{
    const auto table = paintEveryScene();

    if (juce::SystemStats::getEnvironmentVariable ("PELMORA_UPDATE_GOLDEN", {}).isNotEmpty())
    {
        juce::String text ("# Pixel hashes of the window's scenes (tests/ui/WindowPixelsTest.cpp); regenerate only on purpose.\n");
        for (const auto& [key, hash] : table)
            text << key << " " << juce::String::toHexString ((juce::int64) hash) << "\n";
        ASSERT_TRUE (pixelsFile().replaceWithText (text));
        GTEST_SKIP() << "pixel table rewritten: " << pixelsFile().getFullPathName();
    }

    juce::StringArray lines;
    pixelsFile().readLines (lines);
    std::map<std::string, std::string> stored;
    for (const auto& line : lines)
        if (line.isNotEmpty() && ! line.startsWith ("#"))
            stored[line.upToLastOccurrenceOf (" ", false, false).toStdString()] = line.fromLastOccurrenceOf (" ", false, false).toStdString();

    ASSERT_EQ (stored.size(), table.size()) << "the pixel table does not list the same scenes";
    for (const auto& [key, hash] : table)
    {
        const auto expected = stored.find (key);
        ASSERT_NE (expected, stored.end()) << key;
        EXPECT_EQ (expected->second, juce::String::toHexString ((juce::int64) hash).toStdString()) << key << ": pixels changed";
    }
}

} // namespace
