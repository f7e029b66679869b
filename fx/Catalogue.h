#pragma once

#include "fx/Fx.h"
#include "fx/NamedSetting.h"

#include <algorithm>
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

/** True for the types that select an effect object. */
constexpr bool isEffectType (int type) noexcept { return type >= 1 && type <= numFxTypes; }

/** Rarity tiers, commonest first. */
enum Tier : int { tierN, tierR, tierSR, tierSSR };
constexpr int numTiers = tierSSR + 1;

/** A stored or shown tier held to the tiers there are. */
constexpr int clampedTier (int tier) noexcept { return std::clamp (tier, (int) tierN, (int) tierSSR); }

/** The tier's label: "N", "R", "SR" or "SSR" (clamped to the tiers). */
const char* tierLabel (int tier) noexcept;

/** One catalogue entry: display name and rarity tier. */
struct FxInfo
{
    const char* name;
    int rarity;
};

/** The catalogue entry of a type; the type is clamped to 0..numFxTypes first, so this never fails. */
const FxInfo& info (int type) noexcept;

/** What a seed does to an effect object: effects that draw random numbers (hiss, crackle, slice
    choices) draw the same ones for the same seed; the others ignore it. */
using NoiseSeed = std::optional<std::int64_t>;

/** Creates the object that serves a type; nothing for types outside 1..numFxTypes. Without a
    seed, effects that draw random numbers seed themselves randomly. */
std::unique_ptr<Fx> createEffect (int type, NoiseSeed seed = std::nullopt);

/** What an effect type makes of its settings p0..p2; nothing for an empty slot or unknown type.
    Settings are taken as they are, so a non-finite one shows as such. */
NamedSettings describeSettings (int type, const float* p);

} // namespace pm
