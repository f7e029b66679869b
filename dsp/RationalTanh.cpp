/*
 * Runs the inline tanh over a buffer through a width-generic lambda.
 */
#include "dsp/RationalTanh.h"

namespace pm
{

void rationalTanh (const float* in, float* out, int n) noexcept
{
    lanes::run (in, out, n, [] (auto x) { return rationalTanhOf (x); });
}

} // namespace pm
