#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace pmrender
{

/** How many frames an audio file really holds, whatever its header says: for WAV, RF64 and AIFF
    the bytes from the start of the sample data to the end of the file, for FLAC the frames its
    stream decodes to. Never more than the reader's declared length. A header may claim any
    length, and rendering what it claims could fill a disk with silence. */
juce::int64 framesHeld (const juce::File& file, const juce::AudioFormatReader& reader);

} // namespace pmrender
