/*
 * Zeroes a line's samples in place and restarts its writes at index 0.
 */
#include "fx/DelayLine.h"

#include <algorithm>

namespace pm
{

void DelayLine::clear() noexcept
{
    std::fill (samples.begin(), samples.end(), 0.0f);
    writeIndex = 0;
}

} // namespace pm
