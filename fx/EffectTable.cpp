/*
 * Looks up what belongs to an effect type number: its name and tier, its factory and the text of
 * its settings. One constexpr table holds a row per type, and the templates make and describe
 * supply its function pointers, with a variant's arguments fixed at compile time. The lookups
 * below index that table by type less one, which holds because the row order is checked during
 * compilation.
 */
#include "fx/EffectTable.h"

#include "fx/ChorusFx.h"
#include "fx/CompFx.h"
#include "fx/CrushFx.h"
#include "fx/DelayFx.h"
#include "fx/DistFx.h"
#include "fx/EightBitFx.h"
#include "fx/EqFx.h"
#include "fx/GlitchFx.h"
#include "fx/LoFiFx.h"
#include "fx/PhaserFx.h"
#include "fx/PitchFx.h"
#include "fx/ReverbFx.h"
#include "fx/ReverseFx.h"
#include "fx/RingModFx.h"
#include "fx/TapeDelayFx.h"
#include "fx/TremoloFx.h"

#include <algorithm>
#include <type_traits>

namespace pm
{

namespace
{
    /** Builds class T in the variant `args`; a class that takes a seed after them gets it. */
    template <typename T, auto... args>
    std::unique_ptr<Fx> make (NoiseSeed seed)
    {
        // Decided at compile time, so a class without such a constructor, like EightBitFx, still
        // builds and the seed is ignored. GlitchFx has one; without a seed it falls through to its
        // default constructor, which seeds itself randomly.
        if constexpr (std::is_constructible_v<T, decltype (args)..., juce::int64>)
            if (seed)
                return std::make_unique<T> (args..., (juce::int64) *seed);
        return std::make_unique<T> (args...);
    }

    /** Class T's description of its settings in the variant `args`. */
    template <typename T, auto... args>
    NamedSettings describe (const float* p) { return T::describe (p, args...); }

    // One class can serve several rows: ReverbFx makes the room, plate and hall as variants 0, 1
    // and 2. A new effect's row goes where its FxType value puts it.
    constexpr std::array<EffectType, numFxTypes> table { {
        { FxType::eq,            { "EQ", tierN },               make<EqFx>,             describe<EqFx> },
        { FxType::compressor,    { "Compressor", tierN },       make<CompFx>,           describe<CompFx> },
        { FxType::tremolo,       { "Tremolo", tierR },          make<TremoloFx>,        describe<TremoloFx> },
        { FxType::delay,         { "Delay", tierR },            make<DelayFx>,          describe<DelayFx> },
        { FxType::roomReverb,    { "Room Reverb", tierN },      make<ReverbFx, 0>,      describe<ReverbFx, 0> },
        { FxType::chorus,        { "Chorus", tierN },           make<ChorusFx, false>,  describe<ChorusFx, false> },
        { FxType::phaser,        { "Phaser", tierR },           make<PhaserFx>,         describe<PhaserFx> },
        { FxType::flanger,       { "Flanger", tierSR },         make<ChorusFx, true>,   describe<ChorusFx, true> },
        { FxType::tapeDelay,     { "Tape Delay", tierSR },      make<TapeDelayFx>,      describe<TapeDelayFx> },
        { FxType::plateReverb,   { "Plate Reverb", tierR },     make<ReverbFx, 1>,      describe<ReverbFx, 1> },
        { FxType::distortion,    { "Distortion", tierSR },      make<DistFx>,           describe<DistFx> },
        { FxType::bitcrusher,    { "Bitcrusher", tierSR },      make<CrushFx>,          describe<CrushFx> },
        { FxType::ringModulator, { "Ring Modulator", tierSSR }, make<RingModFx>,        describe<RingModFx> },
        { FxType::hallReverb,    { "Hall Reverb", tierSR },     make<ReverbFx, 2>,      describe<ReverbFx, 2> },
        { FxType::reverseDelay,  { "Reverse Delay", tierSSR },  make<ReverseFx>,        describe<ReverseFx> },
        { FxType::pitchShifter,  { "Pitch Shifter", tierSSR },  make<PitchFx>,          describe<PitchFx> },
        { FxType::glitch,        { "Glitch", tierSSR },         make<GlitchFx>,         describe<GlitchFx> },
        { FxType::loFi,          { "Lo-Fi", tierSR },           make<LoFiFx>,           describe<LoFiFx> },
        { FxType::eightBit,      { "8-Bit", tierSSR },          make<EightBitFx>,       describe<EightBitFx> },
    } };

    // A misplaced row would give a type another effect's name and factory. A missing one is
    // zero-filled, so its type of 0 fails here too.
    static_assert ([] {
        for (size_t i = 0; i < table.size(); ++i)
            if ((size_t) table[i].type != i + 1)
                return false;
        return true;
    }(), "the rows run in type order from 1");

    constexpr FxInfo emptySlot { "", tierN };
}

const std::array<EffectType, numFxTypes>& effectTypes() noexcept { return table; }

const char* tierLabel (int tier) noexcept
{
    static constexpr const char* labels[numTiers] = { "N", "R", "SR", "SSR" };
    return labels[clampedTier (tier)];
}

const FxInfo& info (int type) noexcept
{
    // Clamped rather than refused: −3 gives the empty slot and 25 the last row, the 8-Bit.
    const int t = std::clamp (type, 0, numFxTypes);
    // Both branches are objects of static storage, so the returned reference stays valid.
    return t == 0 ? emptySlot : table[(size_t) t - 1].info;
}

NamedSettings describeSettings (int type, const float* p)
{
    // Checked before the lookup, as type 0 would index far past the table's end.
    if (! isEffectType (type))
        return {};
    return table[(size_t) type - 1].describe (p);
}

// The caller owns the result, which may be null, and still has to prepare it.
std::unique_ptr<Fx> createEffect (int type, NoiseSeed seed)
{
    if (! isEffectType (type))
        return nullptr;
    return table[(size_t) type - 1].make (seed);
}

} // namespace pm
