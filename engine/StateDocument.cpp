/*
 * Turns raw state bytes into a parsed element, and the order of its steps matters. The strict
 * UTF-8 check and the screening each rely on the step before, and JUCE's parser runs last. An
 * early return leaves the outcome at notXml, except where screening found XML of another kind.
 */
#include "engine/StateDocument.h"

#include "engine/StateText.h"
#include "engine/XmlScreen.h"

#include <algorithm>
#include <limits>

namespace pm
{

bool isStateDocument (const juce::XmlElement& xml) noexcept
{
    return xml.getTagName() == stateRootTag;
}

DocumentRead readStateDocument (const void* data, size_t size)
{
    using Outcome = DocumentRead::Outcome;
    DocumentRead result;

    auto* text = static_cast<const char*> (data);
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (text))
    {
        text += 3;
        size -= 3;
    }

    // Text ends at the first zero byte, as a C string would; JUCE's strings hold no more than
    // an int can count.
    const auto end = std::find (text, text + std::min (size, (size_t) std::numeric_limits<int>::max() - 1), '\0');
    const auto bytes = (size_t) (end - text);
    if (bytes == 0 || ! isStrictUtf8 (text, bytes))
        return result;

    const auto screened = screenXml ({ text, bytes }, maxDocumentDepth);
    if (screened.verdict == Screening::malformed)
        return result;
    if (screened.verdict == Screening::foreign || screened.rootName != stateRootTag)
    {
        result.outcome = Outcome::notPelmora;
        return result;
    }

    // The parser gets the screened copy, not the input bytes. If it still returns null, the
    // outcome stays notXml.
    result.xml = juce::parseXML (juce::String::fromUTF8 (screened.text.data(), (int) screened.text.size()));
    if (result.xml != nullptr)
        result.outcome = Outcome::document;
    return result;
}

} // namespace pm
