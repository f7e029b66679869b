// The editor's share of the message thread: painting one whole frame of the window with the
// software renderer in each tier, the window's 30 Hz ticks as a host's window shows them, and the
// analyser's work per tick. With a display, ten windows side by side on one message thread.
#include "BenchSignals.h"
#include "BenchUnits.h"

#include "tests/ui/RepaintingPeer.h"
#include "ui/MachineGeometry.h"
#include "ui/PelmoraEditor.h"

#include <X11/Xlib.h>
#include <sys/resource.h>

#include <thread>

namespace
{
constexpr double rate = 48000.0;
constexpr double ticksPerSecond = 30.0;
constexpr double tickMs = 1000.0 / ticksPerSecond;
constexpr int samplesPerTick = (int) (rate / ticksPerSecond);

/** The atoms a desktop's window manager makes, which JUCE only looks up and, on a bare X server
    such as Xvfb, finds missing when it opens a window (it then fails). Made before JUCE opens its
    display, on a connection kept open so that the server keeps them. */
void makeWindowManagerAtoms()
{
    static Display* const display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    for (const char* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE", "WM_CHANGE_STATE", "_NET_WM_PING",
                              "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_WINDOW_TYPE",
                              "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_FRAME_EXTENTS" })
        XInternAtom (display, name, False);
    XSync (display, False);
}

/** Fonts and components need JUCE's GUI side; it works without a display. It stays up until
    the process ends: shut down by a static destructor, it would outlive JUCE's own statics. */
void initialiseGui()
{
    makeWindowManagerAtoms();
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

/** Audio that never repeats within ten seconds, a tick's worth at a time, written into a
    processor's scope feed as the audio thread writes it. */
class ScopeFeed
{
public:
    void tick (PelmoraProcessor& processor)
    {
        const auto scope = processor.scopeFifo.write (samplesPerTick);
        const float* source = audio.getReadPointer (0);
        scope.forEach ([&] (int index) {
            processor.scopeBuffer[(size_t) index] = source[position];
            position = (position + 1) % audio.getNumSamples();
        });
    }

private:
    juce::AudioBuffer<float> audio = pmbench::noiseWithTones (1, (int) (10.0 * rate), rate);
    int position = 0;
};

/** A processor pulled to one tier with all four slots filled, so that four cards show, and an
    editor, its analyser fed noise unless the window is to start silent. The clock moves one
    tick per frame. */
struct Window
{
    PelmoraProcessor processor { 3 };
    double nowMs = 10000.0;
    PelmoraEditor editor { processor, [this] { return nowMs; } };

    Window (int tier, bool flashing, bool heardNoise = true)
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

        if (heardNoise)
        {
            auto noise = pmbench::noiseBlock (2, 512);
            juce::MidiBuffer midi;
            for (int i = 0; i < 4; ++i)
                processor.processBlock (noise, midi);
        }
        editor.timerCallback();
    }

    void nextFrame() { nowMs += tickMs; }
};

void label (benchmark::State& state, bool flashing)
{
    state.SetLabel ((juce::String (pm::tierLabel ((int) state.range (0))) + (flashing ? " flash" : "")).toStdString());
}

/** Paints whole frames of a window of the benchmark's tier, flash and scale with `paintFrame`,
    into an RGB image as the window's kept frame is (it paints every pixel opaquely). */
template <typename PaintFrame>
void timeFrames (benchmark::State& state, PaintFrame&& paintFrame)
{
    initialiseGui();
    const bool flashing = state.range (1) != 0;
    const float scale = state.range (2);
    Window window ((int) state.range (0), flashing);
    juce::Image frame (juce::Image::RGB, (int) (760 * scale), (int) (500 * scale), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        window.nextFrame();
        juce::Graphics g (frame);
        g.addTransform (juce::AffineTransform::scale (scale));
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
BENCHMARK (editorPaint)->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 }, { 1 } })->ArgNames ({ "tier", "flash", "scale" })->Unit (benchmark::kMillisecond);

/** The whole window painted from top to bottom, as a repaint of all of it draws it: the editor
    with its cards and buttons. */
void windowFrame (benchmark::State& state)
{
    timeFrames (state, [] (PelmoraEditor& editor, juce::Graphics& g) { editor.paintEntireComponent (g, true); });
}
BENCHMARK (windowFrame)->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 }, { 1, 2 } })->ArgNames ({ "tier", "flash", "scale" })->Unit (benchmark::kMillisecond);

/** One 30 Hz tick of a window in a host's window, painted as the window's peer paints it: the
    timer's work (analyser, animation, cards, what to repaint), then the repaint of what the tick
    asked for (nothing, a part, or everything) at the display's scale. With audio, a tick's worth
    of noise reaches the analyser first; without, the window has heard nothing since it opened. */
void windowTick (benchmark::State& state)
{
    initialiseGui();
    const bool audio = state.range (1) != 0;
    const float scale = state.range (2);
    Window window ((int) state.range (0), false, audio);
    ScopeFeed feed;
    pmtest::RepaintingPeer peer (window.editor, scale);
    peer.paintPending();
    peer.paints = 0;
    peer.paintedPixels = 0.0;

    for (auto _ : state)
    {
        if (audio)
            feed.tick (window.processor);
        window.nextFrame();
        window.editor.timerCallback();
        peer.paintPending();
    }
    state.SetLabel ((juce::String (pm::tierLabel ((int) state.range (0))) + (audio ? " audio" : " silent")).toStdString());
    pmbench::reportRefreshCost (state, ticksPerSecond);
    const double ticks = (double) state.iterations();
    state.counters["painted%"] = peer.paintedPixels / ticks / (760.0 * 500.0 * scale * scale) * 100.0;
    state.counters["paints%"] = peer.paints / ticks * 100.0;
}
BENCHMARK (windowTick)->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 }, { 1, 2 } })->ArgNames ({ "tier", "audio", "scale" })->Unit (benchmark::kMillisecond);

/** One timer tick's analyser work: a tick's worth of 48 kHz audio written into the processor's
    scope feed (a plain copy, as the audio thread does it), drained and turned into bands. */
void analyserTick (benchmark::State& state)
{
    PelmoraProcessor processor { 3 };
    pm::SpectrumAnalyser analyser;
    const auto noise = pmbench::noiseBlock (1, samplesPerTick);
    const float* source = noise.getReadPointer (0);

    for (auto _ : state)
    {
        const auto scope = processor.scopeFifo.write (samplesPerTick);
        int j = 0;
        scope.forEach ([&] (int index) { processor.scopeBuffer[(size_t) index] = source[j++]; });
        analyser.update (processor.scopeFifo, processor.scopeBuffer.data(), rate);
        benchmark::DoNotOptimize (analyser.bands().data());
    }
    pmbench::reportRefreshCost (state, ticksPerSecond);
}
BENCHMARK (analyserTick)->Unit (benchmark::kMicrosecond);

//==============================================================================
/** A plug-in window on the desktop as a host shows it: the editor inside a component of its own
    (as JUCE's plug-in wrappers hold it), which counts the frames the display's peer paints, in a
    window with the system's title bar. */
struct DesktopWindow final : juce::DocumentWindow
{
    struct Holder final : juce::Component
    {
        explicit Holder (juce::Component& content)
        {
            setOpaque (true);
            addAndMakeVisible (content);
            setSize (content.getWidth(), content.getHeight());
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
        void paintOverChildren (juce::Graphics&) override { ++frames; }

        int frames = 0;
    };

    explicit DesktopWindow (juce::Component& content)
        : juce::DocumentWindow ("Pelmora", juce::Colours::black, 0), holder (content)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&holder, true);
    }

    Holder holder;
};

double threadCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec + 1e-6 * (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

/** Ten windows of the benchmark's tier open at once on a real display, their editors' own
    timers running on the one message thread, each processor fed audio in real time by a thread
    of its own when asked. Reports the frames each window painted per second (the slowest
    window's and the mean) and the message thread's share of a core. Needs a display (an X
    server, such as Xvfb); skipped without one. */
void tenWindows (benchmark::State& state)
{
    initialiseGui();
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return state.SkipWithError ("needs a display");

    constexpr int numWindows = 10;
    constexpr double seconds = 10.0;
    const bool audio = state.range (1) != 0;

    struct Open
    {
        std::unique_ptr<Window> model;
        std::unique_ptr<DesktopWindow> window;
    };
    std::vector<Open> open;
    for (int i = 0; i < numWindows; ++i)
    {
        Open o;
        o.model = std::make_unique<Window> ((int) state.range (0), false, audio);
        auto* model = o.model.get();
        model->editor.startTimerHz (30);
        o.window = std::make_unique<DesktopWindow> (model->editor);
        o.window->setTopLeftPosition (40 * i, 30 * i);
        o.window->setVisible (true);
        open.push_back (std::move (o));
    }

    // The editors' clocks follow the wall clock from here on.
    const double start = juce::Time::getMillisecondCounterHiRes();
    for (auto& o : open)
        o.model->nowMs = start;

    std::atomic<bool> playing { audio };
    std::thread player ([&] {
        ScopeFeed feed;
        while (playing.load())
        {
            for (auto& o : open)
                feed.tick (o.model->processor);
            std::this_thread::sleep_for (std::chrono::milliseconds ((int) tickMs));
        }
    });

    for (auto _ : state)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);   // the windows open and settle
        for (auto& o : open)
            o.window->holder.frames = 0;

        const double cpuBefore = threadCpuSeconds();
        const double wallBefore = juce::Time::getMillisecondCounterHiRes();
        for (double elapsed = 0.0; elapsed < seconds * 1000.0; elapsed = juce::Time::getMillisecondCounterHiRes() - wallBefore)
        {
            for (auto& o : open)
                o.model->nowMs = juce::Time::getMillisecondCounterHiRes();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        const double wall = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
        const double cpu = threadCpuSeconds() - cpuBefore;

        int slowest = std::numeric_limits<int>::max(), total = 0;
        for (auto& o : open)
        {
            slowest = std::min (slowest, o.window->holder.frames);
            total += o.window->holder.frames;
        }
        state.counters["fps min"] = slowest / wall;
        state.counters["fps mean"] = total / wall / numWindows;
        state.counters["%core"] = 100.0 * cpu / wall;
    }

    playing = false;
    player.join();
    for (auto& o : open)
        o.model->editor.stopTimer();
    state.SetLabel ((juce::String (pm::tierLabel ((int) state.range (0))) + (audio ? " audio" : " silent")).toStdString());
}
BENCHMARK (tenWindows)->ArgsProduct ({ { 0, 3 }, { 0, 1 } })->ArgNames ({ "tier", "audio" })->Iterations (1)->Unit (benchmark::kSecond);
} // namespace
