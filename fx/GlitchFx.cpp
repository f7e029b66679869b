/*
 * Records the input while letting it through, and plays the recording over it when a random draw
 * says so. process() switches on repeatsLeft: at 0 it records, above 0 it plays, and pos runs
 * through the slice either way. Tempo and settings may change at any time, but the slice length is
 * renewed only before a new recording or on a reset.
 */
#include "fx/GlitchFx.h"

#include "dsp/SafeNumbers.h"
#include "fx/SettingRange.h"

#include <algorithm>

namespace pm
{

namespace
{
    /** The chance that a finished slice is repeated. */
    constexpr SettingRange repeatChances { 0.3f, 0.7f };

    /** Shorter slices would be little more than their own fades. */
    constexpr int shortestSlice = 256;

    constexpr double fadeSeconds = 0.002;

    /** Room for the longest slice, a quarter beat at the slowest usable tempo. */
    constexpr double bufferSeconds = 1.0;

    /** The second setting slices quarter beats below the middle and eighth beats from it; the
        third plays the repeats backwards above its cut-off. */
    constexpr int coarseSlicesPerBeat = 4, fineSlicesPerBeat = 8;
    constexpr float reversedAbove = 0.7f;

    /** A repeated slice comes back once to this many times. */
    constexpr int mostRepeats = 3;

    constexpr int sliceArrays = 2;

    int arrayLength (double sampleRate) noexcept
    {
        // The cap leaves room for the extra float, needed because slices stop one short of the
        // array: 48001 floats at 48 kHz.
        return clampToInt (bufferSeconds * sampleRate, 0, std::numeric_limits<int>::max() - 1) + 1;
    }
}

GlitchFx::GlitchFx()
{
    rng.setSeedRandomly();
}

GlitchFx::GlitchFx (juce::int64 seed) : rng (seed) {}

GlitchFx::~GlitchFx() = default;

std::size_t GlitchFx::sharedFloats (double rate, int, int) const noexcept
{
    return LineMemory::floatsFor (sliceArrays, (std::size_t) arrayLength (rate));
}

void GlitchFx::shareMemory (float* at) noexcept
{
    memory.share (at);
}

void GlitchFx::prepare (double newSampleRate, int, int)
{
    sampleRate = newSampleRate;
    bufLen = arrayLength (sampleRate);
    memory.prepare (sliceArrays, (std::size_t) bufLen);
    reset();
}

void GlitchFx::reset()
{
    // Fetched anew on each reset, since shareMemory() may have moved the lines since the last one.
    for (size_t k = 0; k < sliceArrays; ++k)
        sliceBuf[k] = memory.line (k);
    memory.clear();

    pos = 0;
    repeatsLeft = 0;
    updateSliceLength();
}

void GlitchFx::setParams (const float* p)
{
    prob = repeatChances.map (p[0]);
    division = p[1] < middleSetting ? coarseSlicesPerBeat : fineSlicesPerBeat;
    reverse = p[2] > reversedAbove;
}

void GlitchFx::setTempo (double newBpm)
{
    bpm = usableTempo (newBpm);
}

void GlitchFx::updateSliceLength() noexcept
{
    const int n = clampToInt (beatSeconds (bpm) / division * sampleRate, 0, std::numeric_limits<int>::max());
    // At 120 bpm and 48 kHz, four slices a beat give 6000 samples. The buffer's bound is applied
    // last, so it wins over shortestSlice at very low rates.
    sliceLen = juce::jmin (juce::jmax (n, shortestSlice), bufLen - 1);
}

void GlitchFx::process (float* const* channels, int numChannels, int numSamples)
{
    if (numSamples < 1)
        return;

    const int fadeSamples = clampToInt (fadeSeconds * sampleRate, 0, std::numeric_limits<int>::max());
    // At least 1, as the gain divides by it.
    const int fadeLength = fadeSamples < 2 ? 1 : fadeSamples;
    const float fade = (float) fadeLength;
    // There are two slice arrays, so further channels pass through even during a repeat.
    const int channelCount = juce::jmin (numChannels, 2);

    for (int i = 0; i < numSamples; ++i)
    {
        if (repeatsLeft > 0)
        {
            // The gain starts at 0 and ends one step above it; with a fade of 96 samples, position
            // 48 gives 0.5.
            float g = 1.0f;
            if (pos < fadeLength)
                g = (float) pos / fade;
            else if (pos > sliceLen - fadeLength)
                g = (float) (sliceLen - pos) / fade;

            // Only the read position is mirrored: in a slice of 6000, position 0 reads sample
            // 5999. The fades follow pos, so they work alike in both directions.
            const int q = reverse ? sliceLen - 1 - pos : pos;
            for (int k = 0; k < channelCount; ++k)
                channels[k][i] = sliceBuf[k][(size_t) q] * g;
        }
        else
        {
            for (int k = 0; k < channelCount; ++k)
                sliceBuf[k][(size_t) pos] = channels[k][i];
        }

        if (++pos >= sliceLen)
        {
            // The last repeat ends without a draw, so a fresh slice is recorded before the next
            // one. nextInt (3) gives 0 to 2, hence one to three repeats.
            if (repeatsLeft > 0)
                --repeatsLeft;
            else if (prob > rng.nextFloat())
                repeatsLeft = 1 + rng.nextInt (mostRepeats);

            pos = 0;
            // While repeats remain, the length must stay that of the recorded slice.
            if (repeatsLeft == 0)
                updateSliceLength();
        }
    }
}

NamedSettings GlitchFx::describe (const float* p)
{
    // Shares its limits with setParams(), so a third setting of exactly reversedAbove reads as
    // off.
    return { { "repeat chance", repeatChances.mapPrecisely (p[0]), SettingUnit::share },
             { "slices", 0.0, SettingUnit::choice, p[1] < middleSetting ? "1/16 notes" : "1/32 notes" },
             { "reverse", p[2] > reversedAbove ? 1.0 : 0.0, SettingUnit::onOff } };
}

} // namespace pm
