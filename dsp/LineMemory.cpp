#include "dsp/LineMemory.h"

#include <algorithm>

namespace pm
{

void LineMemory::prepare (std::size_t count)
{
    floats = count;
    if (shared == nullptr)
    {
        own.assign (count, 0.0f);
        return;
    }
    own = std::vector<float>();   // not `= {}`, which would keep the capacity
    clear();
}

void LineMemory::clear() noexcept
{
    float* const first = data();
    std::fill (first, first + floats, 0.0f);
}

} // namespace pm
