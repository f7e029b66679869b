/*
 * Sizes and zeroes page-spaced lines in owned or shared memory.
 */
#include "dsp/LineMemory.h"

#include <algorithm>

namespace pm
{

void LineMemory::prepare (std::size_t count, std::size_t lineLength)
{
    lines = count;
    length = lineLength;
    // Must precede size(), which multiplies by it; a length of 1025 gives 2048.
    stride = strideOf (lineLength);
    if (shared == nullptr)
    {
        own.assign (size(), 0.0f);
        return;
    }
    own = std::vector<float>();   // not `= {}`, which would keep the capacity
    clear();
}

void LineMemory::clear() noexcept
{
    float* const first = data();
    std::fill (first, first + size(), 0.0f);
}

} // namespace pm
