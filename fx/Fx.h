#pragma once

namespace pm
{

/**
    The interface every effect class implements. A slot calls it only from one thread at a time:
    prepare() (may allocate) is always followed by reset(); on the audio thread reset() and
    setParams() precede the first process() after a switch to the effect's type, setTempo()
    precedes every process(). Settings may be any float (a loaded document is not clamped), so
    every class maps them with its own limits. process() is in place and fully wet.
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
};

} // namespace pm
