#pragma once

namespace pm
{

/** One catalogue entry: display name and rarity tier (0 "N", 1 "R", 2 "SR", 3 "SSR"). */
struct FxInfo
{
    const char* name;
    int rarity;
};

/** Effect types 1..19 are the catalogue's effects; 0 is an empty slot. */
constexpr int numFxTypes = 19;

/** The catalogue entry of a type; the type is clamped to 0..19 first, so this never fails. */
const FxInfo& info (int type) noexcept;

/** The tier's label: "N", "R", "SR" or "SSR" (clamped to 0..3). */
const char* tierLabel (int tier) noexcept;

/** True for the types that select an effect object (1..19). */
constexpr bool isEffectType (int type) noexcept { return type >= 1 && type <= numFxTypes; }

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
