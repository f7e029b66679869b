/*
 * Keeps the press time and, on each tick, turns the owner's clock into seconds since the press.
 * The shake, flash and lever functions are computed from that stored value alone. A negative press
 * time means stopped, and they then give their rest values.
 */
#include "ui/PullAnimation.h"

#include "ui/MachineGeometry.h"

#include <algorithm>
#include <cmath>

namespace pm
{

namespace
{
    constexpr float restAngle = -juce::MathConstants<float>::pi / 6.0f;   // 30° up to the right

    constexpr float shakeRate = 60.0f;       // radians per second
    constexpr float flashPeak = 0.85f;
    constexpr float flashFade = (float) (PullAnimation::endAfter - PullAnimation::rollAfter);
    constexpr float leverTurnSeconds = 0.6f;
}

void PullAnimation::start (double nowMs) noexcept
{
    pullStartMs = nowMs;
    rolled = false;
    pullT = 0.0f;
}

bool PullAnimation::tick (double nowMs) noexcept
{
    if (! isRunning())
        return false;

    const double t = (nowMs - pullStartMs) / 1000.0;
    pullT = (float) t;

    // Decided before the end check: one late tick at 1.3 s sets rolled, stops the animation and
    // still reports the pull.
    const bool rollNow = ! rolled && t >= rollAfter;
    if (rollNow)
        rolled = true;

    if (t >= endAfter)
        pullStartMs = -1.0;

    return rollNow;
}

float PullAnimation::capsuleShake() const noexcept
{
    if (! isRunning() || pullT >= (float) rollAfter)
        return 0.0f;
    return (1.0f - pullT / (float) rollAfter) * machine::capsuleShakeAmplitude * std::sin (shakeRate * pullT);
}

float PullAnimation::flash() const noexcept
{
    if (! isRunning() || pullT < (float) rollAfter)
        return 0.0f;
    // At 0.725 s half of the 0.55 s fade has passed, giving 0.425.
    return flashPeak * std::max (0.0f, 1.0f - (pullT - (float) rollAfter) / flashFade);
}

float PullAnimation::leverAngle() const noexcept
{
    const float u = pullT / leverTurnSeconds;
    if (! isRunning() || u < 0.0f)
        return restAngle;
    // Cubic ease-out: at 0.3 s left is 0.5, so seven eighths of the turn are done.
    const float left = 1.0f - std::min (u, 1.0f);
    return restAngle + juce::MathConstants<float>::twoPi * (1.0f - left * left * left);
}

} // namespace pm
