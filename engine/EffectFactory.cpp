#include "engine/Slot.h"

#include "fx/CompFx.h"
#include "fx/CrushFx.h"
#include "fx/DelayFx.h"
#include "fx/DistFx.h"
#include "fx/EightBitFx.h"
#include "fx/EqFx.h"
#include "fx/LoFiFx.h"
#include "fx/PhaserFx.h"
#include "fx/ReverbFx.h"
#include "fx/ReverseFx.h"
#include "fx/RingModFx.h"
#include "fx/TremoloFx.h"

namespace pm
{

namespace
{
    /** Stands in for the effect classes that are not written yet: leaves the audio untouched. */
    class PassThroughFx final : public Fx
    {
    public:
        void prepare (double, int, int) override {}
        void reset() override {}
        void setParams (const float*) override {}
        void process (float* const*, int, int) override {}
    };
}

std::unique_ptr<Fx> createEffect (int effectType)
{
    switch (effectType)
    {
        case 1:  return std::make_unique<EqFx>();
        case 2:  return std::make_unique<CompFx>();
        case 3:  return std::make_unique<TremoloFx>();
        case 4:  return std::make_unique<DelayFx> (false);
        case 5:  return std::make_unique<ReverbFx> (0);
        case 7:  return std::make_unique<PhaserFx>();
        case 9:  return std::make_unique<DelayFx> (true);
        case 10: return std::make_unique<ReverbFx> (1);
        case 11: return std::make_unique<DistFx>();
        case 12: return std::make_unique<CrushFx>();
        case 13: return std::make_unique<RingModFx>();
        case 14: return std::make_unique<ReverbFx> (2);
        case 15: return std::make_unique<ReverseFx>();
        case 18: return std::make_unique<LoFiFx>();
        case 19: return std::make_unique<EightBitFx>();
        default: return std::make_unique<PassThroughFx>();
    }
}

} // namespace pm
