#include "engine/Slot.h"

#include "dsp/Blend.h"
#include "dsp/LineMemory.h"
#include "dsp/SampleBounds.h"

#include <algorithm>

namespace pm
{

namespace
{
    void copyInput (juce::AudioBuffer<float>& dest, const float* const* channels, int numChannels, int numSamples) noexcept
    {
        for (int c = 0; c < numChannels; ++c)
            std::copy (channels[c], channels[c] + numSamples, dest.getWritePointer (c));
    }

    void sizeFor (juce::AudioBuffer<float>& buffer, int maxBlockSize)
    {
        if (buffer.getNumChannels() != 2 || buffer.getNumSamples() != maxBlockSize)
            buffer.setSize (2, maxBlockSize, false, false, false);
    }

    /** Every type's lines start on a whole page from the start of the shared memory, as they
        would in memory of their own (LineMemory). */
    constexpr std::size_t sharedAlignment = LineMemory::pageFloats;
}

Slot::Slot()
{
    for (int t = 1; t <= numFxTypes; ++t)
        fx[(size_t) t] = createEffect (t);

    for (auto& p : params)
        p.store (0.5f);
}

Slot::~Slot() = default;

void Slot::store (int newType, float p0, float p1, float p2) noexcept
{
    params[0].store (p0);
    params[1].store (p1);
    params[2].store (p2);
    type.store (newType);
}

void Slot::publish (int newType, float p0, float p1, float p2) noexcept
{
    store (newType, p0, p1, p2);
    version.fetch_add (1);
}

void Slot::publishFresh (int newType, float p0, float p1, float p2) noexcept
{
    store (newType, p0, p1, p2);
    freshStarts.fetch_add (1);
    version.fetch_add (1);
}

void Slot::restart() noexcept
{
    applyPublished();
    fadeRemaining = 0;
    if (isEffectType (activeType))
        fx[(size_t) activeType]->reset();
}

void Slot::jumpAmountTo (float amount) noexcept
{
    amountSmoothed.setCurrentAndTargetValue (amount);
}

void Slot::setEffect (int effectType, std::unique_ptr<Fx> effect)
{
    if (isEffectType (effectType) && effect != nullptr)
        fx[(size_t) effectType] = std::move (effect);
}

void Slot::seedNoise (NoiseSeed seed)
{
    for (int t = 1; t <= numFxTypes; ++t)
        fx[(size_t) t] = createEffect (t, seed);
}

void Slot::sizeShared (double sampleRate, int maxBlockSize, int numChannels)
{
    // Any two different types can meet in a crossfade, so the largest two must fit side by side,
    // the second one at the end and on the alignment.
    std::size_t largest = 0, second = 0;
    for (int t = 1; t <= numFxTypes; ++t)
    {
        const auto need = fx[(size_t) t]->sharedFloats (sampleRate, maxBlockSize, numChannels);
        sharedNeed[(size_t) t] = need;
        second = std::max (second, std::min (largest, need));
        largest = std::max (largest, need);
    }
    const auto floats = largest + second + (second > 0 ? sharedAlignment - 1 : 0);
    if (shared.size() != floats)
    {
        shared = std::vector<float>();   // released before the new size is allocated
        shared.assign (floats, 0.0f);
    }

    for (int t = 1; t <= numFxTypes; ++t)
    {
        sharedAt[(size_t) t] = 0;
        fx[(size_t) t]->shareMemory (sharedNeed[(size_t) t] > 0 ? shared.data() : nullptr);
    }
}

void Slot::placeShared (int incoming, int outgoing) noexcept
{
    const auto need = sharedNeed[(size_t) incoming];
    if (need == 0)
        return;

    // The outgoing effect goes on sounding through the fade, in what it took: the incoming one
    // takes the other end, which the sizing keeps clear of it.
    const bool outgoingAtStart = isEffectType (outgoing) && sharedNeed[(size_t) outgoing] > 0 && sharedAt[(size_t) outgoing] == 0;
    const auto at = outgoingAtStart ? (shared.size() - need) / sharedAlignment * sharedAlignment : 0;
    sharedAt[(size_t) incoming] = at;
    fx[(size_t) incoming]->shareMemory (shared.data() + at);
}

void Slot::prepare (double sampleRate, int maxBlockSize, int numChannels)
{
    sizeShared (sampleRate, maxBlockSize, numChannels);
    for (int t = 1; t <= numFxTypes; ++t)
    {
        fx[(size_t) t]->prepare (sampleRate, maxBlockSize, numChannels);
        fx[(size_t) t]->reset();
    }

    sizeFor (wetBuffer, maxBlockSize);
    if ((int) gains.size() != maxBlockSize)
        gains.assign ((size_t) maxBlockSize, 0.0f);
    sizeFor (fadeBuffer, maxBlockSize);

    amountSmoothed.reset (sampleRate, 0.05);

    const auto length = (int) (0.03 * sampleRate);
    fadeLength = length >= 2 ? length : 1;

    activeType = 0;
    fadingType = 0;
    appliedVersion = -1;
    appliedFreshStarts = freshStarts.load();
    fadeRemaining = 0;
}

bool Slot::update() noexcept
{
    applyPublished();
    return activeType != 0 || fadeRemaining > 0;
}

void Slot::applyPublished() noexcept
{
    const int v = version.load();
    if (v == appliedVersion)
        return;

    appliedVersion = v;
    const int t = type.load();
    const float s[3] = { params[0].load(), params[1].load(), params[2].load() };
    const int starts = freshStarts.load();
    const bool fresh = starts != appliedFreshStarts;
    appliedFreshStarts = starts;

    const bool switched = t != activeType;
    if (switched)
    {
        fadingType = activeType;
        activeType = t;
        fadeRemaining = fadeLength;
    }

    // A fresh start does not fade out of what played before: the old effect would go on
    // sounding for the fade's length (Lo-Fi hisses even in silence) into the effects after
    // it, whose reverb tails still carry it seconds later.
    if (fresh)
        fadeRemaining = 0;

    if (! isEffectType (t))
        return;

    auto& effect = *fx[(size_t) t];
    if (switched)
    {
        placeShared (t, fadingType);
        effect.reset();
    }
    effect.setParams (s);

    // JUCE's smoothed settings (chorus depth, reverb gains) would otherwise ramp from the ones
    // the effect had before, so a fresh start resets after the new settings are in place.
    if (fresh)
        effect.reset();
}

void Slot::crossfade (int numChannels, int numSamples) noexcept
{
    // The weights once per sample, shared by both channels. From the fade's end on the weight is
    // 0 and the effect's output is taken as it is, as where no fade runs at all.
    const float length = (float) fadeLength;
    float* w = gains.data();
    const int fading = juce::jmin (numSamples, fadeRemaining);
    for (int j = 0; j < fading; ++j)
        w[j] = (float) (fadeRemaining - j) / length;

    for (int c = 0; c < numChannels; ++c)
    {
        auto* wet = wetBuffer.getWritePointer (c);
        const auto* old = fadeBuffer.getReadPointer (c);
        for (int j = 0; j < fading; ++j)
            wet[j] = wet[j] * (1.0f - w[j]) + old[j] * w[j];
    }

    fadeRemaining = juce::jmax (0, fadeRemaining - numSamples);
}

BlockBounds Slot::runEffect (int effectType, float* const* io, int numChannels, int numSamples, double bpm, bool damagedInput) noexcept
{
    auto& effect = *fx[(size_t) effectType];
    effect.setTempo (bpm);
    effect.process (io, numChannels, numSamples);

    // A sample that is not finite, or one huge enough to overflow a filter, would stay in the
    // effect's lines, loops and filters for good, and a delay line may hold it for seconds before
    // it shows. Such an input, or such an output (a state that overflowed), restarts the effect,
    // so that clean input sounds clean again from the next block.
    const auto output = boundsOf (io, numChannels, numSamples);
    if (damagedInput || output.damaged)
        effect.reset();
    return output;
}

void Slot::process (float* const* channels, int numChannels, int numSamples, float amount, double bpm) noexcept
{
    // Only a slot that runs an effect needs to know.
    process (channels, numChannels, numSamples, amount, bpm, update() ? boundsOf (channels, numChannels, numSamples) : BlockBounds {});
}

BlockBounds Slot::process (float* const* channels, int numChannels, int numSamples, float amount, double bpm, BlockBounds input) noexcept
{
    applyPublished();
    amountSmoothed.setTargetValue (amount);

    if (activeType == 0 && fadeRemaining == 0)
    {
        amountSmoothed.skip (numSamples);
        return input;
    }

    // At full amount, held, and with no fade the blend is the effect's output itself (and not
    // dry + (wet − dry) · 1, which rounds): the effect runs in place.
    if (fadeRemaining == 0 && isEffectType (activeType) && ! amountSmoothed.isSmoothing()
        && amountSmoothed.getCurrentValue() == 1.0f)
        return runEffect (activeType, channels, numChannels, numSamples, bpm, input.damaged);

    // The input stays in `channels` until the final blend overwrites it sample by sample, so it
    // serves as the dry signal without a copy.
    copyInput (wetBuffer, channels, numChannels, numSamples);

    // The output blends the input with the effects' outputs, so damage in any of them may reach
    // it; its largest magnitude is known from none of them.
    BlockBounds output { input.damaged };
    if (isEffectType (activeType))
        output.damaged = runEffect (activeType, wetBuffer.getArrayOfWritePointers(), numChannels, numSamples, bpm, input.damaged).damaged || output.damaged;

    if (fadeRemaining > 0)
    {
        copyInput (fadeBuffer, channels, numChannels, numSamples);
        if (isEffectType (fadingType))
            output.damaged = runEffect (fadingType, fadeBuffer.getArrayOfWritePointers(), numChannels, numSamples, bpm, input.damaged).damaged || output.damaged;
        crossfade (numChannels, numSamples);
    }

    if (! amountSmoothed.isSmoothing())
    {
        const float a = amountSmoothed.getCurrentValue();
        for (int c = 0; c < numChannels; ++c)
            blendRun (channels[c], wetBuffer.getReadPointer (c), channels[c], numSamples, a);
        return output;
    }

    const float* wet[2] = { wetBuffer.getReadPointer (0), wetBuffer.getReadPointer (1) };
    blendRamp (channels, wet, channels, numChannels, numSamples, [this] { return amountSmoothed.getNextValue(); });
    return output;
}

} // namespace pm
