/*
 * Walks the text with one cursor and no recursion, first over what precedes the root element, then
 * over the root until its end brings the depth back to zero. The readers for tags, attributes and
 * references start at the cursor, move it past what they accept and return false at the first
 * thing they reject, which makes the verdict malformed. Processing instructions inside the root
 * are cut out by copying only the stretches between them, so a fit verdict carries the remaining
 * text along with the root's name.
 */
#include "engine/XmlScreen.h"

#include <cctype>
#include <cstdint>

namespace pm
{

namespace
{
    constexpr auto npos = std::string_view::npos;

    /** The name characters of JUCE's parser within ASCII. */
    bool isNameChar (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';
    }

    /** JUCE's white space within ASCII. */
    bool isSpace (char c) noexcept
    {
        return c == ' ' || (c >= 9 && c <= 13);
    }

    // Zero is refused as well as the surrogates D800 to DFFF, since a zero character would end a
    // JUCE string early.
    bool isUnicodeScalar (std::uint64_t code) noexcept
    {
        return code >= 1 && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff);
    }

    // Gives -1 for anything but a hex digit, the end-of-text zero included, which is what stops
    // the digit loop in reference().
    int hexValue (char c) noexcept
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    class Screen
    {
    public:
        Screen (std::string_view textIn, int maxDepthIn) : text (textIn), maxDepth (maxDepthIn) {}

        // Can run once per object, because the cursor is not rewound and the screened text is
        // moved out. Unless the verdict is fit, the result's text and root name stay empty.
        ScreenedXml run()
        {
            ScreenedXml result;
            result.verdict = prolog();
            if (result.verdict != Screening::fit)
                return result;

            // The prolog leaves the cursor on the root's '<', so the name begins one character
            // later. It has to be noted before elements() moves the cursor on.
            const size_t rootStart = pos + 1;
            result.verdict = elements();
            if (result.verdict != Screening::fit)
                return result;

            // Needs no bounds check: the root's start tag has been accepted by now, so a space,
            // '/' or '>' is certain to end the name.
            size_t rootEnd = rootStart;
            while (isNameChar (text[rootEnd]))
                ++rootEnd;
            result.rootName = text.substr (rootStart, rootEnd - rootStart);

            // Copies what follows the last cut, or everything from the start of the input if
            // nothing was cut. The cursor is just past the root, so trailing text stays behind.
            screened.append (text.data() + copiedUpTo, pos - copiedUpTo);
            result.text = std::move (screened);
            return result;
        }

    private:
        std::string_view text;
        int maxDepth;
        size_t pos = 0;
        size_t copiedUpTo = 0;   // the input before this has been copied or left out
        std::string screened;

        // compare() accepts a position equal to the text's size but throws beyond it, so the
        // cursor may reach the end and must not be pushed past it.
        bool at (std::string_view s) const noexcept { return text.compare (pos, s.size(), s) == 0; }
        bool atEnd() const noexcept { return pos >= text.size(); }
        // Reads as zero past the end. Zero is no name character, quote or markup, so loops that
        // test next() stop there without a check of their own.
        char next (size_t ahead = 0) const noexcept { return pos + ahead < text.size() ? text[pos + ahead] : '\0'; }

        /** Moves past the next `end` after `skip` characters; false when there is none. */
        bool skipPast (size_t skip, std::string_view end) noexcept
        {
            // Skipping the opening mark keeps its characters from serving as the closing one:
            // "<?>" is not a complete instruction, nor is "<!-->" a complete comment.
            const auto found = text.find (end, pos + skip);
            if (found == npos)
                return false;
            pos = found + end.size();
            return true;
        }

        void skipSpace() noexcept
        {
            while (! atEnd() && isSpace (text[pos]))
                ++pos;
        }

        /** White space, comments and processing instructions (the declaration among them) up to
            the root element. */
        Screening prolog()
        {
            for (;;)
            {
                skipSpace();
                if (at ("<?"))
                {
                    if (! skipPast (2, "?>"))
                        return Screening::malformed;
                }
                else if (at ("<!--"))
                {
                    if (! skipPast (4, "-->"))
                        return Screening::malformed;
                }
                else if (at ("<!DOCTYPE"))
                {
                    return Screening::foreign;
                }
                else
                {
                    // Plain text before the root, an end tag or the end of the input all come out
                    // as malformed here.
                    return next() == '<' && isNameChar (next (1)) ? Screening::fit : Screening::malformed;
                }
            }
        }

        /** The root element and everything inside it, without recursion: `pos` is at its '<'. */
        Screening elements()
        {
            int depth = 0;
            for (;;)
            {
                if (atEnd())
                    return Screening::malformed;

                if (next() == '<' && isNameChar (next (1)))
                {
                    bool hasContent = false;
                    if (! startTag (hasContent))
                        return Screening::malformed;
                    // Only an element left open adds to the depth. With a limit of 16, the
                    // seventeenth open at once makes the text foreign.
                    if (hasContent && ++depth > maxDepth)
                        return Screening::foreign;
                    // A self-closing element at depth 0 can only be the root itself, as in
                    // "<Pelmora/>".
                    if (! hasContent && depth == 0)
                        return Screening::fit;
                }
                else if (at ("</"))
                {
                    // JUCE's parser takes everything up to the next '>' as the end tag.
                    if (! skipPast (2, ">"))
                        return Screening::malformed;
                    // The depth is at least 1 here, since the loop starts at the root's start tag
                    // and returns as soon as the root closes.
                    if (--depth == 0)
                        return Screening::fit;
                }
                else if (at ("<?"))
                {
                    const size_t start = pos;
                    if (! skipPast (2, "?>"))
                        return Screening::malformed;
                    // Copies up to the instruction and resumes after it: in "<A>x<?p?>y</A>" the
                    // first 4 characters are copied, copiedUpTo becomes 9, and the text ends up as
                    // "<A>xy</A>".
                    screened.append (text.data() + copiedUpTo, start - copiedUpTo);
                    copiedUpTo = pos;
                }
                else if (at ("<!--"))
                {
                    if (! skipPast (4, "-->"))
                        return Screening::malformed;
                }
                else if (at ("<![CDATA["))
                {
                    // Tags and '&' inside the section are passed over as plain characters, so they
                    // neither change the depth nor count as references.
                    if (! skipPast (9, "]]>"))
                        return Screening::malformed;
                }
                else if (next() == '<')
                {
                    // Must come after the branches for known markup, as it catches every '<' they
                    // did not claim, such as "<!ELEMENT" or "< a".
                    return Screening::malformed;
                }
                else if (next() == '&')
                {
                    if (! reference())
                        return Screening::malformed;
                }
                else
                {
                    ++pos;
                }
            }
        }

        /** A start tag from its '<'; tells whether the element has content or closed itself. */
        bool startTag (bool& hasContent)
        {
            ++pos;
            while (isNameChar (next()))
                ++pos;

            for (;;)
            {
                skipSpace();
                if (at ("/>"))
                {
                    pos += 2;
                    hasContent = false;
                    return true;
                }
                if (next() == '>')
                {
                    ++pos;
                    hasContent = true;
                    return true;
                }
                // A name character must begin each attribute. This also rejects a tag cut off by
                // the end of the text, where next() gives zero.
                if (! isNameChar (next()) || ! attribute())
                    return false;
            }
        }

        /** name = "value" or name = 'value', from the name's first character. */
        bool attribute()
        {
            while (isNameChar (next()))
                ++pos;
            skipSpace();
            if (next() != '=')
                return false;
            ++pos;
            skipSpace();

            const char quote = next();
            if (quote != '"' && quote != '\'')
                return false;

            // Only the opening kind of quote ends the value, so the other kind, '<' and '>' may
            // stand inside it.
            for (++pos;;)
            {
                const char c = next();
                if (atEnd())
                    return false;
                if (c == quote)
                {
                    ++pos;
                    return true;
                }
                if (c == '&')
                {
                    if (! reference())
                        return false;
                }
                else
                {
                    ++pos;
                }
            }
        }

        /** An entity or character reference from its '&': only the five predefined entities and
            references to Unicode characters, each of which JUCE's parser reads as that one
            character. */
        bool reference()
        {
            ++pos;
            for (std::string_view name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                // Letter case is ignored, so "&AMP;" passes. The semicolon is part of each name,
                // so "&ampx;" does not.
                bool matches = true;
                for (size_t k = 0; k < name.size() && matches; ++k)
                    matches = (char) std::tolower ((unsigned char) next (k)) == name[k];
                if (matches)
                {
                    pos += name.size();
                    return true;
                }
            }

            if (next() != '#')
                return false;
            ++pos;

            const bool hex = next() == 'x' || next() == 'X';
            if (hex)
                ++pos;

            // The digits JUCE's parser reads before it gives up on a reference.
            const size_t maxDigits = hex ? 8 : 12;
            // Cannot overflow: 8 hex digits reach 0xffffffff and 12 decimal ones 999999999999,
            // both far within 64 bits.
            std::uint64_t code = 0;
            size_t digits = 0;
            for (; digits < maxDigits; ++digits)
            {
                const int d = hex ? hexValue (next()) : (next() >= '0' && next() <= '9' ? next() - '0' : -1);
                if (d < 0)
                    break;
                // For "&#x41;" the code goes from 0 to 4 and then to 4 * 16 + 1 = 65, the letter
                // A.
                code = code * (hex ? 16 : 10) + (std::uint64_t) d;
                ++pos;
            }

            // Leading zeros use up the digit limit too: a ninth hex digit is left unread, stands
            // where the ';' should be and fails the reference.
            if (digits == 0 || next() != ';' || ! isUnicodeScalar (code))
                return false;
            ++pos;
            return true;
        }
    };
}

ScreenedXml screenXml (std::string_view text, int maxDepth)
{
    return Screen (text, maxDepth).run();
}

} // namespace pm
