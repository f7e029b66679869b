/*
 * Opens and closes the shared instance's editor five times while a second thread keeps processing
 * blocks through the same instance. Two atomics link the threads: one stops the audio loop, the
 * other counts its blocks for the report. Only the number of editors obtained decides the result;
 * X errors are added as a note.
 */
#include "../Rendering.h"
#include "../X11Host.h"

#include <thread>

namespace pmvalidate
{

namespace
{
    void run (Session& s)
    {
        auto* shared = s.shared();
        if (shared == nullptr)
            return;
        auto& p = *shared;

        const juce::String check ("editor opened and closed while processing");
        // JUCE's LV2 host embeds the plug-in's X11 window in an XEmbedComponent, which needs a
        // connection to an X server (without one it dereferences a null Display).
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            return s.report.note (check, "not run: no X display (run under xvfb-run -a); JUCE's hosted editors need a window system");

        prepare (p, 48000.0, 512);
        std::atomic<bool> running { true };
        std::atomic<int> blocks { 0 };
        std::thread audio ([&] {
            auto block = noise (2, 512, 1);
            juce::MidiBuffer midi;
            while (running.load())
            {
                // The buffer is never refilled, so each block's output is the next block's input.
                p.processBlock (block, midi);
                ++blocks;
            }
        });

        int opened = 0;
        for (int n = 0; n < 5; ++n)
        {
            // Destroyed at the end of each pass, so closing happens during processing too.
            std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
            if (editor != nullptr)
            {
                ++opened;
                editor->setVisible (true);
                editor->addToDesktop (0);
                juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
            }
        }
        // The thread must be joined before the return: it uses locals by reference, and destroying
        // a joinable std::thread ends the process.
        running = false;
        audio.join();

        s.report.expect (opened == 5, check, juce::String (opened) + " of 5 times, during " + juce::String (blocks.load()) + " blocks");
        if (const auto errors = takeXErrors(); errors.isNotEmpty())
            s.report.note ("X errors while the editor was open", errors);
    }
}

const Check editorCheck { "the editor", Phase::window, run };

} // namespace pmvalidate
