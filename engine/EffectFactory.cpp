/*
 * Maps an effect number to a new object that the caller then owns. Delay, chorus and reverb
 * classes serve seven of the nineteen numbers between them, told apart only by their constructor
 * argument. The case numbers must keep step with FxType, since state documents store them.
 */
#include "engine/Slot.h"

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
#include "fx/TremoloFx.h"

namespace pm
{

std::unique_ptr<Fx> createEffect (int effectType)
{
    switch (effectType)
    {
        case 1:  return std::make_unique<EqFx>();
        case 2:  return std::make_unique<CompFx>();
        case 3:  return std::make_unique<TremoloFx>();
        case 4:  return std::make_unique<DelayFx> (false);
        // The argument selects the variant: 0 here for the room, 1 in case 10 for the plate, 2 in
        // case 14 for the hall.
        case 5:  return std::make_unique<ReverbFx> (0);
        case 6:  return std::make_unique<ChorusFx> (false);
        case 7:  return std::make_unique<PhaserFx>();
        case 8:  return std::make_unique<ChorusFx> (true);
        case 9:  return std::make_unique<DelayFx> (true);
        case 10: return std::make_unique<ReverbFx> (1);
        case 11: return std::make_unique<DistFx>();
        case 12: return std::make_unique<CrushFx>();
        case 13: return std::make_unique<RingModFx>();
        case 14: return std::make_unique<ReverbFx> (2);
        case 15: return std::make_unique<ReverseFx>();
        case 16: return std::make_unique<PitchFx>();
        case 17: return std::make_unique<GlitchFx>();
        case 18: return std::make_unique<LoFiFx>();
        case 19: return std::make_unique<EightBitFx>();
        // Type 0, the empty slot, lands here too, so a null result is an ordinary outcome.
        default: return nullptr;
    }
}

} // namespace pm
