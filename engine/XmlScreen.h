#pragma once

#include <string>
#include <string_view>

namespace pm
{

/** What screening found in a document's text. */
enum class Screening
{
    fit,         // JUCE's parser may take the screened text
    malformed,   // not XML that JUCE's parser would read as such
    foreign      // XML, but nothing a Pelmora document can be: too deep, or with a DTD
};

struct ScreenedXml
{
    Screening verdict = Screening::malformed;
    std::string text;            // for `fit`: the text to parse
    std::string_view rootName;   // for `fit`: the root element's name, a view into the input
};

/**
    Reads UTF-8 XML text once, in time linear in its length, before JUCE's parser sees it, and
    follows that parser's own reading of the markup so that both see the same elements.

    JUCE's parser recurses once per nesting level, so a few thousand levels overflow the stack:
    text nested deeper than `maxDepth` elements is foreign. It loops forever on a processing
    instruction followed by text inside an element, so those inside the root are left out of the
    screened text (a state document carries none). A DTD can make it parse entity texts as
    elements, recursively, so a document with one is foreign. Constructs the parser reads in ways
    of its own (undeclared entities, numeric references to no character, unquoted attributes,
    names outside ASCII, whose reading follows the C library's locale) are malformed. Anything
    after the root element, which the parser ignores, is left out.
*/
ScreenedXml screenXml (std::string_view text, int maxDepth);

} // namespace pm
