#pragma once

namespace pm::wide
{

/** Whether the runs go eight lanes at a time (fx/WideRuns.h): on machines with AVX2, in builds
    that have the eight-lane loops, unless they were turned off. */
bool available() noexcept;

/** Turns the eight-lane loops off, or on again where the machine has them, so that the four-lane
    ones can be tested on any machine against the same expectations: the output must not change. */
void forceNarrowLanes (bool narrow) noexcept;

} // namespace pm::wide
