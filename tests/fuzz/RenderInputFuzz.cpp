// The render tool's input handling: its command line (one argument per line, up to a 0xff
// byte) and the audio file it opens (the bytes after it), which may hold anything.
#include "tools/render/AudioFiles.h"
#include "tools/render/RenderOptions.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto split = std::find (data, data + size, (uint8_t) 0xff);
    // Arguments arrive as raw bytes, as from the operating system.
    std::vector<std::string> raw (1);
    for (auto* p = data; p != split; ++p)
    {
        if (*p == '\n') raw.emplace_back();
        else if (*p != 0) raw.back() += (char) *p;
    }
    std::vector<const char*> argv;
    for (const auto& a : raw)
        argv.push_back (a.c_str());

    juce::String error;
    if (const auto args = pmrender::decodeArguments ((int) argv.size(), argv.data(), error))
        (void) pmrender::parseOptions (*args, error);

    if (split == data + size)
        return 0;

    static const juce::TemporaryFile file (".wav");
    file.getFile().replaceWithData (split + 1, (size_t) (data + size - split - 1));
    static pmrender::AudioFiles files;
    if (auto input = files.openInput (file.getFile(), "input", error))
    {
        const int channels = (int) juce::jlimit (1u, 8u, input->reader->numChannels);
        juce::AudioBuffer<float> buffer (channels, 4096);
        input->reader->read (&buffer, 0, (int) juce::jlimit<juce::int64> (0, 4096, input->frames), 0, true, channels > 1);
    }
    return 0;
}
