#pragma once

#include "tests/support/Host.h"
#include "ui/PelmoraEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace pmtest
{

/** A synthesised mouse event at a point in the component's own coordinates. */
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto t = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), p, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &c, &c, t, p, t, 1, false };
}

inline juce::Image snapshot (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); }

/** Counts the change gestures of one parameter. */
class GestureCounter final : public juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureCounter (juce::AudioProcessorParameter& p) : param (p) { param.addListener (this); }
    ~GestureCounter() override { param.removeListener (this); }

    int begins = 0, ends = 0;

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

private:
    juce::AudioProcessorParameter& param;
};

/** A prepared processor with an editor on a clock that only moves when told to. The editor's
    own timer never fires (no message loop runs); ticks are called directly. */
class EditorTest : public ::testing::Test
{
protected:
    Host host;
    double nowMs = 10000.0;
    std::unique_ptr<PelmoraEditor> editor;

    void SetUp() override
    {
        host.prepare();
        editor = std::make_unique<PelmoraEditor> (host.processor(), [this] { return nowMs; });
    }

    PelmoraProcessor& proc() { return host.processor(); }

    /** Moves the clock to `seconds` after `startMs` and runs one timer tick. */
    void tickAt (double startMs, double seconds)
    {
        nowMs = startMs + seconds * 1000.0;
        editor->timerCallback();
    }

    void down (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier) { editor->mouseDown (mouseAt (*editor, p, mods)); }
    void drag (juce::Point<float> p) { editor->mouseDrag (mouseAt (*editor, p)); }
    void up (juce::Point<float> p) { editor->mouseUp (mouseAt (*editor, p)); }
    void wheel (juce::Point<float> p, float deltaY)
    {
        juce::MouseWheelDetails w {};
        w.deltaY = deltaY;
        editor->mouseWheelMove (mouseAt (*editor, p, {}), w);
    }

    float normalisedMix() { return proc().apvts.getParameter ("mix")->getValue(); }
    int pullsSoFar() { return proc().slots[0].version.load(); }  // each pull republishes unlocked slot 0

    juce::Image paint() { return snapshot (*editor); }
};

/** Mean absolute difference of the RGB channels of two colours. */
inline float colourDistance (juce::Colour a, juce::Colour b)
{
    return (std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue())) / 3.0f;
}

} // namespace pmtest
