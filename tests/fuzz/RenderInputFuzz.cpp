// The render tool's input handling: its command line (one argument per line, up to a 0xff
// byte) and the audio file it opens (the bytes after it), which may hold anything.
#include "render/AudioFiles.h"
#include "render/RenderOptions.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto split = std::find (data, data + size, (uint8_t) 0xff);
    const auto args = juce::StringArray::fromLines (juce::String::fromUTF8 ((const char*) data, (int) (split - data)));
    juce::String error;
    (void) pmrender::parseOptions (args, error);

    if (split == data + size)
        return 0;

    static const juce::TemporaryFile file (".wav");
    file.getFile().replaceWithData (split + 1, (size_t) (data + size - split - 1));
    static pmrender::AudioFiles files;
    if (auto reader = files.openReader (file.getFile(), error))
    {
        const int channels = (int) juce::jlimit (1u, 8u, reader->numChannels);
        juce::AudioBuffer<float> buffer (channels, 4096);
        reader->read (&buffer, 0, (int) juce::jlimit<juce::int64> (0, 4096, reader->lengthInSamples), 0, true, channels > 1);
    }
    return 0;
}
