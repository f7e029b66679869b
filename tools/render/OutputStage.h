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

/** Where an automatic tail ends: the hold time after the last output sample above the
    threshold, within the plug-in's tail. An echo may come long after a quiet stretch (a delay
    of a second after a short input), so the whole of the plug-in's tail is rendered and what
    stays quiet to its end is cut, rather than stopping at the first quiet stretch. */
class TailEnd
{
public:
    static constexpr double thresholdDb = -90.0, holdSeconds = 0.1, longestSeconds = 4.0;

    explicit TailEnd (double sampleRate);

    /** Follows n frames of output, the first of which is frame `start` of the render. */
    void follow (const juce::AudioBuffer<float>& block, int n, juce::int64 start);

    /** The frames of the render, for an input of `inputFrames`: never fewer than those. */
    juce::int64 end (juce::int64 inputFrames) const noexcept;

    juce::int64 longest() const noexcept { return longestFrames; }

private:
    float threshold;
    juce::int64 holdFrames, longestFrames, lastLoud = -1;
};

} // namespace pmrender
