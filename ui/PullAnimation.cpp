#include "ui/PullAnimation.h"

#include <algorithm>
#include <cmath>

namespace pm
{

namespace
{
    constexpr float pi = 3.14159265358979f;
    constexpr float restAngle = -pi / 6.0f;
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
    return (1.0f - pullT / (float) rollAfter) * 5.0f * std::sin (60.0f * pullT);
}

float PullAnimation::flash() const noexcept
{
    if (! isRunning() || pullT < (float) rollAfter)
        return 0.0f;
    return 0.85f * std::max (0.0f, 1.0f - (pullT - (float) rollAfter) / 0.55f);
}

float PullAnimation::leverAngle() const noexcept
{
    const float u = pullT / 0.6f;
    if (! isRunning() || u < 0.0f)
        return restAngle;
    const float left = 1.0f - std::min (u, 1.0f);
    return restAngle + 2.0f * pi * (1.0f - left * left * left);
}

} // namespace pm
