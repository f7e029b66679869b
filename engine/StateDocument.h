#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace pm
{

/** The root element of a state document, exactly as written: the parameter tree's type. */
inline constexpr const char* stateRootTag = "Pelmora";

/** The first four bytes of a host state block, "VC2!" read little-endian: JUCE's envelope for
    XML state, followed by the text's length and the text. */
inline constexpr juce::uint32 stateEnvelopeMagic = 0x21324356;

/** The deepest element nesting a document may have before it reaches JUCE's parser, which
    recurses once per level. A state document is three deep (root, SLOTS, SLOT). */
inline constexpr int maxDocumentDepth = 16;

/** True when the element is the root of a state document: its name is exactly "Pelmora". */
bool isStateDocument (const juce::XmlElement& xml) noexcept;

/** What reading a state document gave. */
struct DocumentRead
{
    enum class Outcome
    {
        document,     // `xml` holds a state document
        notXml,       // missing, unreadable, not strict UTF-8 or not XML
        notPelmora    // XML, but not a Pelmora document: another root, too deep, or with a DTD
    };

    Outcome outcome = Outcome::notXml;
    std::unique_ptr<juce::XmlElement> xml;
};

/** Reads a state document from UTF-8 bytes (a byte order mark is allowed; the text ends at the
    first zero byte). The text is screened before JUCE's parser sees it, which assumes valid
    UTF-8, recurses per nesting level and hangs on some processing instructions. */
DocumentRead readStateDocument (const void* data, size_t size);

} // namespace pm
