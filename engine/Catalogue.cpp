#include "engine/Fx.h"

#include <algorithm>

namespace pm
{

const FxInfo& info (int type) noexcept
{
    static constexpr FxInfo table[20] = {
        { "", 0 },
        { "EQ", 0 },
        { "Compressor", 0 },
        { "Tremolo", 1 },
        { "Delay", 1 },
        { "Room Reverb", 0 },
        { "Chorus", 0 },
        { "Phaser", 1 },
        { "Flanger", 2 },
        { "Tape Delay", 2 },
        { "Plate Reverb", 1 },
        { "Distortion", 2 },
        { "Bitcrusher", 2 },
        { "Ring Modulator", 3 },
        { "Hall Reverb", 2 },
        { "Reverse Delay", 3 },
        { "Pitch Shifter", 3 },
        { "Glitch", 3 },
        { "Lo-Fi", 2 },
        { "8-Bit", 3 },
    };

    return table[std::clamp (type, 0, numFxTypes)];
}

const char* tierLabel (int tier) noexcept
{
    static constexpr const char* labels[4] = { "N", "R", "SR", "SSR" };
    return labels[std::clamp (tier, 0, 3)];
}

} // namespace pm
