/*
 * Applies the header's one-argument exponential template across a run of floats.
 */
#include "dsp/ExpBelowZero.h"

namespace pm
{

void expBelowZero (const float* in, float* out, int n) noexcept
{
    lanes::run (in, out, n, [] (auto e) { return expBelowZero (e); });
}

} // namespace pm
