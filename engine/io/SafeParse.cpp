#include "SafeParse.h"
#include "SurrogatePairs.h"

#include <cstdint>
#include <cstring>

namespace tracktion::engine
{
namespace
{
    juce::Result tooDeep (const char* what)
    {
        return juce::Result::fail (juce::String ("the ") + what + " nests deeper than "
                                   + juce::String (maxNestingDepth) + " levels");
    }

    const char* findText (const char* p, const char* end, const char* what) noexcept
    {
        const auto length = std::strlen (what);
        if ((size_t) (end - p) < length)
            return nullptr;
        return static_cast<const char*> (memmem (p, (size_t) (end - p), what, length));
    }

    bool containsNoCase (const char* p, const char* end, const char* lowerWord) noexcept
    {
        const auto length = std::strlen (lowerWord);
        const auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? (char) (c + ('a' - 'A')) : c; };

        for (; p + length <= end; ++p)
        {
            size_t i = 0;
            while (i < length && lower (p[i]) == lowerWord[i])
                ++i;
            if (i == length)
                return true;
        }

        return false;
    }

    bool isSurrogateDigits (const char* p, const char* end) noexcept
    {
        return end - p >= 2 && (p[0] == 'd' || p[0] == 'D') && std::strchr ("89abcdefABCDEF", p[1]) != nullptr && p[1] != 0;
    }

    /** The guard's walk over a JSON text; notes whether any string holds a \u escape of a
        surrogate, so that only those texts get their strings mended after the parse. */
    juce::Result scanJson (const char* p, size_t numBytes, bool& surrogateEscapes) noexcept
    {
        const char* end = p + numBytes;
        int depth = 0;
        surrogateEscapes = false;

        while (p < end)
        {
            const char c = *p++;

            if (c == '[' || c == '{')
            {
                if (++depth > maxNestingDepth)
                    return tooDeep ("text");
            }
            else if (c == ']' || c == '}')
            {
                if (depth > 0)
                    --depth;
            }
            else if (c == '"' || c == '\'')
            {
                // JUCE's reader takes either quote; a backslash escapes the next character.
                for (;;)
                {
                    while (p < end && *p != c && *p != '\\')
                        ++p;

                    if (p >= end)
                        return juce::Result::ok();

                    if (*p == c)
                    {
                        ++p;
                        break;
                    }

                    if (end - p >= 4 && p[1] == 'u' && isSurrogateDigits (p + 2, end))
                        surrogateEscapes = true;

                    p += 2;
                }
            }
        }

        return juce::Result::ok();
    }

    /** Where the markup that starts at p (just past its '<') ends, or null at the end of
        the text; skips quoted attribute values. */
    const char* endOfTag (const char* p, const char* end) noexcept
    {
        while (p < end)
        {
            const char c = *p;

            if (c == '"' || c == '\'')
            {
                p = static_cast<const char*> (std::memchr (p + 1, c, (size_t) (end - p - 1)));
                if (p == nullptr)
                    return nullptr;
            }
            else if (c == '>')
            {
                return p;
            }

            ++p;
        }

        return nullptr;
    }

    /** Where a "<!" declaration that starts at p ends: as JUCE's reader finds the end of a
        document type declaration, by counting angle brackets. */
    const char* endOfDeclaration (const char* p, const char* end) noexcept
    {
        for (int n = 1; p < end; ++p)
        {
            if (*p == '<')
                ++n;
            else if (*p == '>' && --n == 0)
                return p;
        }

        return nullptr;
    }

    juce::Result scanXml (const char* p, size_t numBytes, bool& surrogateReferences) noexcept
    {
        const char* const start = p;
        const char* const end = p + numBytes;
        int depth = 0;

        while (p < end)
        {
            p = static_cast<const char*> (std::memchr (p, '<', (size_t) (end - p)));
            if (p == nullptr || ++p >= end)
                break;

            const char* next = nullptr;

            if (*p == '!')
            {
                if (end - p >= 3 && p[1] == '-' && p[2] == '-')
                {
                    next = findText (p + 3, end, "-->");
                }
                else if (end - p >= 8 && std::memcmp (p, "![CDATA[", 8) == 0)
                {
                    next = findText (p + 8, end, "]]>");
                }
                else
                {
                    next = endOfDeclaration (p, end);
                    if (containsNoCase (p, next != nullptr ? next : end, "entity"))
                        return juce::Result::fail ("the document declares entities");
                }
            }
            else if (*p == '?')
            {
                next = findText (p, end, "?>");
            }
            else if (*p == '/')
            {
                if (depth > 0)
                    --depth;
                next = static_cast<const char*> (std::memchr (p, '>', (size_t) (end - p)));
            }
            else
            {
                next = endOfTag (p, end);
                if (next != nullptr && next[-1] != '/' && ++depth > maxNestingDepth)
                    return tooDeep ("document");
            }

            if (next == nullptr)
                break;
            p = next + 1;
        }

        // References to surrogates, the form earlier versions wrote for characters outside
        // the Basic Multilingual Plane: decimal 55296..57343 or hexadecimal D800..DFFF.
        surrogateReferences = false;
        for (auto* ref = findText (start, end, "&#"); ref != nullptr; ref = findText (ref + 2, end, "&#"))
        {
            const char* digits = ref + 2;
            const bool hex = digits < end && (*digits == 'x' || *digits == 'X');
            std::uint32_t value = 0;

            for (const char* d = digits + (hex ? 1 : 0); d < end && d - digits < 8; ++d)
            {
                const int digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *d);
                if (digit < 0 || (! hex && digit > 9))
                    break;
                value = value * (hex ? 16u : 10u) + (std::uint32_t) digit;
            }

            if (value >= 0xd800 && value <= 0xdfff)
            {
                surrogateReferences = true;
                break;
            }
        }

        return juce::Result::ok();
    }

    const char* bytesOf (const juce::String& text, size_t& numBytes) noexcept
    {
        auto* raw = text.toRawUTF8();
        numBytes = std::strlen (raw);
        return raw;
    }
}

juce::Result checkJsonNesting (const char* utf8, size_t numBytes)
{
    bool surrogateEscapes = false;
    return scanJson (utf8, numBytes, surrogateEscapes);
}

juce::Result checkXmlText (const char* utf8, size_t numBytes)
{
    bool surrogateReferences = false;
    return scanXml (utf8, numBytes, surrogateReferences);
}

juce::Result checkJsonNesting (const juce::String& text)  { return checkJsonNesting (text.toRawUTF8(), std::strlen (text.toRawUTF8())); }
juce::Result checkXmlText (const juce::String& text)      { return checkXmlText (text.toRawUTF8(), std::strlen (text.toRawUTF8())); }

juce::Result safeParseJson (const juce::String& text, juce::var& result)
{
    size_t n = 0;
    auto* p = bytesOf (text, n);
    bool surrogateEscapes = false;

    if (auto guard = scanJson (p, n, surrogateEscapes); guard.failed())
    {
        result = juce::var();
        return guard;
    }

    auto parsed = juce::JSON::parse (text, result);

    if (parsed.wasOk() && surrogateEscapes)
        surrogates::joinIn (result);

    return parsed;
}

juce::var safeParseJson (const juce::String& text)
{
    juce::var result;
    if (safeParseJson (text, result).wasOk())
        return result;
    return {};
}

juce::var safeParseJsonValue (const juce::String& text)
{
    size_t n = 0;
    auto* p = bytesOf (text, n);
    bool surrogateEscapes = false;

    if (scanJson (p, n, surrogateEscapes).failed())
        return {};

    auto result = juce::JSON::fromString (text);
    if (surrogateEscapes)
        surrogates::joinIn (result);
    return result;
}

std::unique_ptr<juce::XmlElement> safeParseXml (const juce::String& text, juce::String* error, bool outerElementOnly)
{
    size_t n = 0;
    auto* p = bytesOf (text, n);
    bool surrogateReferences = false;

    if (auto guard = scanXml (p, n, surrogateReferences); guard.failed())
    {
        if (error != nullptr)
            *error = guard.getErrorMessage();
        return {};
    }

    juce::XmlDocument document (text);
    auto xml = document.getDocumentElement (outerElementOnly);

    if (error != nullptr)
        *error = xml != nullptr ? juce::String() : document.getLastParseError();

    if (xml != nullptr && surrogateReferences)
        surrogates::joinIn (*xml);

    return xml;
}

std::unique_ptr<juce::XmlElement> safeParseXml (const juce::File& file, juce::String* error, bool outerElementOnly)
{
    return safeParseXml (file.loadFileAsString(), error, outerElementOnly);
}

juce::ValueTree safeParseValueTree (const juce::String& text)
{
    if (auto xml = safeParseXml (text))
        return juce::ValueTree::fromXml (*xml);
    return {};
}

juce::ValueTree safeParseValueTree (const juce::File& file)
{
    return safeParseValueTree (file.loadFileAsString());
}
}
