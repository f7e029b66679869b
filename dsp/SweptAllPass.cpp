#include "dsp/SweptAllPass.h"

#include "dsp/PreciseMaths.h"

#include <algorithm>

namespace pm
{

namespace
{
    using lanes::Lanes;

    constexpr double glideSeconds = 0.05;
    /** The sine's gain is half the depth. */
    constexpr float gainPerDepth = 0.5f;
    /** The cut-offs' log scale runs from 20 Hz to 20 kHz, or to 0.49 of the rate if lower. */
    constexpr float lowestCutoff = 20.0f;
    constexpr double highestCutoffHz = 20000.0, highestCutoffShare = 0.49;
    const double log2OfTen = precise::log2 (10.0);
}

SweptAllPass::SweptAllPass (float wetShare) noexcept : wet (wetShare), dry (1.0f - wetShare) {}

void SweptAllPass::setRate (float hz) noexcept
{
    rateHz = hz;
    update();
}

void SweptAllPass::setDepth (float newDepth) noexcept
{
    depth = newDepth;
    update();
}

void SweptAllPass::setCentreFrequency (float hz) noexcept
{
    // On the scale of the rate it is set at, as JUCE's phaser maps it.
    centreHz = hz;
    const float lowest = precise::log10 (lowestCutoff), highest = precise::log10 (highestCutoff());
    centreOnScale = (precise::log10 (centreHz) - lowest) / (highest - lowest);
}

void SweptAllPass::setFeedback (float share) noexcept
{
    feedback = share;
    update();
}

float SweptAllPass::highestCutoff() const noexcept
{
    return (float) juce::jmin (highestCutoffHz, highestCutoffShare * sampleRate);
}

void SweptAllPass::update() noexcept
{
    lfo.setRate (rateHz);
    depthGain.setTargetValue (depth * gainPerDepth);
    for (auto& g : feedbackGains)
        g.setTargetValue (feedback);
}

void SweptAllPass::prepare (double rate, int count) noexcept
{
    sampleRate = rate;
    numChannels = juce::jlimit (1, maxChannels, count);
    lfo.prepare (rate / updateEvery);
    update();
    reset();
}

void SweptAllPass::reset() noexcept
{
    for (auto& s : states)
        s = Lanes {};
    lastOutput = Lanes {};
    lfo.reset();
    depthGain.reset (sampleRate / updateEvery, glideSeconds);
    for (auto& g : feedbackGains)
        g.reset (sampleRate, glideSeconds);
    counter = 0;
}

int SweptAllPass::sweep (int n) noexcept
{
    const int first = (updateEvery - counter) % updateEvery;
    const int updates = first < n ? (n - first + updateEvery - 1) / updateEvery : 0;
    if (updates > 0)
    {
        lfo.fillArguments (sweepArguments, updates);
        if (depthGain.isSmoothing())
            for (int k = 0; k < updates; ++k)
                sweepGains[k] = depthGain.getNextValue();
        else
            std::fill (sweepGains, sweepGains + updates, depthGain.getTargetValue());
        lowestLog = precise::log10 (lowestCutoff);
        logSpan = precise::log10 (highestCutoff()) - lowestLog;
    }
    return updates;
}

void SweptAllPass::findCoefficients (int k, int updates) noexcept
{
    // What precise::sin, precise::pow (10, y) = exp2 (y · log2 10) and precise::tan work out,
    // with their series two updates at a time in lanes of doubles: the same operations on each
    // value. Their arguments here are finite and far inside the reductions' range (the sine's
    // within ±π, the tangent's within 0.49 · π), where those functions take these steps.
    using lanes::DoubleLanes;
    namespace series = precise::detail;
    const auto quarterTurn = [] (double sine, double cosine, double n, int quarters) {
        switch (((int) ((std::int64_t) n & 3) + quarters) & 3)
        {
            case 0:  return sine;
            case 1:  return cosine;
            case 2:  return -sine;
            default: return -cosine;
        }
    };
    const auto powerOfTwo = [] (double y, double n) {
        const int whole = (int) n, first = whole / 2;
        return y * series::powerOfTwo (first) * series::powerOfTwo (whole - first);
    };

    {
        const int last = std::min (k + 1, updates - 1);
        const int at[2] = { k, last };

        DoubleLanes n;
        DoubleLanes r = series::reducedBy (DoubleLanes { (double) sweepArguments[k], (double) sweepArguments[last] }, n);
        DoubleLanes sines = series::sinOfReduced (r), cosines = series::cosOfReduced (r);
        DoubleLanes exponents;
        for (int l = 0; l < 2; ++l)
        {
            const float sweep = (float) quarterTurn (sines[l], cosines[l], n[l], 0) * sweepGains[at[l]];
            const float onScale = juce::jlimit (0.0f, 1.0f, sweep + centreOnScale);
            exponents[l] = (double) (onScale * logSpan + lowestLog) * log2OfTen;
        }

        const DoubleLanes whole = (exponents + series::rounder) - series::rounder;
        const DoubleLanes powers = series::exp2OfFraction (exponents - whole);
        const DoubleLanes cutoffs = lanes::roundedToFloat (DoubleLanes { powerOfTwo (powers[0], whole[0]), powerOfTwo (powers[1], whole[1]) });
        const DoubleLanes angles = juce::MathConstants<double>::pi * cutoffs / sampleRate;

        r = series::reducedBy (angles, n);
        sines = series::sinOfReduced (r);
        cosines = series::cosOfReduced (r);
        for (int l = 0; l < 2; ++l)
        {
            const auto g = (float) (quarterTurn (sines[l], cosines[l], n[l], 0) / quarterTurn (sines[l], cosines[l], n[l], 1));
            coefficients[at[l]] = g / (1 + g);
        }
    }
}

void SweptAllPass::process (float* const* x, int count, int numSamples) noexcept
{
    count = juce::jmin (count, numChannels);
    for (int start = 0; start < numSamples; start += run)
    {
        const int n = juce::jmin (run, numSamples - start);
        float* at[maxChannels] = {};
        for (int c = 0; c < count; ++c)
            at[c] = x[c] + start;
        const int updates = sweep (n);
        if (count == 2)
            filterRun<2> (at, n, updates);
        else if (count == 1)
            filterRun<1> (at, n, updates);
        counter = (counter + n) % updateEvery;
    }
}

template <int count>
void SweptAllPass::filterRun (float* const* x, int n, int updates) noexcept
{
    for (int c = 0; c < count; ++c)
    {
        auto& g = feedbackGains[(size_t) c];
        if (g.isSmoothing())
            for (int i = 0; i < n; ++i)
                gains[c][i] = g.getNextValue();
        else
            std::fill (gains[c], gains[c] + n, g.getTargetValue());
    }

    // The lanes of channels not given keep their state.
    Lanes s[numStages];
    std::copy (std::begin (states), std::end (states), s);
    Lanes last = lastOutput;
    Lanes k = lanes::splat (coefficient);

    float* const first = x[0];
    float* const second = count == 2 ? x[1] : x[0];
    const float* const secondGains = count == 2 ? gains[1] : gains[0];
    const auto channelsOf = [] (const float* a, const float* b, int i) {
        return count == 2 ? Lanes { a[i], b[i], 0.0f, 0.0f } : Lanes { a[i], 0.0f, 0.0f, 0.0f };
    };
    const float wetShare = wet, dryShare = dry;

    const auto filter = [&] (int from, int to) {
        for (int i = from; i < to; ++i)
        {
            const Lanes in = channelsOf (first, second, i);
            Lanes out = in - last;

            // JUCE's stage: v = G (x − s), y = v + s, s = y + v, out = 2y − x. 2y is exact, so
            // y + y, a cycle sooner on the chain, is the same value.
            for (auto& state : s)
            {
                const Lanes v = k * (out - state);
                const Lanes y = v + state;
                state = y + v;
                out = (y + y) - out;
            }

            last = out * channelsOf (gains[0], secondGains, i);
            const Lanes mixed = out * wetShare + in * dryShare;
            first[i] = mixed[0];
            if constexpr (count == 2)
                second[i] = mixed[1];
        }
    };

    // Each sample waits on the one before it, through six stages and the feedback: a long chain.
    const int beforeUpdates = (updateEvery - counter) % updateEvery;
    filter (0, std::min (beforeUpdates, n));
    // The coefficients of the next two updates are worked out while the samples of the two
    // before them run, in the time their chain leaves the machine idle.
    if (updates > 0)
        findCoefficients (0, updates);
    for (int u = 0, i = beforeUpdates; u < updates; u += 2)
    {
        if (u + 2 < updates)
            findCoefficients (u + 2, updates);
        for (const int v : { u, u + 1 })
            if (v < updates)
            {
                k = lanes::splat (coefficients[v]);
                filter (i, std::min (i + updateEvery, n));
                i += updateEvery;
            }
    }

    for (int l = 0; l < count; ++l)
    {
        for (int stage = 0; stage < numStages; ++stage)
            states[stage][l] = s[stage][l];
        lastOutput[l] = last[l];
    }
    coefficient = k[0];
}

} // namespace pm
