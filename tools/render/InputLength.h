#pragma once

#include "InputHeader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

namespace pmrender
{

/** How many frames an audio file really holds, whatever its header says: for uncompressed WAV,
    RF64 and AIFF the bytes from the start of the sample data to the end of the file, for FLAC
    the frames its stream decodes to. Never more than the reader's declared length. A header may
    claim any length, and rendering what it claims could fill a disk with silence. Nothing when
    the file cannot be read to count them; error then says why. */
std::optional<juce::int64> framesHeld (const juce::File& file, juce::int64 fileLength, const InputHeader& header,
                                       const juce::AudioFormatReader& reader, juce::String& error);

} // namespace pmrender
