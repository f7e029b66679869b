// pelmora-bounces: the Ardour test's input signal and its checks of Ardour's exports.
//
//   make-input OUT.wav          a stereo 48 kHz phrase: tones, clicks and noise, peaks below
//                               the output limit's knee, so that a dry path must return it
//   identical A.wav B.wav       the same length and every sample the same bits
//   changed A.wav B.wav         the same length, and some sample differs (an effect acted)
//   bounded A.wav               every sample finite and within 1, and not all silent

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

namespace
{
    constexpr double inputRate = 48000.0, inputSeconds = 6.0;
    constexpr float inputPeak = 0.8f;   // below the soft limit's knee at 0.9
    constexpr float audibleLevel = 1.0e-3f;

    // Gives the whole file as a two-channel float buffer, or nothing, with a message on stderr,
    // when it cannot be opened, is not stereo or holds no samples.
    std::optional<juce::AudioBuffer<float>> readWav (const juce::String& path)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (path)));
        if (reader == nullptr || reader->numChannels != 2 || reader->lengthInSamples <= 0)
        {
            std::cerr << path << " is not a stereo WAV file\n";
            return std::nullopt;
        }
        juce::AudioBuffer<float> b (2, (int) reader->lengthInSamples);
        reader->read (&b, 0, b.getNumSamples(), 0, true, true);
        return b;
    }

    // Writes the test phrase and returns the exit status: 0 once the samples are written, 1 if the
    // writer could not be made or failed.
    int makeInput (const juce::String& path)
    {
        const int n = (int) (inputRate * inputSeconds);
        juce::AudioBuffer<float> b (2, n);
        // The fixed seed gives the same hiss on each run, so the input can be reproduced.
        juce::Random noise (20261231);
        const double twoPi = juce::MathConstants<double>::twoPi;
        for (int i = 0; i < n; ++i)
        {
            // The beat restarts every 0.75 s, eight times in the 6 s, and sets off both the
            // decaying tone and the click.
            const double t = i / inputRate, beat = std::fmod (t, 0.75);
            const double tone = 0.3 * std::sin (twoPi * 220.0 * t) * std::exp (-2.0 * beat)
                              + 0.2 * std::sin (twoPi * (330.0 + 40.0 * std::sin (twoPi * 0.3 * t)) * t);
            // A click falls from 0.4 to 0 over the first 4 ms of a beat, which is 192 samples at
            // 48 kHz.
            const double click = beat < 0.004 ? 0.4 * (1.0 - beat / 0.004) : 0.0;
            const double hiss = t > 4.0 && t < 4.5 ? 0.2 * (noise.nextDouble() - 0.5) : 0.0;
            b.setSample (0, i, (float) (tone + click + hiss));
            // The right channel has a quieter tone and an inverted click, so the two channels are
            // not interchangeable.
            b.setSample (1, i, (float) (0.7 * tone - click + hiss));
        }
        // Scales by the larger peak of both channels together, which keeps their balance and
        // brings the loudest sample to 0.8.
        b.applyGain (inputPeak / b.getMagnitude (0, n));

        juce::WavAudioFormat wav;
        juce::File file (path);
        // JUCE opens an existing file for appending, so an old one has to go first.
        file.deleteFile();
        // At 32 bits JUCE writes WAV samples as floats, so they are stored without rounding to
        // integers.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), inputRate, 2, 32, {}, 0));
        return writer != nullptr && writer->writeFromAudioSampleBuffer (b, 0, n) ? 0 : 1;
    }

    /** How two files' samples compare; `status` is 2 when one cannot be read, 1 when their
        lengths differ (both said on stderr), else 0. */
    struct Comparison
    {
        // A sample that differs in both channels counts twice in `differing`; `first` is an index
        // within a channel, and stays -1 while nothing differs.
        int status = 0, differing = 0, first = -1;
        float largest = 0.0f;
    };

    Comparison compare (const juce::String& a, const juce::String& b)
    {
        const auto x = readWav (a), y = readWav (b);
        if (! x || ! y)
            return { 2 };
        if (x->getNumSamples() != y->getNumSamples())
        {
            std::cerr << a << " has " << x->getNumSamples() << " samples, " << b << " " << y->getNumSamples() << "\n";
            return { 1 };
        }
        Comparison result;
        // Samples are compared as bits, not as numbers: 0.0 and -0.0 count as different though
        // `largest` stays 0, and two NaNs with the same bits count as equal.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < x->getNumSamples(); ++i)
                if (std::memcmp (x->getReadPointer (c) + i, y->getReadPointer (c) + i, sizeof (float)) != 0)
                {
                    // The second channel is scanned after the first and may differ earlier, hence
                    // the minimum.
                    result.first = result.first < 0 ? i : juce::jmin (result.first, i);
                    result.largest = juce::jmax (result.largest, std::abs (x->getSample (c, i) - y->getSample (c, i)));
                    ++result.differing;
                }
        return result;
    }

    int identical (const juce::String& a, const juce::String& b)
    {
        const auto c = compare (a, b);
        // A non-zero status passes straight through as the exit status, since the message has
        // already been printed.
        if (c.status != 0 || c.differing == 0)
            return c.status;
        std::cerr << a << " and " << b << " differ in " << c.differing << " samples from sample " << c.first
                  << ", by up to " << c.largest << "\n";
        return 1;
    }

    // Files of unequal length fail here too, with status 1: only a difference in samples at equal
    // length counts as a change.
    int changed (const juce::String& a, const juce::String& b)
    {
        const auto c = compare (a, b);
        if (c.status != 0 || c.differing > 0)
            return c.status;
        std::cerr << b << " is " << a << " unchanged\n";
        return 1;
    }

    int bounded (const juce::String& a)
    {
        const auto x = readWav (a);
        if (! x)
            return 2;
        // Finiteness needs its own test because NaN compares false with 1 and would pass the
        // magnitude check alone. Exactly 1 is still allowed.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < x->getNumSamples(); ++i)
                if (const float v = x->getSample (c, i); ! std::isfinite (v) || std::abs (v) > 1.0f)
                {
                    std::cerr << "sample " << i << " of channel " << c + 1 << " is " << v << "\n";
                    return 1;
                }
        // Takes the peak over both channels, so one silent channel passes as long as the other
        // reaches 0.001, or -60 dB.
        if (x->getMagnitude (0, x->getNumSamples()) < audibleLevel)
        {
            std::cerr << a << " is silent\n";
            return 1;
        }
        return 0;
    }
}

// The exit status is 0 when the check holds, 1 when it fails and 2 for an unreadable file. An
// unknown command or a wrong number of arguments prints the usage and also gives 2.
int main (int argc, char* argv[])
{
    const juce::String command (argc > 1 ? argv[1] : "");
    if (command == "make-input" && argc == 3)
        return makeInput (argv[2]);
    if (command == "identical" && argc == 4)
        return identical (argv[2], argv[3]);
    if (command == "changed" && argc == 4)
        return changed (argv[2], argv[3]);
    if (command == "bounded" && argc == 3)
        return bounded (argv[2]);
    std::cerr << "usage: pelmora-bounces make-input OUT.wav | identical A.wav B.wav | changed A.wav B.wav | bounded A.wav\n";
    return 2;
}
