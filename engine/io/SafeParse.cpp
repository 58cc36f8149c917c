#include "SafeParse.h"
#include "FileReplace.h"
#include "OutsideText.h"
#include "SurrogatePairs.h"
#include "XmlReader.h"
#include "XmlWriter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace tracktion::engine
{
namespace
{
    juce::Result tooDeep (const char* what)
    {
        return juce::Result::fail (juce::String ("the ") + what + " nests deeper than "
                                   + juce::String (maxNestingDepth) + " levels");
    }

    /** The first byte from p on that is one of the three (repeat one to look for fewer),
        or null. Inline, since the walk looks for short runs far more often than long ones. */
    inline const char* findFirstOf (const char* p, const char* end, char a, char b, char c) noexcept
    {
       #if defined (__SSE2__)
        const auto va = _mm_set1_epi8 (a), vb = _mm_set1_epi8 (b), vc = _mm_set1_epi8 (c);

        while (end - p >= 16)
        {
            const auto v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p));
            const auto hits = (unsigned) _mm_movemask_epi8 (_mm_or_si128 (_mm_or_si128 (_mm_cmpeq_epi8 (v, va), _mm_cmpeq_epi8 (v, vb)),
                                                                         _mm_cmpeq_epi8 (v, vc)));
            if (hits != 0)
                return p + __builtin_ctz (hits);
            p += 16;
        }
       #endif

        for (; p < end; ++p)
            if (*p == a || *p == b || *p == c)
                return p;

        return nullptr;
    }

    /** The number of bits set in a 16-bit mask (without relying on a popcount instruction). */
    struct BitCounts
    {
        unsigned char count[256] {};
        constexpr BitCounts()
        {
            for (int i = 0; i < 256; ++i)
                count[i] = (unsigned char) ((i & 1) + ((i >> 1) & 1) + ((i >> 2) & 1) + ((i >> 3) & 1)
                                            + ((i >> 4) & 1) + ((i >> 5) & 1) + ((i >> 6) & 1) + ((i >> 7) & 1));
        }
    };

    constexpr BitCounts bitCounts;

    inline int bitsIn (unsigned mask16) noexcept
    {
        return bitCounts.count[mask16 & 0xff] + bitCounts.count[(mask16 >> 8) & 0xff];
    }

    /** Past the string whose opening quote is just before p: a backslash escapes the byte
        after it, and the next quote not escaped ends the string. Null when the text ends
        first. */
    const char* pastString (const char* p, const char* end, char quote) noexcept
    {
       #if defined (__SSE2__)
        const auto quotes = _mm_set1_epi8 (quote), backslashes = _mm_set1_epi8 ('\\');

        while (end - p >= 16)
        {
            const auto v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p));
            const auto hits = (unsigned) _mm_movemask_epi8 (_mm_or_si128 (_mm_cmpeq_epi8 (v, quotes),
                                                                         _mm_cmpeq_epi8 (v, backslashes)));
            if (hits == 0)
            {
                p += 16;
                continue;
            }

            p += __builtin_ctz (hits);
            if (*p == quote)
                return p + 1;
            p += 2;
        }
       #endif

        for (; p < end; ++p)
        {
            if (*p == quote)
                return p + 1;
            if (*p == '\\')
                ++p;
        }

        return nullptr;
    }

    /** The guard's walk over a JSON text; JUCE's reader takes strings in either quote. The
        count may go below zero only past a closing bracket that JUCE's reader would stop at,
        so it is kept as it comes. */
    juce::Result scanJson (const char* p, size_t numBytes) noexcept
    {
        const char* const end = p + numBytes;
        int depth = 0;

        for (;;)
        {
           #if defined (__SSE2__)
            // Sixteen bytes at a time up to the next quote; a block that could take the count
            // past the limit is counted byte by byte below.
            while (end - p >= 16)
            {
                const auto v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p));
                const auto is = [v] (char c) { return _mm_cmpeq_epi8 (v, _mm_set1_epi8 (c)); };
                auto opens = (unsigned) _mm_movemask_epi8 (_mm_or_si128 (is ('['), is ('{')));
                auto closes = (unsigned) _mm_movemask_epi8 (_mm_or_si128 (is (']'), is ('}')));
                const auto quotes = (unsigned) _mm_movemask_epi8 (_mm_or_si128 (is ('"'), is ('\'')));
                const int n = quotes != 0 ? __builtin_ctz (quotes) : 16;
                const unsigned before = n == 16 ? 0xffffu : (1u << n) - 1;
                opens &= before;
                closes &= before;

                const int opened = bitsIn (opens);

                if (depth + opened > maxNestingDepth)
                    break;

                depth += opened - bitsIn (closes);
                p += n;

                if (n < 16)
                {
                    p = pastString (p + 1, end, *p);
                    if (p == nullptr)
                        return juce::Result::ok();
                }
            }
           #endif

            const char* const stop = std::min (end, p + 16);

            for (; p < stop; ++p)
            {
                const char c = *p;

                if (c == '[' || c == '{')
                {
                    if (++depth > maxNestingDepth)
                        return tooDeep ("text");
                }
                else if (c == ']' || c == '}')
                {
                    --depth;
                }
                else if (c == '"' || c == '\'')
                {
                    p = pastString (p + 1, end, c);
                    if (p == nullptr)
                        return juce::Result::ok();
                    break;
                }
            }

            if (p >= end)
                return juce::Result::ok();
        }
    }

    /** Whether the text may hold a \u escape of a surrogate; only those texts have their
        strings mended after the parse. */
    bool mayHoldSurrogateEscapes (const char* p, size_t numBytes) noexcept
    {
        const char* const end = p + numBytes;

        for (; (p = findFirstOf (p, end, '\\', '\\', '\\')) != nullptr; p += 2)
            if (end - p >= 3 && p[1] == 'u' && (p[2] == 'd' || p[2] == 'D'))
                return true;

        return false;
    }

    /** Walks JUCE's binary tree form the way ValueTree::readFromStream and
        var::readFromStream read it, with a stack of its own in place of their recursion. */
    class TreeDataWalk
    {
    public:
        TreeDataWalk (const void* data, size_t size)
            : p (static_cast<const unsigned char*> (data)), end (p + size) {}

        juce::Result run()
        {
            if (! startTree())
                return verdict();

            while (! stack.empty() && refusal.isEmpty())
            {
                auto& top = stack.back();

                if (top.isArray)
                {
                    if (top.items-- > 0)
                        readVar();
                    else
                        stack.pop_back();
                }
                else if (top.properties > 0)
                {
                    --top.properties;
                    if (readString())   // a property without a name has no value after it
                        readVar();
                }
                else if (! top.childrenRead)
                {
                    top.childrenRead = true;
                    top.items = counted (readCompressedInt());
                }
                else if (top.items-- > 0)
                {
                    // A child without a type ends its parent's children.
                    if (! startTree())
                        stack.pop_back();
                }
                else
                {
                    stack.pop_back();
                }

                if (p >= end && refusal.isEmpty())
                    break;   // JUCE's reader reads nothing more past the end
            }

            return verdict();
        }

    private:
        struct Frame
        {
            bool isArray = false;
            int properties = 0;
            bool childrenRead = false;
            int items = 0;
        };

        const unsigned char* p;
        const unsigned char* const end;
        std::vector<Frame> stack;
        juce::String refusal;

        juce::Result verdict() const
        {
            return refusal.isEmpty() ? juce::Result::ok() : juce::Result::fail (refusal);
        }

        size_t left() const noexcept  { return p < end ? (size_t) (end - p) : 0; }

        /** A count of things that each take at least one byte of what is left. */
        int counted (int n)
        {
            if (n > 0 && (size_t) n > left())
                refusal = "the data counts more than it holds";
            return n;
        }

        bool push (Frame f)
        {
            if ((int) stack.size() >= maxNestingDepth)
            {
                refusal = tooDeep ("data").getErrorMessage();
                return false;
            }
            stack.push_back (f);
            return true;
        }

        bool readString()
        {
            auto* zero = static_cast<const unsigned char*> (std::memchr (p, 0, left()));
            const bool notEmpty = p < end && *p != 0;
            p = zero != nullptr ? zero + 1 : end;
            return notEmpty;
        }

        int readCompressedInt()
        {
            if (p >= end)
                return 0;
            const auto sizeByte = *p++;
            const int n = sizeByte & 0x7f;
            if (sizeByte == 0 || n > 4)
                return 0;
            if (left() < (size_t) n)
            {
                p = end;
                return 0;
            }
            juce::uint32 value = 0;
            for (int i = n; --i >= 0;)
                value = (value << 8) | p[i];
            p += n;
            return (sizeByte & 0x80) != 0 ? -(int) value : (int) value;
        }

        void skip (size_t n)  { p += std::min (n, left()); }

        bool startTree()
        {
            if (! readString())
                return false;

            const auto properties = readCompressedInt();
            if (properties < 0)
                return true;   // JUCE's reader takes the tree without properties or children
            return push ({ false, counted (properties), false, 0 });
        }

        void readVar()
        {
            const int numBytes = readCompressedInt();
            if (numBytes <= 0 || p >= end)
                return;

            const auto marker = *p++;
            switch (marker)
            {
                case 1:  skip (4); break;   // int
                case 6:  skip (8); break;   // int64
                case 4:  skip (8); break;   // double
                case 2: case 3: break;      // true, false
                case 7:  push ({ true, 0, true, counted (readCompressedInt()) }); break;   // array
                default:
                    if ((size_t) numBytes - 1 > left())
                        refusal = "the data counts more than it holds";
                    skip ((size_t) numBytes - 1);
                    break;
            }
        }
    };

    const char* bytesOf (const juce::String& text, size_t& numBytes) noexcept
    {
        auto* raw = text.toRawUTF8();
        numBytes = std::strlen (raw);
        return raw;
    }

    /** More digits in a row than a signed 64-bit integer surely holds. */
    constexpr int longDigitRun = 19;

    bool isDigit (char c) noexcept      { return c >= '0' && c <= '9'; }

    /** Whether the text holds a run of longDigitRun digits anywhere (strings included: the
        rewrite below tells them apart). */
    bool mayHoldLongIntegers (const char* p, size_t n) noexcept
    {
        int run = 0;

        for (size_t i = 0; i < n; ++i)
        {
            run = isDigit (p[i]) ? run + 1 : 0;

            if (run >= longDigitRun)
                return true;
        }

        return false;
    }

    /** JUCE's reader gathers a number's leading digits in a signed 64-bit integer before it
        looks for a fraction or an exponent, which overflows (undefined behaviour) past 2^63.
        The text with every number outside strings whose integer part has longDigitRun or more
        digits written as the nearest double in exponent form, which the reader takes as a
        double. */
    juce::String withLongIntegersAsDoubles (const char* p, size_t n)
    {
        std::string out;
        out.reserve (n + 16);
        size_t i = 0;

        while (i < n)
        {
            const char c = p[i];

            if (c == '"' || c == '\'')
            {
                const auto start = i++;

                while (i < n && p[i] != c)
                    i += (p[i] == '\\' && i + 1 < n) ? 2 : 1;

                i = std::min (n, i + 1);
                out.append (p + start, i - start);
                continue;
            }

            const bool startsNumber = isDigit (c) && (i == 0 || ! (std::isalnum ((unsigned char) p[i - 1]) || p[i - 1] == '.'));

            if (! startsNumber)
            {
                out += c;
                ++i;
                continue;
            }

            const auto start = i;

            while (i < n && isDigit (p[i]))
                ++i;

            const auto integerDigits = i - start;

            if (i < n && p[i] == '.')
                for (++i; i < n && isDigit (p[i]); ++i) {}

            if (i < n && (p[i] == 'e' || p[i] == 'E'))
            {
                auto j = i + 1;
                if (j < n && (p[j] == '+' || p[j] == '-'))
                    ++j;
                if (j < n && isDigit (p[j]))
                    for (i = j; i < n && isDigit (p[i]); ++i) {}
            }

            if (integerDigits < (size_t) longDigitRun)
            {
                out.append (p + start, i - start);
                continue;
            }

            auto value = std::strtod (std::string (p + start, i - start).c_str(), nullptr);

            if (! std::isfinite (value))
                value = std::numeric_limits<double>::max();

            char number[40];
            std::snprintf (number, sizeof (number), "%.17e", value);
            out += number;
        }

        return juce::String::fromUTF8 (out.data(), (int) out.size());
    }

    /** The text as JUCE's JSON reader may safely take it. */
    juce::String readableJson (const juce::String& text, const char* p, size_t n)
    {
        return mayHoldLongIntegers (p, n) ? withLongIntegersAsDoubles (p, n) : text;
    }
}

juce::Result checkJsonNesting (const char* utf8, size_t numBytes)
{
    return scanJson (utf8, numBytes);
}

juce::Result checkXmlText (const char* utf8, size_t numBytes)
{
    return checkXml (utf8, numBytes);
}

juce::Result checkJsonNesting (const juce::String& text)  { return checkJsonNesting (text.toRawUTF8(), std::strlen (text.toRawUTF8())); }
juce::Result checkXmlText (const juce::String& text)      { return checkXmlText (text.toRawUTF8(), std::strlen (text.toRawUTF8())); }

juce::Result safeParseJson (const juce::String& text, juce::var& result)
{
    size_t n = 0;
    auto* p = bytesOf (text, n);
    if (auto guard = scanJson (p, n); guard.failed())
    {
        result = juce::var();
        return guard;
    }

    auto parsed = juce::JSON::parse (readableJson (text, p, n), result);

    if (parsed.wasOk() && mayHoldSurrogateEscapes (p, n))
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
    if (scanJson (p, n).failed())
        return {};

    auto result = juce::JSON::fromString (readableJson (text, p, n));
    if (mayHoldSurrogateEscapes (p, n))
        surrogates::joinIn (result);
    return result;
}

std::unique_ptr<juce::XmlElement> safeParseXml (const juce::String& text, juce::String* error, bool outerElementOnly)
{
    auto* p = text.toRawUTF8();
    return readXml (p, std::strlen (p), error, outerElementOnly);
}

std::unique_ptr<juce::XmlElement> safeParseXml (const juce::File& file, juce::String* error, bool outerElementOnly)
{
    juce::String text;
    if (! readOutsideFile (file, text))
    {
        if (error != nullptr)
            *error = file.existsAsFile() ? "the file is too large or cannot be read" : "the file does not exist";
        return {};
    }

    return safeParseXml (text, error, outerElementOnly);
}

juce::Result checkTreeData (const void* data, size_t numBytes)
{
    return TreeDataWalk (data, numBytes).run();
}

juce::ValueTree safeReadTreeData (const void* data, size_t numBytes)
{
    if (checkTreeData (data, numBytes).failed())
        return {};
    return juce::ValueTree::readFromData (data, numBytes);
}

namespace
{
    constexpr const char* storedTextMarker = "base64text:";

    /** Whether JUCE's settings file may read the value with JUCE's reader when it saves:
        it does for a text that starts with markup after white space, which is safe only
        when the text is what the writer makes of what the project's reader reads of it. */
    bool isSafeForJucesSettings (const juce::String& value)
    {
        if (! value.trimStart().startsWithChar ('<'))
            return true;

        if (auto xml = safeParseXml (value))
            return xml::toString (*xml, juce::XmlElement::TextFormat().singleLine().withoutHeader()) == value;

        return false;
    }
}

juce::File keepAsideIfRefused (const juce::File& xmlFile)
{
    // An empty file is what JUCE's reader starts afresh from by itself.
    if (! xmlFile.existsAsFile() || xmlFile.getSize() == 0)
        return {};

    const XmlReadLimits limits;
    juce::MemoryBlock bytes;
    std::unique_ptr<juce::XmlElement> xml;

    if (xmlFile.getSize() <= limits.maxBytes && xmlFile.loadFileAsData (bytes))
        xml = readXml (bytes.getData(), bytes.getSize(), nullptr, false, limits);

    if (xml != nullptr)
    {
        // A value JUCE's settings file would read as XML when it saves is stored safely.
        if (xml->hasTagName ("PROPERTIES"))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                if (value->hasAttribute ("val"))
                    if (const auto text = value->getStringAttribute ("val"); ! isSafeForJucesSettings (text))
                        value->setAttribute ("val", settingsValueToStore (text));

        // JUCE's reader is to read only what the writer writes: a text that is not what the
        // writer makes of its tree (comments, instructions, another layout) is written anew.
        const auto written = xml::toString (*xml);
        if ((size_t) written.getNumBytesAsUTF8() == bytes.getSize()
             && std::memcmp (written.toRawUTF8(), bytes.getData(), bytes.getSize()) == 0)
            return {};

        if (filereplace::replaceWithText (xmlFile, written).ok)
            return {};
    }

    const auto kept = xmlFile.getSiblingFile (xmlFile.getFileName() + "."
                                              + juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S") + ".damaged")
                          .getNonexistentSibling (false);
    return xmlFile.moveFileTo (kept) ? kept : juce::File();
}

juce::String settingsValueToStore (const juce::String& value)
{
    if (! value.startsWith (storedTextMarker) && isSafeForJucesSettings (value))
        return value;

    return storedTextMarker + juce::Base64::toBase64 (value.toRawUTF8(), std::strlen (value.toRawUTF8()));
}

juce::String settingsValueFromStore (const juce::String& stored)
{
    if (! stored.startsWith (storedTextMarker))
        return stored;

    juce::MemoryOutputStream bytes;
    if (! juce::Base64::convertFromBase64 (bytes, stored.substring ((int) std::strlen (storedTextMarker))))
        return stored;

    return textFromOutside (bytes.getData(), bytes.getDataSize());
}

juce::ValueTree safeParseValueTree (const juce::String& text)
{
    if (auto xml = safeParseXml (text))
        return juce::ValueTree::fromXml (*xml);
    return {};
}

juce::ValueTree safeParseValueTree (const juce::File& file)
{
    if (auto xml = safeParseXml (file))
        return juce::ValueTree::fromXml (*xml);
    return {};
}
}
