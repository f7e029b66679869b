#pragma once

#include <cstddef>

namespace pm
{

/**
    The interface every effect class implements. A slot calls it only from one thread at a time:
    prepare() (may allocate) is always followed by reset(); on the audio thread reset() and
    setParams() precede the first process() after a switch to the effect's type, setTempo()
    precedes every process(). Settings may be any float (a loaded document is not clamped), so
    every class maps them with its own limits. process() is in place and fully wet.

    Shared memory. A slot runs at most two of its effects at once (the active one and the one it
    fades out of), so the long lines of its effects (delay lines, recorded segments) may live in
    memory the slot owns and lends to whichever of them run. sharedFloats() says how many floats
    of it the effect's lines take when prepared with these arguments; the default, 0, keeps the
    effect in memory of its own.

    shareMemory (m) hands the effect that many floats at m (nullptr: none, memory of its own
    again). The slot calls it before prepare(), for the arguments it prepares with, and on the
    audio thread right before a reset(), to move the lines elsewhere in its memory (of the size
    of the last prepare()). prepare() then allocates nothing of its own for the lines, and every
    reset() finds them in the memory handed over last, so shareMemory() only stores the pointer.
    Another effect may have written anything there while this one was not called: reset() clears
    every float of it that the effect reads, and the effect touches no float beyond it.
*/
class Fx
{
public:
    virtual ~Fx() = default;
    virtual void prepare (double sampleRate, int maxBlockSize, int numChannels) = 0;
    virtual void reset() = 0;
    virtual void setParams (const float* p) = 0;
    virtual void setTempo (double /*bpm*/) {}
    virtual void process (float* const* channels, int numChannels, int numSamples) = 0;

    virtual std::size_t sharedFloats (double /*sampleRate*/, int /*maxBlockSize*/, int /*numChannels*/) const noexcept { return 0; }
    virtual void shareMemory (float* /*memory*/) noexcept {}
};

} // namespace pm
