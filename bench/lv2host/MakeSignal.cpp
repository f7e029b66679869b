// Writes the benchmark input: pink noise with gliding tones at 48 kHz, stereo, as 32-bit float WAV.
// It never falls silent and never repeats, so no plug-in can coast through quiet parts.

#include "bench/BenchSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>

int main (int argc, char** argv)
{
    const double seconds = argc == 3 ? std::atof (argv[2]) : 60.0;
    if ((argc != 2 && argc != 3) || ! (seconds > 0.0 && seconds <= 3600.0))
    {
        std::fputs ("Usage: pelmora-bench-signal OUTPUT.wav [SECONDS]  (default 60 s, stereo, 48 kHz)\n", stderr);
        return 1;
    }

    constexpr double sampleRate = 48000.0;
    const auto signal = pmbench::noiseWithTones (2, (int) (seconds * sampleRate), sampleRate);

    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, 2, 32, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples()))
    {
        std::fprintf (stderr, "pelmora-bench-signal: cannot write %s\n", argv[1]);
        return 2;
    }
    return 0;
}
