#pragma once

#include "engine/Fx.h"

#include <array>

namespace pm
{

/** One effect type: its catalogue entry and how to make the object that serves it. */
struct EffectType
{
    FxType type;
    FxInfo info;
    std::unique_ptr<Fx> (*make) (NoiseSeed seed);
};

/** Every effect type, in type order from 1; the catalogue and the factory both read it. */
const std::array<EffectType, numFxTypes>& effectTypes() noexcept;

} // namespace pm
