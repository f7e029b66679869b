/*
 * Finds out why a preset could not be parsed by rereading its raw bytes and testing one cause
 * after another. The first match is returned, so the order of the tests decides the message. The
 * last answer is what remains when nothing else fits, so a caller must already know that the file
 * does not parse, as setUpChain() does.
 */
#include "PresetProblem.h"

#include "engine/StateText.h"

namespace pmrender
{

namespace
{
    bool startsWith (const juce::MemoryBlock& bytes, std::initializer_list<juce::uint8> prefix)
    {
        // Without this std::equal would read past the end of a file shorter than the prefix.
        if (bytes.getSize() < prefix.size())
            return false;
        return std::equal (prefix.begin(), prefix.end(), static_cast<const juce::uint8*> (bytes.getData()));
    }

    /** An element or attribute name with a byte outside ASCII: '<' or a space, then such a
        name before '=' or '>'. Presets' names are ASCII, and JUCE's parser reads others by the
        C library's locale. */
    bool hasNonAsciiName (const char* text, size_t size)
    {
        for (size_t i = 0; i + 1 < size; ++i)
            if (text[i] == '<' && (juce::uint8) text[i + 1] >= 0x80)
                return true;
        return false;
    }
}

juce::String presetProblem (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return in.getStatus().getErrorMessage();
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes);
    if (in.getStatus().failed())
        return "reading it failed: " + in.getStatus().getErrorMessage();

    const auto* text = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();
    if (size == 0)
        return "the file is empty";
    // This has to precede the zero-byte test: ASCII letters in UTF-16 carry a zero byte each, and
    // such a file would be reported as not being text.
    if (startsWith (bytes, { 0xff, 0xfe }) || startsWith (bytes, { 0xfe, 0xff }) || (size >= 2 && (text[0] == 0 || text[1] == 0)))
        return "it is UTF-16 (or UTF-32) text, and presets are UTF-8; save it as UTF-8";
    if (std::find (text, text + size, '\0') != text + size)
        return "it holds a zero byte, so it is not text";
    if (! pm::isStrictUtf8 (text, size))
        return "it is not UTF-8 text (perhaps Latin-1 or another encoding); save it as UTF-8";
    if (hasNonAsciiName (text, size))
        return "an element name holds letters outside ASCII, which no Pelmora preset has";
    return "it is not well-formed XML";
}

} // namespace pmrender
