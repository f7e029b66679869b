// Reads a four-channel recording (host input on channels 1-2, plug-in output on 3-4) and checks
// that the output is finite, bounded, not silent, and not merely the input at any small lag.

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: pelmora-compare-recording FILE.wav\n";
        return 2;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (argv[1])));
    if (reader == nullptr || reader->numChannels != 4 || reader->lengthInSamples < 4096)
    {
        std::cerr << "not a four-channel recording of some length: " << argv[1] << "\n";
        return 2;
    }

    const int n = (int) juce::jmin<juce::int64> (reader->lengthInSamples, 10 * 48000);
    juce::AudioBuffer<float> b (4, n);
    reader->read (&b, 0, n, 0, true, true);

    double outEnergy = 0.0, inEnergy = 0.0;
    for (int c = 2; c < 4; ++c)
        for (int i = 0; i < n; ++i)
        {
            const float v = b.getSample (c, i);
            if (! std::isfinite (v) || std::abs (v) > 1.0f)
            {
                std::cerr << "output sample " << i << " of channel " << c - 1 << " is " << v << "\n";
                return 1;
            }
            outEnergy += (double) v * v;
            inEnergy += (double) b.getSample (c - 2, i) * b.getSample (c - 2, i);
        }

    const double outRms = std::sqrt (outEnergy / (2.0 * n)), inRms = std::sqrt (inEnergy / (2.0 * n));
    if (inRms < 1e-3 || outRms < 1e-3)
    {
        std::cerr << "silent recording: input rms " << inRms << ", output rms " << outRms << "\n";
        return 1;
    }

    // The chain must change the sound: the output differs from the input at every lag a host
    // could introduce.
    double closest = 1e30;
    for (int lag = -512; lag <= 512; ++lag)
    {
        double diff = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = 512; i < n - 512; ++i)
            {
                const double d = b.getSample (c + 2, i) - b.getSample (c, i + lag);
                diff += d * d;
            }
        closest = std::min (closest, std::sqrt (diff / (2.0 * (n - 1024))));
    }

    std::cout << "input rms " << inRms << ", output rms " << outRms << ", closest difference rms " << closest << "\n";
    if (closest < 0.01 * inRms)
    {
        std::cerr << "the output is the input: the chain changed nothing\n";
        return 1;
    }
    return 0;
}
