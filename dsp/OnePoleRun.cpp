#include "dsp/OnePoleRun.h"

#include <iterator>

namespace pm
{

namespace
{
    /** The last four values, oldest first, moved on by one: `latest` in place of the oldest. */
    void moveOn (float (&values)[4], float latest) noexcept
    {
        std::copy (values + 1, values + 4, values);
        values[3] = latest;
    }
}

void OnePoleRun::setCoefficients (OnePole filter) noexcept
{
    if (filter.keep == pole.keep && filter.gain == pole.gain)
        return;

    pole = filter;

    // In double and rounded once, so that each tap is as close to its power as a float can be.
    double power = 1.0;
    for (auto& tap : taps)
    {
        tap = (float) ((double) pole.gain * power);
        power *= (double) pole.keep;
    }
    keepToOrder = (float) power;

    // From a silent past the four-back form is exact at once, and a filter that was reset gives
    // the same bits whatever coefficients it had before. The oldest input is never read.
    const auto silent = [] (const float* from, const float* to) {
        return std::all_of (from, to, [] (float v) { return v == 0.0f; });
    };
    bool pastIsSilent = true;
    for (int k = 0; k < maxChannels; ++k)
        pastIsSilent = pastIsSilent && silent (std::begin (outputs[k]), std::end (outputs[k])) && silent (inputs[k] + 1, std::end (inputs[k]));
    singleSteps = pastIsSilent ? 0 : order - 1;
}

void OnePoleRun::reset() noexcept
{
    for (auto& o : outputs)
        std::fill (std::begin (o), std::end (o), 0.0f);
    for (auto& i : inputs)
        std::fill (std::begin (i), std::end (i), 0.0f);
    singleSteps = 0;
}

void OnePoleRun::singleStep (int k, float x, float& y) noexcept
{
    y = pole.step (outputs[k][order - 1], x);
    moveOn (outputs[k], y);
    moveOn (inputs[k], x);
}

void OnePoleRun::fourBackStep (int k, float x, float& y) noexcept
{
    // The sums as the vector steps find them, then the output four back.
    const float* past = inputs[k];
    y = (taps[0] * x + taps[1] * past[3] + taps[2] * past[2] + taps[3] * past[1]) + keepToOrder * outputs[k][0];
    moveOn (outputs[k], y);
    moveOn (inputs[k], x);
}

void OnePoleRun::process (const float* const* in, float* const* out, int numChannels, int numSamples) noexcept
{
    process (in, out, numChannels, numSamples, [] (auto x) { return x; });
}

} // namespace pm
