#pragma once

namespace pm
{

/** The clock of a sample-and-hold whose holds last a whole number of samples: a new value on the
    first sample after a reset and then on every `length`-th one, in step with time across runs.
    A change of length applies to the hold under way: one shortened below what it has lasted ends
    on the next sample. (HoldCountdown is the clock of holds with a fractional period.) */
class HoldCounter
{
public:
    explicit HoldCounter (int samples = 1) noexcept { setLength (samples); }

    /** Lengths of one or less all mean a new value on every sample. */
    void setLength (int samples) noexcept { length = samples > 1 ? samples : 1; }
    int getLength() const noexcept { return length; }
    void reset() noexcept { counter = 0; }

    /** Whether every sample of the next run takes a new value. */
    bool renewsEverySample() const noexcept { return counter == 0 && length == 1; }

    /** The samples of a run that take a new value: `count` of them, from `first` on every
        `length`-th one. */
    struct Renewals
    {
        int first, count;
    };

    /** Advances `numSamples` samples. */
    Renewals advance (int numSamples) noexcept;

private:
    int length = 1;
    int counter = 0;   // samples since the hold under way began; 0 where the next sample takes a new value
};

} // namespace pm
