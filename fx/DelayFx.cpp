#include "fx/DelayFx.h"

#include "dsp/Lanes.h"
#include "dsp/SafeNumbers.h"
#include "fx/SettingRange.h"

#include <algorithm>
#include <array>

namespace pm
{

namespace
{
    constexpr SettingRange timesSeconds { 0.12f, 0.5f }, feedbacks { 0.2f, 0.55f };

    /** The echo over `n` samples whose taps move on with the write (DelayLine::steadyTaps), eight
        or four samples at a time: each echo goes out over its input, and what goes back into its
        line is the input plus the echo it takes (the other line's where `crossed`) times the
        gain. steadyTaps() keeps each line's reads apart from its writes. */
    template <int count, bool crossed>
    void glide (float* const* line, const int* w, const DelayLine::Tap* tap, float* const* x, float gain, int n) noexcept
    {
        const float* t0 = line[0] + tap[0].index;
        const float* t1 = line[count - 1] + tap[count - 1].index;
        const float f0 = tap[0].frac, f1 = tap[count - 1].frac;
        const auto echo = [] (auto a, auto b, float frac) { return a + (b - a) * frac; };

        if constexpr (count == 1)
            lanes::runToMany<2> ({ line[0] + w[0], x[0] }, n, [echo, f0, gain] (auto a, auto b, auto in) {
                const auto out = echo (a, b, f0);
                return std::array { out * gain + in, out };
            }, t0, t0 + 1, x[0]);
        else
            lanes::runToMany<4> ({ line[0] + w[0], line[1] + w[1], x[0], x[1] }, n, [echo, f0, f1, gain] (auto a0, auto b0, auto a1, auto b1, auto in0, auto in1) {
                const auto out0 = echo (a0, b0, f0), out1 = echo (a1, b1, f1);
                return std::array { (crossed ? out1 : out0) * gain + in0, (crossed ? out0 : out1) * gain + in1, out0, out1 };
            }, t0, t0 + 1, t1, t1 + 1, x[0], x[1]);
    }
}

DelayFx::~DelayFx() = default;

std::size_t DelayFx::sharedFloats (double rate, int, int) const noexcept
{
    return EchoLines::floatsFor (rate);
}

void DelayFx::shareMemory (float* memory) noexcept
{
    echo.memory.share (memory);
}

void DelayFx::prepare (double newSampleRate, int, int)
{
    sampleRate = newSampleRate;
    echo.prepare (sampleRate);
    reset();
}

void DelayFx::reset()
{
    echo.clear();
}

void DelayFx::setParams (const float* p)
{
    const float p0 = settingOrMiddle (p[0]), p1 = settingOrMiddle (p[1]), p2 = settingOrMiddle (p[2]);

    delayTime = timesSeconds.map (p0);
    feedback = EchoLines::limitFeedback (feedbacks.map (p1));
    pingPong = p2 > middleSetting;
}

void DelayFx::process (float* const* channels, int numChannels, int numSamples)
{
    if (numSamples < 1)
        return;

    // The loop is chosen once per block: channel count and crossing are fixed within it.
    const int count = std::min (numChannels, 2);
    if (count == 2)
        pingPong ? run<2, true> (channels, numSamples) : run<2, false> (channels, numSamples);
    else if (count == 1)
        run<1, false> (channels, numSamples);
}

template <int count, bool crossed>
void DelayFx::run (float* const* channels, int numSamples) noexcept
{
    EchoRun<count> lines (echo);
    const float gain = feedback;

    // The time holds for the whole block, so the taps mostly just move on with the write: such a
    // stretch reads, feeds back and writes without finding a tap per sample.
    const float delay = DelayLine::readableDelay (toFloat (delayTime * sampleRate), lines.longest);
    const auto asItIs = [] (float (&)[2]) noexcept {};
    for (int i = 0; i < numSamples;)
    {
        DelayLine::Tap tap[2];
        int n = DelayLine::steadyTaps (lines.w[0], lines.length, delay, numSamples - i, tap[0]);
        if (count == 2)
            n = std::min (n, DelayLine::steadyTaps (lines.w[1], lines.length, delay, numSamples - i, tap[1]));
        if (n < 1)
        {
            lines.template step<crossed> (channels, i++, delay, gain, asItIs);
            continue;
        }

        float* x[2] = { channels[0] + i, channels[count - 1] + i };
        glide<count, crossed> (lines.line, lines.w, tap, x, gain, n);
        for (int k = 0; k < count; ++k)
            lines.w[k] = lines.w[k] + n < lines.length ? lines.w[k] + n : 0;
        i += n;
    }
}

NamedSettings DelayFx::describe (const float* p)
{
    return { { "time", timesSeconds.mapPrecisely (p[0]), SettingUnit::seconds },
             { "feedback", feedbacks.mapPrecisely (p[1]), SettingUnit::share },
             { "ping-pong", p[2] > middleSetting ? 1.0 : 0.0, SettingUnit::onOff } };
}

} // namespace pm
