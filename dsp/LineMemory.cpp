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
    own = {};
    clear();
}

void LineMemory::clear() noexcept
{
    float* const first = data();
    std::fill (first, first + floats, 0.0f);
}

} // namespace pm
