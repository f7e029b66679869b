#pragma once

namespace pm
{

/**
    The handle's pull animation: the capsule shakes while the lever turns, the pull happens on the
    first tick 0.45 s after the press, the capsule flashes, and the animation ends on the first
    tick at or after 1.0 s. Time is given in milliseconds by the owner's clock; the displayed
    state only moves on ticks.
*/
class PullAnimation
{
public:
    static constexpr double rollAfter = 0.45;
    static constexpr double endAfter = 1.0;

    /** Starts (or restarts) the animation at nowMs. */
    void start (double nowMs) noexcept;

    /** Advances to nowMs; returns true exactly once per animation, on the tick that must perform
        the pull. A late tick past the end still returns true before the animation stops. */
    bool tick (double nowMs) noexcept;

    bool isRunning() const noexcept { return pullStartMs >= 0.0; }
    bool hasRolled() const noexcept { return rolled; }

    /** Seconds since the start, as of the last tick. */
    float elapsed() const noexcept { return pullT; }

    /** Sideways displacement of the capsule in pixels: a 5-pixel shake fading out before the pull. */
    float capsuleShake() const noexcept;

    /** Opacity of the white flash over the capsule after the pull, 0.85 fading to 0. */
    float flash() const noexcept;

    /** Lever angle in radians, clockwise on screen: 30° up to the right at rest, one full turn
        that slows to a stop within 0.6 s during the animation. */
    float leverAngle() const noexcept;

private:
    double pullStartMs = -1.0;
    bool rolled = false;
    float pullT = 0.0f;
};

} // namespace pm
