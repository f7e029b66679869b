/*
 * Carries rendered audio to a sink and measures it on the way. OutputStage::push scales a block
 * and notes its peak, converts the rate if needed, and passes it through deliver, which adds
 * dither for 16-bit output. finish must follow the last push to bring out frames the resampler
 * still holds. LoudnessMeter and TailEnd work apart from that path: each is fed blocks and then
 * asked for a loudness or a length.
 */
#include "OutputStage.h"

#include <ebur128.h>
#include <soxr.h>

#include <cstdlib>

namespace pmrender
{

namespace
{
    // JUCE writes a 16-bit sample as the top half of round (x * INT_MAX), which rounds down;
    // half a step more makes it round to the nearest.
    constexpr double lsb16 = 1.0 / 32768.0, towardsNearest = 0.5 * lsb16;
    // Room for output per soxr_process call, in frames per channel. It does not limit a block,
    // since push and finish call again for more.
    constexpr size_t resamplerFrames = 4096;
}

struct OutputStage::Resampler
{
    soxr_t soxr = nullptr;
    std::vector<float> in, out;
    ~Resampler() { soxr_delete (soxr); }
};

// The last argument replaces values already in the environment, so a user's own setting cannot
// bring the SIMD code back.
void OutputStage::usePortableResampler()
{
    ::setenv ("SOXR_USE_SIMD", "0", 1);
    ::setenv ("SOXR_USE_SIMD32", "0", 1);
    ::setenv ("SOXR_USE_SIMD64", "0", 1);
}

OutputStage::OutputStage (const Settings& s, const Sink& k)
    : settings (s), sink (k), rate (s.outputRate.value_or (s.inputRate)), dither (s.ditherSeed)
{
    // Equal rates need no resampler, and push then delivers the scaled block directly.
    if (s.outputRate && *s.outputRate != s.inputRate)
    {
        resampler = std::make_unique<Resampler>();
        soxr_error_t error = nullptr;
        const auto io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const auto quality = soxr_quality_spec (SOXR_VHQ, 0);
        const auto runtime = soxr_runtime_spec (1);
        resampler->soxr = soxr_create (s.inputRate, *s.outputRate, (unsigned) s.channels, &error, &io, &quality, &runtime);
        if (resampler->soxr == nullptr)
            failure = "the resampler cannot convert " + juce::String (s.inputRate) + " Hz to " + juce::String (*s.outputRate) + " Hz: " + juce::String (error);
    }
}

// Defined here because unique_ptr needs the complete Resampler to delete it, and the header only
// declares that type.
OutputStage::~OutputStage() = default;

bool OutputStage::deliver (juce::AudioBuffer<float>& frames, int n)
{
    if (settings.bits == 16)
        for (int c = 0; c < settings.channels; ++c)
        {
            auto* x = frames.getWritePointer (c);
            // The difference of two uniform draws has a triangular spread within one step either
            // way. Draws of 0.75 and 0.25 give half a step, and towardsNearest adds another half.
            // Draws run channel by channel, so with several channels another block size changes
            // the dither for the same seed.
            for (int i = 0; i < n; ++i)
                x[i] += (float) ((dither.nextDouble() - dither.nextDouble()) * lsb16 + towardsNearest);
        }
    return sink (frames, n);
}

bool OutputStage::push (const juce::AudioBuffer<float>& block, int n)
{
    scaled.setSize (settings.channels, n, false, false, true);
    for (int c = 0; c < settings.channels; ++c)
    {
        scaled.copyFrom (c, 0, block.getReadPointer (c), n, settings.gain);
        largest = juce::jmax (largest, scaled.getMagnitude (c, 0, n));
    }
    if (resampler == nullptr)
        return deliver (scaled, n);

    auto& r = *resampler;
    const auto channels = (size_t) settings.channels;
    r.in.resize ((size_t) n * channels);
    for (int i = 0; i < n; ++i)
        for (size_t c = 0; c < channels; ++c)
            r.in[(size_t) i * channels + c] = scaled.getSample ((int) c, i);

    size_t offered = 0;
    do
    {
        r.out.resize (resamplerFrames * channels);
        size_t used = 0, made = 0;
        // Counts are in frames per channel, while the pointer moves by single floats, hence
        // offered * channels.
        soxr_process (r.soxr, r.in.data() + offered * channels, (size_t) n - offered, &used, r.out.data(), resamplerFrames, &made);
        offered += used;
        juce::AudioBuffer<float> converted (settings.channels, (int) juce::jmax<size_t> (1, made));
        for (size_t i = 0; i < made; ++i)
            for (size_t c = 0; c < channels; ++c)
                converted.setSample ((int) c, (int) i, r.out[i * channels + c]);
        if (made > 0 && ! deliver (converted, (int) made))
            return false;
        // A call that neither takes nor makes frames would repeat forever.
        if (used == 0 && made == 0)
            break;
    } while (offered < (size_t) n);
    return true;
}

bool OutputStage::finish()
{
    if (resampler == nullptr)
        return true;
    auto& r = *resampler;
    const auto channels = (size_t) settings.channels;
    for (;;)
    {
        r.out.resize (resamplerFrames * channels);
        size_t made = 0;
        // A null input tells soxr that no more will come, so it releases its remaining frames over
        // repeated calls until it makes none.
        soxr_process (r.soxr, nullptr, 0, nullptr, r.out.data(), resamplerFrames, &made);
        if (made == 0)
            return true;
        juce::AudioBuffer<float> converted (settings.channels, (int) made);
        for (size_t i = 0; i < made; ++i)
            for (size_t c = 0; c < channels; ++c)
                converted.setSample ((int) c, (int) i, r.out[i * channels + c]);
        if (! deliver (converted, (int) made))
            return false;
    }
}

struct LoudnessMeter::State
{
    ebur128_state* meter = nullptr;
    ~State() { if (meter != nullptr) ebur128_destroy (&meter); }
};

LoudnessMeter::LoudnessMeter (int channels, double sampleRate) : state (std::make_unique<State>())
{
    state->meter = ebur128_init ((unsigned) channels, (unsigned long) sampleRate, EBUR128_MODE_I);
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add (const juce::AudioBuffer<float>& block, int n)
{
    if (state->meter == nullptr || n <= 0)
        return;
    const int channels = block.getNumChannels();
    interleaved.resize ((size_t) n * (size_t) channels);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
            interleaved[(size_t) (i * channels + c)] = block.getSample (c, i);
    ebur128_add_frames_float (state->meter, interleaved.data(), (size_t) n);
}

std::optional<double> LoudnessMeter::lufs() const
{
    double value = 0.0;
    // Audio that is too quiet gives minus infinity with a success code, so the finite check is
    // needed as well.
    if (state->meter == nullptr || ebur128_loudness_global (state->meter, &value) != EBUR128_SUCCESS || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

TailEnd::TailEnd (double sampleRate)
    : threshold ((float) juce::Decibels::decibelsToGain (thresholdDb)),
      holdFrames ((juce::int64) std::llround (holdSeconds * sampleRate)),
      longestFrames ((juce::int64) std::llround (longestSeconds * sampleRate))
{
}

void TailEnd::follow (const juce::AudioBuffer<float>& block, int n, juce::int64 start)
{
    // Scans backwards, so the first loud frame found is the last in the block and the rest can be
    // skipped.
    for (int i = n; --i >= 0;)
    {
        bool quiet = true;
        for (int c = 0; c < block.getNumChannels(); ++c)
            quiet = quiet && std::abs (block.getSample (c, i)) < threshold;   // NaN is never quiet
        if (! quiet)
        {
            lastLoud = juce::jmax (lastLoud, start + i);
            return;
        }
    }
}

juce::int64 TailEnd::end (juce::int64 inputFrames) const noexcept
{
    // At 44.1 kHz the hold is 4410 frames and the limit 176400. With 44100 input frames and the
    // last loud one at 60000, the end is 64411. If nothing was loud, lastLoud is -1 and the sum of
    // 4410 is raised to 44100.
    return juce::jlimit (inputFrames, inputFrames + longestFrames, lastLoud + 1 + holdFrames);
}

} // namespace pmrender
