#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace pmrender
{

/** What the chain's output goes through on its way to the file: a gain (--loudness), a sample
    rate conversion (--rate, libsoxr) and, for 16-bit output, TPDF dither. */
class OutputStage
{
public:
    struct Settings
    {
        double inputRate = 44100.0;
        int channels = 2;
        std::optional<double> outputRate;
        float gain = 1.0f;
        int bits = 24;
        juce::int64 ditherSeed = 0;
    };

    /** Receives frames ready for the writer; returns false once writing failed. */
    using Sink = std::function<bool (const juce::AudioBuffer<float>&, int frames)>;

    OutputStage (const Settings& settings, const Sink& sink);
    ~OutputStage();

    /** Why the resampler could not be made, or an empty string. */
    const juce::String& error() const noexcept { return failure; }

    bool push (const juce::AudioBuffer<float>& block, int frames);

    /** Hands on what the resampler still holds. */
    bool finish();

    /** The largest magnitude after the gain, before dither. */
    float peak() const noexcept { return largest; }

    double outputRate() const noexcept { return rate; }

    /** libsoxr picks SIMD code by the machine it runs on, which would make the bytes of a
        converted render depend on the CPU; this makes it take its portable code. Call once at
        start-up, before any thread runs. */
    static void usePortableResampler();

private:
    bool deliver (juce::AudioBuffer<float>& frames, int n);

    Settings settings;
    Sink sink;
    double rate;
    struct Resampler;
    std::unique_ptr<Resampler> resampler;
    juce::AudioBuffer<float> scaled;
    juce::Random dither;
    float largest = 0.0f;
    juce::String failure;
};

/** The integrated loudness of what it is fed, by EBU R128 (libebur128). */
class LoudnessMeter
{
public:
    LoudnessMeter (int channels, double sampleRate);
    ~LoudnessMeter();
    void add (const juce::AudioBuffer<float>& block, int frames);

    /** LUFS, or nothing for audio too short or quiet to have a loudness. */
    std::optional<double> lufs() const;

private:
    struct State;
    std::unique_ptr<State> state;
    std::vector<float> interleaved;
};

/** Where an automatic tail ends: once the output has stayed below the threshold for the hold
    time, or at the plug-in's longest tail. */
class TailEnd
{
public:
    static constexpr double thresholdDb = -90.0, holdSeconds = 0.1, longestSeconds = 4.0;

    explicit TailEnd (double sampleRate);

    /** Follows n frames of output; `inTail` says they come after the input. Returns how many of
        them to keep: n, or fewer where the tail ends. */
    int follow (const juce::AudioBuffer<float>& block, int n, bool inTail);

    bool ended() const noexcept { return done; }

private:
    float threshold;
    juce::int64 holdFrames, longestFrames, quietRun = 0, tailFrames = 0;
    bool done = false;
};

} // namespace pmrender
