// Every effect of Pelmora's own against a double-precision reference of its formulas. The golden
// hashes pin this build's bits; this test pins what the bits must approximate, so that faster
// maths (vector calls, other libraries) can be adopted on purpose.
//
// The reference evaluates every signal path in double: products, sums, filters, interpolation
// and the transcendental functions. What decides *which* samples are read or held - phases,
// counters, read positions, hold countdowns, random draws - follows the effect's own
// single-precision bookkeeping, as the formulas prescribe it; a difference there would be a
// different timing, not an error of the maths.
//
// The bounds, per case:
// - `fine`: every sample within it. Each transcendental call is within 4 ulp of float (the
//   rational tanh within 7; VectorMathsTest), each product and sum within half an ulp; the filters are averages whose coefficients sum to one,
//   so their errors do not grow, and the feedback loops have a gain below one. For signals up
//   to about 1.4 that is at most a few times 1e-7 on a sample (the sine of a single-precision
//   phase is the largest part); the bounds allow two to ten times the worst measured, and still
//   catch any wrong formula, coefficient or order of operations (those err by 1e-4 and more).
// - `step`, for the quantising types: a quantiser input within its float error of a rounding
//   boundary may round either way, which costs one step on that value (and, for 8-Bit, its
//   decaying echo in the smoothing filter). Such samples may exceed `fine` by at most a step,
//   and only rarely (below 0.5 % of the samples).

#include "dsp/DelayLine.h"
#include "tests/fx/FxHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace
{
using Settings = std::array<float, 3>;
using Channels = std::array<std::vector<double>, 2>;

constexpr double rate = 48000.0;
constexpr int length = 48000;
constexpr double pi = juce::MathConstants<double>::pi;
constexpr juce::int64 seed = 4242;

/** Tones, noise and a louder stretch, so that the curves are driven over their whole range. */
juce::AudioBuffer<float> input()
{
    juce::Random r (9);
    return pmtest::makeBuffer (2, length, [&r] (int c, int i) {
        const float level = i > length / 2 && i < 3 * length / 4 ? 1.4f : 0.5f;
        return level * (0.6f * std::sin (0.0291f * (float) i * (float) (c + 1)) + 0.4f * (r.nextFloat() * 2.0f - 1.0f));
    });
}

double in (const juce::AudioBuffer<float>& b, int c, int i) { return (double) b.getSample (c, i); }

/** The read of a line of doubles at the effect's own (single-precision) tap. */
double readAt (const std::vector<double>& line, pm::DelayLine::Tap t)
{
    return line[(size_t) t.index] + (line[(size_t) t.next] - line[(size_t) t.index]) * (double) t.frac;
}

Channels distortion (const juce::AudioBuffer<float>& x, Settings p)
{
    const double drive = std::pow (10.0, 0.05 * (12.0 + 18.0 * p[0]));
    const int curve = p[1] < 0.4f ? 0 : (p[1] < 0.7f ? 1 : 2);
    const auto shape = [curve] (double u) {
        if (curve == 0) return std::tanh (u);
        if (curve == 1) return std::clamp (u, -1.0, 1.0);
        return u > 0.0 ? 1.0 - std::exp (-u) : -0.8 * (1.0 - std::exp (0.6 * u));
    };
    const double outScale = 0.3 / std::max (std::abs (shape (0.3 * drive)), 0.001);
    const double coeff = 1.0 - std::exp (-2.0 * pi * 4000.0 * std::pow (2.25, (double) p[2]) / rate);

    Channels out;
    for (int c = 0; c < 2; ++c)
    {
        double s = 0.0;
        for (int i = 0; i < length; ++i)
        {
            s += (shape (in (x, c, i) * drive) * outScale - s) * coeff;
            out[(size_t) c].push_back (s);
        }
    }
    return out;
}

Channels bitcrusher (const juce::AudioBuffer<float>& x, Settings p)
{
    const double scale = std::exp2 (6.0 * p[0] + 3.0);
    const int hold = 1 + (int) (9.0f * p[1]);
    Channels out;
    double held[2] {};
    for (int i = 0, counter = 0; i < length; ++i)
    {
        for (int c = 0; c < 2; ++c)
        {
            if (counter == 0)
                held[c] = std::round (in (x, c, i) * scale) / scale;
            out[(size_t) c].push_back (held[c]);
        }
        counter = counter + 1 < hold ? counter + 1 : 0;
    }
    return out;
}

Channels eightBit (const juce::AudioBuffer<float>& x, Settings p)
{
    const double scale = std::exp2 (2.0 * p[0] + 3.0);
    const float period = (float) rate / (std::exp2 (p[1]) * 8000.0f);
    const double drive = 6.0 + 8.0 * p[2], share = 0.6 + 0.4 * p[2];
    const double coeff = 1.0 - std::exp (-2.0 * pi * 7000.0 / rate);
    const double n = std::tanh (drive);

    Channels out;
    double held[2] {}, y[2] {};
    float phase = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        const bool renew = phase <= 0.0f;
        phase = renew ? std::max (phase + period - 1.0f, -1.0f) : phase - 1.0f;
        for (int c = 0; c < 2; ++c)
        {
            if (renew)
            {
                const double v = in (x, c, i);
                held[c] = std::round (((0.5 * std::tanh (drive * v) / n - v) * share + v) * scale) / scale;
            }
            y[c] += (held[c] - y[c]) * coeff;
            out[(size_t) c].push_back (y[c]);
        }
    }
    return out;
}

Channels loFi (const juce::AudioBuffer<float>& x, Settings p)
{
    const float fs = (float) rate;
    const double hpCoeff = std::exp (-2.0 * pi * (150.0 + 150.0 * p[0]) / rate);
    const double lpCoeff = 1.0 - std::exp (-2.0 * pi * 2500.0 * std::exp2 ((double) p[0]) / rate);
    const double depth = (0.0008 + 0.0022 * p[1]) * rate;
    const float inc = (p[1] + 0.5f) / fs;
    const double noiseLevel = 0.002 + 0.006 * p[2];
    const float crackleProb = (5.0f + 20.0f * p[2]) / fs;
    const int lineLength = (int) (0.05 * rate);

    juce::Random rng (seed);
    std::array<std::vector<double>, 2> line { std::vector<double> ((size_t) lineLength), std::vector<double> ((size_t) lineLength) };
    double hpOut[2] {}, hpIn[2] {}, lp1[2] {}, lp2[2] {}, held[2] {}, crackle[2] {};
    int w = 0, toggle = 0;
    float phase = 0.0f;
    Channels out;
    for (int i = 0; i < length; ++i)
    {
        const float d = (float) ((0.5 * std::sin (2.0 * pi * phase) + 0.5) * depth + 2.0);
        phase += inc;
        if (phase > 1.0f)
            phase -= 1.0f;
        const float trigger = rng.nextFloat();
        const double impulse = ((double) rng.nextFloat() * 2.0 - 1.0) * 0.15;
        const float delay = d >= 1.0f ? std::min (d, (float) lineLength - 2.0f) : 1.0f;

        const int written = w;
        w = w + 1 < lineLength ? w + 1 : 0;
        for (int c = 0; c < 2; ++c)
        {
            line[(size_t) c][(size_t) written] = in (x, c, i);
            const double v = readAt (line[(size_t) c], pm::DelayLine::tapAt (w, lineLength, delay));
            const double y = (hpOut[c] + v - hpIn[c]) * hpCoeff;
            hpIn[c] = v;
            hpOut[c] = y;
            lp1[c] += (y - lp1[c]) * lpCoeff;
            lp2[c] += (lp1[c] - lp2[c]) * lpCoeff;
            if (toggle == 0)
                held[c] = std::round (std::tanh (1.5 * lp2[c]) / std::tanh (1.5) * 2048.0) / 2048.0;
            const double k = crackleProb > trigger ? impulse : crackle[c];
            crackle[c] = 0.6 * k;
            const double h = ((double) rng.nextFloat() * 2.0 - 1.0) * noiseLevel;
            out[(size_t) c].push_back (held[c] + (h + k));
        }
        toggle = toggle > 0 ? 0 : toggle + 1;
    }
    return out;
}

Channels delay (const juce::AudioBuffer<float>& x, Settings p, bool tape)
{
    const float time = tape ? 0.2f + 0.35000002f * p[0] : 0.12f + 0.38f * p[0];
    const double feedback = tape ? 0.35 + 0.3 * p[1] : 0.2 + 0.35 * p[1];
    const double tone = 0.15 + 0.2 * p[2];
    const bool crossed = ! tape && p[2] > 0.5f;
    const int lineLength = (int) (2.0 * rate) + 8;
    const float base = (float) (time * rate);
    const double wowIncrement = 2.0 * pi * 0.6 / rate, wowDepth = 0.0015 * rate;

    std::array<std::vector<double>, 2> line { std::vector<double> ((size_t) lineLength), std::vector<double> ((size_t) lineLength) };
    double state[2] {};
    double wow = 0.0;
    int w = 0;
    Channels out;
    for (int i = 0; i < length; ++i)
    {
        float d = base;
        if (tape)
        {
            d = base + (float) (std::sin (wow) * wowDepth);
            wow += wowIncrement;
            if (wow > 2.0 * pi)
                wow -= 2.0 * pi;
        }
        const auto tap = pm::DelayLine::tapAt (w, lineLength, d >= 1.0f ? std::min (d, (float) lineLength - 2.0f) : 1.0f);
        const double read[2] = { readAt (line[0], tap), readAt (line[1], tap) };
        for (int c = 0; c < 2; ++c)
        {
            double s = read[crossed ? 1 - c : c];
            if (tape)
            {
                state[c] += (s - state[c]) * tone;
                s = std::tanh (1.2 * state[c]);
            }
            line[(size_t) c][(size_t) w] = s * feedback + in (x, c, i);
            out[(size_t) c].push_back (read[c]);
        }
        w = w + 1 < lineLength ? w + 1 : 0;
    }
    return out;
}

Channels reverse (const juce::AudioBuffer<float>& x, Settings p)
{
    const int bufLen = (int) (2.0 * rate) + 1;
    const double beats = p[0] < 0.33f ? 0.5 : (p[0] < 0.66f ? 1.0 : 2.0);
    const auto lengthOf = [bufLen] (double b) { return std::clamp ((int) (b * (60.0 / 120.0) * rate), 256, bufLen - 1); };
    int segLen = lengthOf (1.0);   // reset() measures the first segment before the settings arrive
    const int fade = (int) (0.005 * rate);
    std::array<std::vector<double>, 2> rec { std::vector<double> ((size_t) bufLen), std::vector<double> ((size_t) bufLen) }, play = rec;
    Channels out;
    for (int i = 0, pos = 0; i < length; ++i)
    {
        const double g = pos < fade ? (double) pos / fade : (pos > segLen - fade ? (double) (segLen - pos) / fade : 1.0);
        for (int c = 0; c < 2; ++c)
        {
            rec[(size_t) c][(size_t) pos] = in (x, c, i);
            out[(size_t) c].push_back (play[(size_t) c][(size_t) (segLen - 1 - pos)] * g);
        }
        if (++pos == segLen)
        {
            std::swap (rec, play);
            segLen = lengthOf (beats);
            pos = 0;
        }
    }
    return out;
}

Channels glitch (const juce::AudioBuffer<float>& x, Settings p)
{
    const int bufLen = (int) rate + 1;
    const float prob = 0.3f + 0.39999998f * p[0];
    const int division = p[1] < 0.5f ? 4 : 8;
    const bool backwards = p[2] > 0.7f;
    const auto lengthOf = [bufLen] (int d) { return std::clamp ((int) (60.0 / 120.0 / d * rate), 256, bufLen - 1); };
    int sliceLen = lengthOf (4);   // reset() measures the first slice before the settings arrive
    const int fade = (int) (0.002 * rate);
    juce::Random rng (seed);
    std::array<std::vector<double>, 2> slice { std::vector<double> ((size_t) bufLen), std::vector<double> ((size_t) bufLen) };
    Channels out;
    for (int i = 0, pos = 0, repeats = 0; i < length; ++i)
    {
        for (int c = 0; c < 2; ++c)
        {
            if (repeats > 0)
            {
                const double g = pos < fade ? (double) pos / fade : (pos > sliceLen - fade ? (double) (sliceLen - pos) / fade : 1.0);
                out[(size_t) c].push_back (slice[(size_t) c][(size_t) (backwards ? sliceLen - 1 - pos : pos)] * g);
            }
            else
            {
                slice[(size_t) c][(size_t) pos] = in (x, c, i);
                out[(size_t) c].push_back (in (x, c, i));
            }
        }
        if (++pos >= sliceLen)
        {
            if (repeats > 0)
                --repeats;
            else if (prob > rng.nextFloat())
                repeats = 1 + rng.nextInt (3);
            pos = 0;
            if (repeats == 0)
                sliceLen = lengthOf (division);
        }
    }
    return out;
}

Channels pitch (const juce::AudioBuffer<float>& x, Settings p)
{
    constexpr float semis[] = { 12.0f, -12.0f, 7.0f, 5.0f, -5.0f };
    const float ratio = std::exp2 (semis[std::clamp ((int) (5.0f * p[0]), 0, 4)] / 12.0f);
    const int lineLength = (int) (0.2 * rate);
    const float window = (float) (0.05 * rate);
    const float step = (1.0f - ratio) / window, longest = (float) (lineLength - 2);
    std::array<std::vector<double>, 2> line { std::vector<double> ((size_t) lineLength), std::vector<double> ((size_t) lineLength) };
    float ph = 0.0f;
    Channels out;
    for (int i = 0, w = 0; i < length; ++i)
    {
        ph += step;
        if (ph > 1.0f) ph -= 1.0f;
        if (ph < 0.0f) ph += 1.0f;
        float ph2 = ph + 0.5f;
        if (ph2 > 1.0f) ph2 -= 1.0f;
        const double s = std::sin (pi * ph), weight = s * s;
        const auto tapA = pm::DelayLine::tapAt ((w + 1) % lineLength, lineLength, juce::jlimit (1.0f, longest, ph * window + 2.0f));
        const auto tapB = pm::DelayLine::tapAt ((w + 1) % lineLength, lineLength, juce::jlimit (1.0f, longest, ph2 * window + 2.0f));
        for (int c = 0; c < 2; ++c)
        {
            line[(size_t) c][(size_t) w] = in (x, c, i);
            out[(size_t) c].push_back (readAt (line[(size_t) c], tapA) * weight + readAt (line[(size_t) c], tapB) * (1.0 - weight));
        }
        w = (w + 1) % lineLength;
    }
    return out;
}

/** The oscillator's phase as the effects keep it: the sine at the phase, then the advance. */
struct Phase
{
    float value = 0.0f, inc;
    double next()
    {
        const double s = std::sin (2.0 * pi * value);
        value += inc;
        if (value > 1.0f)
            value -= 1.0f;
        return s;
    }
};

Channels tremolo (const juce::AudioBuffer<float>& x, Settings p)
{
    Phase lfo { 0.0f, (float) ((double) (2.0f + 6.0f * p[0]) / rate) };
    const double depth = 0.3 + 0.6 * p[1];
    const bool opposite = p[2] > 0.5f;
    Channels out;
    for (int i = 0; i < length; ++i)
    {
        const double e = 0.5 * lfo.next() + 0.5;
        out[0].push_back (in (x, 0, i) * (1.0 - depth * e));
        out[1].push_back (in (x, 1, i) * (1.0 - depth * (opposite ? 1.0 - e : e)));
    }
    return out;
}

Channels ringModulator (const juce::AudioBuffer<float>& x, Settings p)
{
    Phase carrier { 0.0f, 40.0f * std::pow (15.0f, p[0]) / (float) rate };
    Channels out;
    for (int i = 0; i < length; ++i)
    {
        const double s = carrier.next();
        for (int c = 0; c < 2; ++c)
            out[(size_t) c].push_back (in (x, c, i) * s);
    }
    return out;
}

struct Case
{
    int type;
    Settings settings;
    std::function<Channels (const juce::AudioBuffer<float>&, Settings)> reference;
    double fine, step;
};

const Case cases[] = {
    { 3,  { 0.3f, 0.8f, 0.2f }, tremolo, 1e-6, 0 },
    { 3,  { 0.9f, 0.4f, 0.9f }, tremolo, 1e-6, 0 },
    { 4,  { 0.5f, 0.9f, 0.2f }, [] (auto& x, auto p) { return delay (x, p, false); }, 1e-6, 0 },
    { 4,  { 0.1f, 0.7f, 0.9f }, [] (auto& x, auto p) { return delay (x, p, false); }, 1e-6, 0 },
    { 9,  { 0.5f, 0.5f, 0.5f }, [] (auto& x, auto p) { return delay (x, p, true); }, 2e-6, 0 },
    { 9,  { 0.0f, 1.0f, 1.0f }, [] (auto& x, auto p) { return delay (x, p, true); }, 2e-6, 0 },
    { 11, { 0.5f, 0.1f, 0.5f }, distortion, 1e-6, 0 },
    { 11, { 1.0f, 0.5f, 0.0f }, distortion, 1e-6, 0 },
    { 11, { 0.0f, 0.5f, 1.0f }, distortion, 1e-6, 0 },
    { 11, { 0.7f, 0.9f, 0.3f }, distortion, 1e-6, 0 },
    { 12, { 0.5f, 0.0f, 0.5f }, bitcrusher, 1e-6, std::exp2 (-6.0) },
    { 12, { 0.8f, 0.6f, 0.5f }, bitcrusher, 1e-6, std::exp2 (-7.8) },
    { 13, { 0.0f, 0.5f, 0.5f }, ringModulator, 1e-6, 0 },
    { 13, { 0.8f, 0.5f, 0.5f }, ringModulator, 1e-6, 0 },
    { 15, { 0.2f, 0.5f, 0.5f }, reverse, 1e-7, 0 },
    { 15, { 0.5f, 0.5f, 0.5f }, reverse, 1e-7, 0 },
    { 16, { 0.1f, 0.5f, 0.5f }, pitch, 1e-6, 0 },
    { 16, { 0.9f, 0.5f, 0.5f }, pitch, 1e-6, 0 },
    { 17, { 0.9f, 0.9f, 0.9f }, glitch, 1e-7, 0 },
    { 17, { 0.5f, 0.2f, 0.2f }, glitch, 1e-7, 0 },
    { 18, { 0.5f, 0.5f, 0.5f }, loFi, 2e-6, 1.0 / 2048.0 },
    { 18, { 0.0f, 1.0f, 1.0f }, loFi, 2e-6, 1.0 / 2048.0 },
    { 18, { 1.0f, 0.0f, 0.0f }, loFi, 2e-6, 1.0 / 2048.0 },
    { 19, { 0.5f, 0.5f, 0.5f }, eightBit, 1e-6, 1.0 / 16.0 },
    { 19, { 0.0f, 1.0f, 1.0f }, eightBit, 1e-6, 1.0 / 8.0 },
    { 19, { 1.0f, 0.0f, 0.0f }, eightBit, 1e-6, 1.0 / 32.0 },
};

TEST (Accuracy, EveryOwnEffectFollowsItsFormulasInDoublePrecision)
{
    const auto source = input();
    for (const auto& c : cases)
    {
        const auto label = juce::String (pm::info (c.type).name) + " at " + juce::String (c.settings[0]) + ", "
                         + juce::String (c.settings[1]) + ", " + juce::String (c.settings[2]);
        auto fx = pm::createEffect (c.type, seed);
        pmtest::setUp (*fx, rate, c.settings[0], c.settings[1], c.settings[2]);
        auto audio = source;
        pmtest::run (*fx, audio, 2, 509);   // a block length that moves against every period
        const auto expected = c.reference (source, c.settings);

        double worst = 0.0;
        int coarse = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
            {
                const double e = std::abs ((double) audio.getSample (ch, i) - expected[(size_t) ch][(size_t) i]);
                worst = std::max (worst, e);
                coarse += e > c.fine ? 1 : 0;
            }

        std::printf ("[ accuracy ] %-36s max error %.3g (%d samples above %.0e)\n", label.toRawUTF8(), worst, coarse, c.fine);
        if (c.step == 0)
            EXPECT_LE (worst, c.fine) << label;
        else
        {
            EXPECT_LE (worst, c.step + c.fine) << label;
            EXPECT_LE (coarse, 2 * length / 200) << label;
        }
    }
}

} // namespace
