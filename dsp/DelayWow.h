#pragma once

namespace pm
{

/**
    The slow sine that moves a delay's time, as a tape's speed wanders: the delay at each sample
    is a base plus the sine of the wow's phase times its depth, limited to what the lines can
    read (DelayLine::readableDelay). The phase starts at 0 on reset() and steps by a fixed increment per sample, wrapping at
    2π.

    The sines go in stretches of `stretch` samples counted from the reset, so that how a sine is
    found never depends on where a block begins: where a stretch's phases are its first one plus
    i strides (exactly, within one binade of the phase), they are found so, and where the stride
    is short enough, the sines come from the first phase's sine and cosine by series of the
    offset. Every delay is the same bits whatever the blocks.
*/
class DelayWow
{
public:
    static constexpr int stretch = 256;

    /** How the wow moves the delay: its phase's step per sample, its depth in samples, and the
        delay it moves about and the longest the lines can read, both in samples. */
    struct Scale
    {
        double increment, depth;
        float base, longest;
    };

    void reset() noexcept;

    /** The delay at each of the next n samples; the phase moves on by n steps. */
    void delays (float* delay, int n, const Scale& scale) noexcept;

    /** How far from the base the wow takes a delay at most: its depth, with room for the rounding
        of the sine, of its product with the depth and of the sum with the base. */
    static double reach (double base, double depth) noexcept { return depth + (base + depth) * 0x1p-20 + 1.0; }

private:
    void advance (double increment) noexcept;
    /** How the stretch that begins at the phase finds its phases and sines. */
    void startStretch (double increment) noexcept;

    double phase = 0.0;
    int position = 0;   // within the stretch
    bool steady = false, bySeries = false;
    double first = 0.0, stride = 0.0, firstSine = 0.0, firstCosine = 1.0;
    double offsetStride = 0.0;
    double offsetSines[stretch], offsetCosinesLessOne[stretch];
};

} // namespace pm
