#include "engine/PelmoraProcessor.h"

#include "dsp/Blend.h"
#include "dsp/Lanes.h"
#include "dsp/SampleBounds.h"
#include "engine/Pull.h"
#include "engine/StateDocument.h"

#include <algorithm>
#include <cmath>

namespace
{
    using pm::lanes::Lanes, pm::lanes::load, pm::lanes::most;

    /** The limiter passes samples up to the knee untouched and bends the rest smoothly into the
        headroom above it, so the output never reaches full scale. */
    constexpr float limitKnee = 0.9f, limitHeadroom = 0.1f;

    float softLimit (float y) noexcept
    {
        const float magnitude = std::abs (y);
        if (! (magnitude > limitKnee))
            return y;
        return std::copysign (limitKnee + limitHeadroom * std::tanh ((magnitude - limitKnee) / limitHeadroom), y);
    }

    /** Whether the limit would touch a sample: above the knee, or NaN (which it leaves as it is,
        but testing for it costs less than telling it apart). */
    int needsLimit (float y) noexcept { return ! (std::abs (y) <= limitKnee); }

    /** The lanes' running maximum with a run's magnitudes: a NaN lane keeps the maximum so far. */
    Lanes peakIn (Lanes values, Lanes sofar) noexcept { return most (pm::lanes::magnitude (values), sofar); }

    /** The largest magnitude of a run, NaN left out (the limit leaves NaN as it is anyway):
        the cheapest read-only test of whether the limit has anything to do. */
    float peakOf (const float* y, int numSamples) noexcept
    {
        // Four running maxima, so that the loads, not the wait on each maximum, set the pace.
        constexpr int width = pm::lanes::width;
        int j = 0;
        Lanes m {}, m2 {}, m3 {}, m4 {};
        for (; j + 4 * width <= numSamples; j += 4 * width)
        {
            m = peakIn (load (y + j), m);
            m2 = peakIn (load (y + j + width), m2);
            m3 = peakIn (load (y + j + 2 * width), m3);
            m4 = peakIn (load (y + j + 3 * width), m4);
        }
        for (; j + width <= numSamples; j += width)
            m = peakIn (load (y + j), m);
        float peak = pm::lanes::largestLane (most (m, most (m2, most (m3, m4))));
        for (; j < numSamples; ++j)
            peak = std::abs (y[j]) > peak ? std::abs (y[j]) : peak;
        return peak;
    }

    /** Writes the scope's mono feed of a run (`second` is `first` for mono, which is copied as it
        is) and returns the largest magnitude of both channels, NaN left out as in peakOf(): the
        feed and the limit's test in one read of the run. */
    template <bool mono>
    float feedAndPeakOf (const float* first, const float* second, float* dest, int numSamples) noexcept
    {
        constexpr int width = pm::lanes::width;
        int j = 0;
        Lanes m {}, m2 {};
        for (; j + width <= numSamples; j += width)
        {
            const Lanes a = load (first + j);
            m = peakIn (a, m);
            if constexpr (mono)
                pm::lanes::store (dest + j, a);
            else
            {
                const Lanes b = load (second + j);
                m2 = peakIn (b, m2);
                pm::lanes::store (dest + j, (a + b) * 0.5f);
            }
        }
        float peak = pm::lanes::largestLane (most (m, m2));
        for (; j < numSamples; ++j)
        {
            peak = std::abs (first[j]) > peak ? std::abs (first[j]) : peak;
            peak = std::abs (second[j]) > peak ? std::abs (second[j]) : peak;
            dest[j] = mono ? first[j] : (first[j] + second[j]) * 0.5f;
        }
        return peak;
    }

    float feedAndPeak (const float* first, const float* second, float* dest, int numSamples) noexcept
    {
        return first == second ? feedAndPeakOf<true> (first, second, dest, numSamples)
                               : feedAndPeakOf<false> (first, second, dest, numSamples);
    }

    /** The limit over a run of samples, only when one of them needs it: most audio never reaches
        the knee, and a read-only pass the compiler vectorises is cheaper than the limit's test
        on every sample. */
    void limitWhereNeeded (float* y, int numSamples, int needed) noexcept
    {
        if (needed != 0)
            for (int j = 0; j < numSamples; ++j)
                y[j] = softLimit (y[j]);
    }
}

PelmoraProcessor::PelmoraProcessor (std::optional<juce::int64> pullSeed)
    : PelmoraProcessor (pullSeed, juce::AudioProcessorValueTreeState::ParameterLayout())
{
}

PelmoraProcessor::PelmoraProcessor (std::optional<juce::int64> pullSeed, juce::AudioProcessorValueTreeState::ParameterLayout layout)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (layout),
      apvts (*this, nullptr, pm::stateRootTag, std::move (layout))
{
    if (pullSeed)
        rng.setSeed (*pullSeed);
    else
        rng.setSeedRandomly();
    roll();
}

PelmoraProcessor::~PelmoraProcessor() = default;

void PelmoraProcessor::seedEffectNoise (juce::int64 seed)
{
    // Neighbouring seeds would start juce::Random almost alike, so each slot's seed is spread
    // over the whole range (splitmix64's step and finaliser).
    auto z = (juce::uint64) seed;
    for (auto& slot : slots)
    {
        z += 0x9e3779b97f4a7c15ull;
        auto x = z;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
        slot.seedNoise ((std::int64_t) (x ^ (x >> 31)));
    }
}

juce::AudioProcessorParameter* PelmoraProcessor::getBypassParameter() const
{
    return wrapperType == wrapperType_LV2 ? nullptr : &parameters.bypass;
}

bool PelmoraProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == out;
}

float PelmoraProcessor::targetMix() const noexcept
{
    return pm::isOn (parameters.bypass) ? 0.0f : pm::asFactor (parameters.mix);
}

float PelmoraProcessor::slotAmount (size_t index) const noexcept
{
    const auto& param = parameters.slots[index];
    return pm::isOn (param.bypass) ? 0.0f : pm::asFactor (param.amount);
}

void PelmoraProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    blockSize = juce::jmax (512, samplesPerBlock);
    const int effectChannels = getTotalNumOutputChannels() >= 2 ? 2 : 1;

    for (auto& slot : slots)
        slot.prepare (sampleRate, blockSize, effectChannels);

    if (dryBuffer.getNumChannels() != 2 || dryBuffer.getNumSamples() != blockSize)
        dryBuffer.setSize (2, blockSize, false, false, false);

    mixSmoothed.reset (sampleRate, 0.05);
    mixSmoothed.setCurrentAndTargetValue (targetMix());
    appliedStateLoads = stateLoads.load();
}

double PelmoraProcessor::hostTempo (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept
{
    // JUCE's LV2 plug-ins get a position only in the cycles the host sends one: a block without
    // one keeps the tempo last reported, so tempo-synced effects do not jump to the default and
    // back between cycles.
    if (! position)
        return reportedTempo;

    reportedTempo = pm::defaultBpm;
    if (const auto bpm = position->getBpm())
        // A host may report nonsense; effects only ever see a finite, positive tempo.
        if (std::isfinite (*bpm) && *bpm > 0.0)
            reportedTempo = *bpm;
    return reportedTempo;
}

void PelmoraProcessor::restartOnOfflineStart (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, int numSamples) noexcept
{
    // A block without a position (JUCE's LV2 plug-ins get one only in the cycles the host sends
    // it) leaves the transport as it was last reported, so a missing one is no new start.
    if (! position)
        return;

    // Ardour's VST3 hosting reports the pre-roll before an export's first sample as playing from
    // the start position already (one block or two: its length follows the phase of Ardour's
    // cycles, which varies from export to export), and then the export's first block at that
    // position again. The timeline begins with the last block that starts where the transport
    // started; a host that never moves its position restarts the effects for a few blocks only.
    constexpr int longestPreroll = 4;   // in prepared blocks
    const bool playing = position->getIsPlaying();
    const auto blockStart = position->getTimeInSamples();
    const bool newStart = playing && ! transportPlaying;
    const bool atStartAgain = playing && transportPlaying && blockStart && blockStart == transportStart
                              && samplesAtTransportStart < longestPreroll * blockSize;
    if (newStart)
    {
        transportStart = blockStart;
        samplesAtTransportStart = 0;
    }
    const bool started = newStart || atStartAgain;
    if (started)
        samplesAtTransportStart += numSamples;
    transportPlaying = playing;

    // An offline render (an export) must not depend on how long the host ran the plug-in on
    // silence before its timeline began: Ardour's LV2 export was measured to stop a block
    // longer before the start now and then, which left the LFOs, carriers and segment clocks
    // at another phase when the audio came. Its effects start afresh with the transport, at
    // their levels rather than somewhere along a ramp.
    if (! started || ! isNonRealtime())
        return;

    mixSmoothed.setCurrentAndTargetValue (targetMix());
    for (size_t i = 0; i < slots.size(); ++i)
    {
        slots[i].restart();
        slots[i].jumpAmountTo (slotAmount (i));
    }
}

float PelmoraProcessor::feedScope (const juce::AbstractFifo::ScopedWrite& scope, const float* first, const float* second) noexcept
{
    float* const dest = scopeBuffer.data();
    return std::max (feedAndPeak (first, second, dest + scope.startIndex1, scope.blockSize1),
                     feedAndPeak (first + scope.blockSize1, second + scope.blockSize1, dest + scope.startIndex2, scope.blockSize2));
}

void PelmoraProcessor::mixAndLimit (float* const* out, int numChannels, int numSamples) noexcept
{
    if (mixSmoothed.isSmoothing())
    {
        const float* dry[2] = { dryBuffer.getReadPointer (0), dryBuffer.getReadPointer (1) };
        pm::blendRamp (dry, out, out, numChannels, numSamples, [this] { return mixSmoothed.getNextValue(); });
        for (int c = 0; c < numChannels; ++c)
            limitWhereNeeded (out[c], numSamples, 1);
        return;
    }

    // A steady mix: a pass that the compiler can vectorise, and the limit only where some sample
    // needs it (or is NaN, which the limit leaves as it is).
    const float g = mixSmoothed.getTargetValue();
    for (int c = 0; c < numChannels; ++c)
    {
        float* y = out[c];
        pm::blendRun (dryBuffer.getReadPointer (c), y, y, numSamples, g);
        int needed = 0;
        for (int j = 0; j < numSamples; ++j)
            needed |= needsLimit (y[j]);
        limitWhereNeeded (y, numSamples, needed);
    }
}

void PelmoraProcessor::limitOnlyAndFeedScope (float* const* out, int numChannels, int numSamples) noexcept
{
    mixSmoothed.skip (numSamples);

    // The scope's feed and the limit's test in one read of the block, as most blocks never reach
    // the knee. Where the limit changes the block, the feed is written again over the same part
    // of the FIFO, so that the scope shows the limited audio. The limit leaves every sample up to
    // the knee as it is, so one test for both channels does what one per channel would.
    const float* first = out[0];
    const float* second = out[numChannels - 1];
    const auto scope = scopeFifo.write (numSamples);
    const int fed = scope.blockSize1 + scope.blockSize2;
    float peak = feedScope (scope, first, second);
    // A full FIFO (no editor draining it) takes fewer samples than the block has.
    if (fed < numSamples)
        peak = std::max ({ peak, peakOf (first + fed, numSamples - fed), peakOf (second + fed, numSamples - fed) });
    if (! (peak > limitKnee))
        return;

    for (int c = 0; c < numChannels; ++c)
        limitWhereNeeded (out[c], numSamples, 1);
    feedScope (scope, first, second);
}

void PelmoraProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numIn = getTotalNumInputChannels();
    const int total = buffer.getNumChannels();
    for (int c = numIn; c < juce::jmin (getTotalNumOutputChannels(), total); ++c)
        buffer.clear (c, 0, buffer.getNumSamples());

    if (total == 0)
        return;

    const int slotChannels = juce::jmin (total, 2);
    juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    if (auto* head = getPlayHead())
        position = head->getPosition();
    const double bpm = hostTempo (position);
    restartOnOfflineStart (position, buffer.getNumSamples());

    // A loaded state sounds the same whatever the instance was set to before: its levels apply
    // at once instead of ramping from the earlier ones.
    if (const int loads = stateLoads.load(); loads != appliedStateLoads)
    {
        appliedStateLoads = loads;
        mixSmoothed.setCurrentAndTargetValue (targetMix());
        for (size_t i = 0; i < slots.size(); ++i)
            slots[i].jumpAmountTo (slotAmount (i));
    }

    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (buffer.getNumSamples() - start, blockSize);
        float* first = buffer.getWritePointer (0, start);
        float* second = total >= 2 ? buffer.getWritePointer (1, start) : first;
        float* const io[2] = { first, second };

        // A chain of idle slots leaves the audio as it is, and the mix of a signal with itself is
        // that signal; a mix held at fully wet is the chain's output itself (and not
        // dry + (wet − dry) · 1, which rounds). Either way only the limit is left to do, and no
        // dry copy is needed for it.
        bool chainRuns = false;
        for (auto& slot : slots)
            chainRuns = slot.update() || chainRuns;

        const float mixTarget = targetMix();
        const bool wetOnly = ! mixSmoothed.isSmoothing() && mixSmoothed.getTargetValue() == 1.0f && mixTarget == 1.0f;
        const bool blendDry = chainRuns && ! wetOnly;
        if (blendDry)
        {
            dryBuffer.copyFrom (0, 0, first, n);
            if (total != 1)
                dryBuffer.copyFrom (1, 0, second, n);
        }

        // Damage (a sample that is NaN or far beyond any audio) is looked for once in the chain's
        // input and once in each effect's output; each slot passes on whether it may have reached
        // its own output, so that every effect it reaches restarts.
        bool damaged = chainRuns && pm::anyBeyondBound (io, slotChannels, n);
        for (size_t i = 0; i < slots.size(); ++i)
            damaged = slots[i].process (io, slotChannels, n, slotAmount (i), bpm, damaged);

        mixSmoothed.setTargetValue (mixTarget);
        if (blendDry)
        {
            mixAndLimit (io, total == 1 ? 1 : 2, n);
            feedScope (scopeFifo.write (n), first, second);
        }
        else
            limitOnlyAndFeedScope (io, total == 1 ? 1 : 2, n);
    }
}

void PelmoraProcessor::toggleParam (const juce::String& id)
{
    if (auto* param = parameters.switchNamed (id))
        pm::toggleInGesture (*param);
}

void PelmoraProcessor::roll()
{
    const auto now = chain.snapshot();
    if (now.globalLock)
        return;

    const auto pulled = pm::drawPull (now, rng);
    chain.publish (pulled.content);
    for (size_t i = 0; i < pulled.amounts.size(); ++i)
        if (const auto amount = pulled.amounts[i])
        {
            auto& param = parameters.slots[i];
            pm::setInGesture (param.amount, param.amount.convertTo0to1 (*amount));
            pm::setInGesture (param.bypass, 0.0f);
        }
    chain.setTier (pulled.tier);
}
