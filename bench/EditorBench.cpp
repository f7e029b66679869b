// The editor's share of the message thread: painting one frame of the window with the software
// renderer in each tier, and the analyser's work per 30 Hz timer tick.
#include "BenchSignals.h"
#include "BenchUnits.h"

#include "ui/MachineGeometry.h"
#include "ui/PelmoraEditor.h"

namespace
{
constexpr double rate = 48000.0;
constexpr double ticksPerSecond = 30.0;
constexpr double tickMs = 1000.0 / ticksPerSecond;

/** Fonts and components need JUCE's GUI side; it works without a display. It stays up until
    the process ends: shut down by a static destructor, it would outlive JUCE's own statics. */
void initialiseGui()
{
    [[maybe_unused]] static const auto* gui = new juce::ScopedJuceInitialiser_GUI();
}

juce::MouseEvent pressAt (juce::Component& c, juce::Point<float> p)
{
    const auto t = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &c, &c, t, p, t, 1, false };
}

/** A processor pulled to one tier with all four slots filled, so that four cards show, and an
    editor whose analyser has seen noise. The clock moves one tick per painted frame. */
struct Window
{
    PelmoraProcessor processor { 3 };
    double nowMs = 10000.0;
    PelmoraEditor editor { processor, [this] { return nowMs; } };

    Window (int tier, bool flashing)
    {
        editor.stopTimer();
        processor.prepareToPlay (rate, 512);

        if (flashing)
        {
            // Half a second into a pull: the capsule flashes and the lever turns. The pull that
            // this tick performs is drawn over below.
            editor.mouseDown (pressAt (editor, pm::machine::knobCentre()));
            nowMs += 500.0;
            editor.timerCallback();
        }

        for (int i = 0; i < 1000 && processor.chain.tier() != tier; ++i)
            processor.roll();
        for (size_t i = 0; i < processor.slots.size(); ++i)
            if (processor.slots[i].type.load() == 0)
                processor.slots[i].publish (pm::numFxTypes - (int) i, 0.5f, 0.5f, 0.5f);

        auto noise = pmbench::noiseBlock (2, 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < 4; ++i)
            processor.processBlock (noise, midi);
        editor.timerCallback();
    }

    void nextFrame() { nowMs += tickMs; }
};

void label (benchmark::State& state, bool flashing)
{
    state.SetLabel ((juce::String (pm::tierLabel ((int) state.range (0))) + (flashing ? " flash" : "")).toStdString());
}

/** Paints frames of a window of the benchmark's tier and flash with `paintFrame`. */
template <typename PaintFrame>
void timeFrames (benchmark::State& state, PaintFrame&& paintFrame)
{
    initialiseGui();
    const bool flashing = state.range (1) != 0;
    Window window ((int) state.range (0), flashing);
    juce::Image frame (juce::Image::ARGB, 760, 500, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        window.nextFrame();
        juce::Graphics g (frame);
        paintFrame (window.editor, g);
    }
    label (state, flashing);
    pmbench::reportRefreshCost (state, ticksPerSecond);
}

/** PelmoraEditor::paint alone: background, header, analyser ring, mix ring, capsule, handle. */
void editorPaint (benchmark::State& state)
{
    timeFrames (state, [] (PelmoraEditor& editor, juce::Graphics& g) { editor.paint (g); });
}
BENCHMARK (editorPaint)->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 } })->ArgNames ({ "tier", "flash" })->Unit (benchmark::kMillisecond);

/** The whole window as the host's repaint draws it: the editor with its cards and buttons. */
void windowFrame (benchmark::State& state)
{
    timeFrames (state, [] (PelmoraEditor& editor, juce::Graphics& g) { editor.paintEntireComponent (g, true); });
}
BENCHMARK (windowFrame)->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 } })->ArgNames ({ "tier", "flash" })->Unit (benchmark::kMillisecond);

/** One timer tick's analyser work: a tick's worth of 48 kHz audio written into the processor's
    scope feed (a plain copy, as the audio thread does it), drained and turned into bands. */
void analyserTick (benchmark::State& state)
{
    PelmoraProcessor processor { 3 };
    pm::SpectrumAnalyser analyser;
    constexpr int perTick = (int) (rate / ticksPerSecond);
    const auto noise = pmbench::noiseBlock (1, perTick);
    const float* source = noise.getReadPointer (0);

    for (auto _ : state)
    {
        const auto scope = processor.scopeFifo.write (perTick);
        int j = 0;
        scope.forEach ([&] (int index) { processor.scopeBuffer[(size_t) index] = source[j++]; });
        analyser.update (processor.scopeFifo, processor.scopeBuffer.data(), rate);
        benchmark::DoNotOptimize (analyser.bands().data());
    }
    pmbench::reportRefreshCost (state, ticksPerSecond);
}
BENCHMARK (analyserTick)->Unit (benchmark::kMicrosecond);
} // namespace
