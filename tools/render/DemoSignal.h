#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace pmrender
{

/** A short stereo phrase with plucked chords and percussive clicks, so every kind of effect has
    something to work on: sustained tones, transients and silence between them. */
juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double seconds);

} // namespace pmrender
