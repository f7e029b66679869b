#pragma once

namespace pm
{

/** The effects' tanh. out[i] = tanh (in[i]) for a run of floats (in and out may be the same):
    x · p (x²) / q (x²) with p and q of degree 4 in x², fitted on [−9.1, 9.1] for the least
    relative error (2.3e-8) and clamped beyond, where tanh is within 2.5e-8 of ±1. In float
    arithmetic that is within 7 ulp of tanh for every float, a little looser than glibc's vector
    tanh (4 ulp) but about three times cheaper, and the same bits on every platform: plain
    products, sums and one division, four lanes at a time where SSE2 is there. NaN stays NaN. */
void rationalTanh (const float* in, float* out, int n) noexcept;

} // namespace pm
