/*
 * Opens and closes the editor twenty times while a second thread keeps calling processBlock, so
 * building, animating, painting and destroying a window all overlap with audio. Each round closes
 * one editor obtained from the processor and another built directly on a hand-driven clock. The
 * audio thread shares the processor and two atomics with the test.
 */
#include "tests/ui/UiDriver.h"

#include <thread>

namespace
{

TEST (EditorLifecycle, OpensAndClosesWhileAudioRunsEvenMidAnimation)
{
    pmtest::Host host;
    host.prepare();
    auto& proc = host.processor();

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        while (running.load())
        {
            for (int i = 0; i < 512; ++i)
                buffer.setSample (0, i, 0.5f * std::sin (0.05f * (float) i)), buffer.setSample (1, i, buffer.getSample (0, i));
            proc.processBlock (buffer, midi);
            ++blocks;
        }
    });

    double nowMs = 0.0;
    for (int round = 0; round < 20; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> fromHost (proc.createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<PelmoraEditor*> (fromHost.get()), nullptr);
        EXPECT_EQ (proc.getActiveEditor(), fromHost.get());
        EXPECT_TRUE (dynamic_cast<juce::Timer*> (fromHost.get())->isTimerRunning());
        // Destroying the editor must also clear the processor's active editor:
        // createEditorIfNeeded returns that pointer when it is set.
        fromHost.reset();
        EXPECT_EQ (proc.getActiveEditor(), nullptr);

        // An editor closed in the middle of its pull animation.
        auto editor = std::make_unique<PelmoraEditor> (proc, [&] { return nowMs; });
        editor->mouseDown (pmtest::mouseAt (*editor, { 380.0f, 415.0f }));
        // round % 5 gives 0 to 4 ticks of 200 ms, so round 7 closes its editor 400 ms after the
        // press.
        for (int tick = 0; tick < round % 5; ++tick)
        {
            nowMs += 200.0;
            editor->timerCallback();
        }
        (void) pmtest::snapshot (*editor);
        editor.reset();
    }

    running = false;
    audio.join();
    EXPECT_GT (blocks.load(), 0);
}

} // namespace
