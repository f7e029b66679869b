#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace pm
{

/** The effect types, numbered as state documents and hosts store them; `none` is an empty slot. */
enum class FxType : int
{
    none,
    eq, compressor, tremolo, delay, roomReverb, chorus, phaser, flanger, tapeDelay, plateReverb,
    distortion, bitcrusher, ringModulator, hallReverb, reverseDelay, pitchShifter, glitch, loFi, eightBit
};

/** Effect types 1..numFxTypes are the catalogue's effects; 0 is an empty slot. */
constexpr int numFxTypes = (int) FxType::eightBit;

/** Rarity tiers, commonest first. */
enum Tier : int { tierN, tierR, tierSR, tierSSR };
constexpr int numTiers = tierSSR + 1;

/** One catalogue entry: display name and rarity tier. */
struct FxInfo
{
    const char* name;
    int rarity;
};

/** The catalogue entry of a type; the type is clamped to 0..numFxTypes first, so this never fails. */
const FxInfo& info (int type) noexcept;

/** The tier's label: "N", "R", "SR" or "SSR" (clamped to the tiers). */
const char* tierLabel (int tier) noexcept;

/** True for the types that select an effect object. */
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

/** What a seed does to an effect object: effects that draw random numbers (hiss, crackle, slice
    choices) draw the same ones for the same seed; the others ignore it. */
using NoiseSeed = std::optional<std::int64_t>;

/** Creates the object that serves a type; nothing for types outside 1..numFxTypes. Without a
    seed, effects that draw random numbers seed themselves randomly. */
std::unique_ptr<Fx> createEffect (int type, NoiseSeed seed = std::nullopt);

} // namespace pm
