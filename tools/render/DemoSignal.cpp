/*
 * Synthesises a stereo test signal: plucked chords that change each second, with noise clicks over
 * them. Each sample is computed from its time alone, except for the noise, which is drawn in
 * sequence. The end is blanked after everything is mixed.
 */
#include "DemoSignal.h"

#include <cmath>

namespace pmrender
{

juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double seconds)
{
    const int length = (int) (sampleRate * seconds);
    juce::AudioBuffer<float> out (2, length);
    out.clear();

    // A minor-key progression, one chord per second, each note a decaying plucked tone.
    static constexpr double chords[4][3] = { { 220.0, 261.63, 329.63 }, { 174.61, 220.0, 261.63 },
                                             { 196.0, 246.94, 293.66 }, { 164.81, 207.65, 246.94 } };
    const double twoPi = juce::MathConstants<double>::twoPi;
    // The fixed seed gives the same clicks on each run.
    juce::Random noise (1234);

    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        // At t = 5.25 this is bar 5, so chord 1 of the four, 0.25 s in.
        const int bar = (int) t;
        const double local = t - bar;
        const auto& chord = chords[bar % 4];

        double left = 0.0, right = 0.0;
        for (int n = 0; n < 3; ++n)
        {
            // The notes enter at 0, 0.08 and 0.16 s, which strums the chord.
            const double onset = n * 0.08;
            if (local < onset)
                continue;
            const double age = local - onset;
            const double f = chord[n];
            const double tone = std::sin (twoPi * f * age) + 0.3 * std::sin (twoPi * 2.0 * f * age)
                              + 0.1 * std::sin (twoPi * 3.0 * f * age);
            const double v = 0.16 * tone * std::exp (-3.0 * age);
            // Left gains run 1.0, 0.7, 0.4 and right 0.4, 0.7, 1.0, so the notes spread from left
            // to right.
            left += v * (1.0 - 0.3 * n);
            right += v * (0.4 + 0.3 * n);
        }

        // A click with a short noise burst on every half beat.
        const double beat = std::fmod (t, 0.5);
        if (beat < 0.03)
        {
            const double click = 0.25 * (noise.nextFloat() * 2.0 - 1.0) * std::exp (-beat * 150.0);
            left += click;
            right += click;
        }

        out.setSample (0, i, (float) left);
        out.setSample (1, i, (float) right);
    }

    // The last second stays silent, so tails are heard.
    const int silentFrom = juce::jmax (0, length - (int) sampleRate);
    // A signal of one second or less becomes wholly silent.
    out.clear (silentFrom, length - silentFrom);
    return out;
}

} // namespace pmrender
