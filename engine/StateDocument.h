#pragma once

#include <juce_core/juce_core.h>

namespace pm
{

/** The root element of a state document, exactly as written: the parameter tree's type. */
inline constexpr const char* stateRootTag = "Pelmora";

/** The first four bytes of a host state block, "VC2!" read little-endian: JUCE's envelope for
    XML state, followed by the text's length and the text. */
inline constexpr juce::uint32 stateEnvelopeMagic = 0x21324356;

} // namespace pm
