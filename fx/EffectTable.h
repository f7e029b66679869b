#pragma once

#include "fx/Catalogue.h"
#include "fx/NamedSetting.h"

#include <array>

namespace pm
{

/** One effect type: its catalogue entry, how to make the object that serves it and how its
    settings read. */
struct EffectType
{
    FxType type;
    FxInfo info;
    std::unique_ptr<Fx> (*make) (NoiseSeed seed);
    NamedSettings (*describe) (const float* p);
};

/** Every effect type, in type order from 1; the catalogue and the factory both read it. */
const std::array<EffectType, numFxTypes>& effectTypes() noexcept;

} // namespace pm
