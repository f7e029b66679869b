/*
 * Maps the sine template over a run, at whatever width lanes::run passes.
 */
#include "dsp/SineOfTurns.h"

namespace pm
{

void sineOfTurns (const float* in, float* out, int n) noexcept
{
    lanes::run (in, out, n, [] (auto t) { return sineOfTurns (t); });
}

} // namespace pm
