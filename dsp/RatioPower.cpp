/*
 * Applies the header's inline power across a buffer, one exponent throughout.
 */
#include "dsp/RatioPower.h"

namespace pm
{

void ratioPower (const float* x, float e, float* out, int n) noexcept
{
    lanes::run (x, out, n, [e] (auto v) { return ratioPower (v, e); });
}

} // namespace pm
