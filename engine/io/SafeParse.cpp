#include "SafeParse.h"
#include "JsonReader.h"
#include "SurrogatePairs.h"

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

    /** Where the markup that starts at p (just past its '<') ends, or null at the end of
        the text; skips quoted attribute values. */
    const char* endOfTag (const char* p, const char* end) noexcept
    {
       #if defined (__SSE2__)
        // Sixteen bytes at a time while the tag's values use double quotes: the bytes inside
        // them are those after an odd number of quotes, and the first '>' outside ends it.
        bool inQuotes = false;

        while (end - p >= 16)
        {
            const auto v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p));
            if (_mm_movemask_epi8 (_mm_cmpeq_epi8 (v, _mm_set1_epi8 ('\''))) != 0)
                break;

            auto inside = (unsigned) _mm_movemask_epi8 (_mm_cmpeq_epi8 (v, _mm_set1_epi8 ('"')));
            inside ^= inside << 1;
            inside ^= inside << 2;
            inside ^= inside << 4;
            inside ^= inside << 8;
            inside = (inside ^ (inQuotes ? 0xffffu : 0u)) & 0xffffu;

            if (const auto closing = (unsigned) _mm_movemask_epi8 (_mm_cmpeq_epi8 (v, _mm_set1_epi8 ('>'))) & ~inside; closing != 0)
                return p + __builtin_ctz (closing);

            inQuotes = (inside & 0x8000u) != 0;
            p += 16;
        }

        if (inQuotes)
        {
            p = findFirstOf (p, end, '"', '"', '"');
            if (p == nullptr)
                return nullptr;
            ++p;
        }
       #endif

        for (;;)
        {
            p = findFirstOf (p, end, '"', '\'', '>');
            if (p == nullptr || *p == '>')
                return p;

            p = findFirstOf (p + 1, end, *p, *p, *p);
            if (p == nullptr)
                return nullptr;
            ++p;
        }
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
            p = findFirstOf (p, end, '<', '<', '<');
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
                next = findFirstOf (p, end, '>', '>', '>');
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
        for (auto* ref = start; (ref = findFirstOf (ref, end, '&', '&', '&')) != nullptr; ++ref)
        {
            if (end - ref < 3 || ref[1] != '#')
                continue;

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

    /** Walks JUCE's binary tree form the way ValueTree::readFromStream and
        var::readFromStream read it, with a stack of its own in place of their recursion. */
    class TreeDataWalk
    {
    public:
        TreeDataWalk (const void* data, size_t size)
            : p (static_cast<const unsigned char*> (data)), end (p + size) {}

        /** Set by run() when a double in the data is NaN or infinite. */
        bool holdsNonFinite = false;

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

            // As JUCE's reader makes it: the bytes as a signed 32-bit number, negated when the
            // size byte says so. Negating the smallest one overflows (in JUCE's reader too):
            // such data is refused before that reader sees it.
            const auto number = (int) value;
            if ((sizeByte & 0x80) == 0)
                return number;
            if (number == std::numeric_limits<int>::min())
            {
                refusal = "the data holds a count out of range";
                return 0;
            }
            return -number;
        }

        void skip (size_t n)  { p += std::min (n, left()); }

        /** A double as JUCE's reader reads it (eight bytes, little-endian; zero when fewer
            are left): NaN and the infinities are noted, to be mended once the tree is read. */
        void noteDouble()
        {
            if (left() < 8)
                return;

            const auto bits = (juce::uint64) juce::ByteOrder::littleEndianInt64 (p);
            double value;
            std::memcpy (&value, &bits, sizeof (value));
            if (! std::isfinite (value))
                holdsNonFinite = true;
        }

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
                case 4:  noteDouble(); skip (8); break;   // double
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

    /** A number no stored double may hold made one it may: an infinity the largest double of
        its sign, NaN zero. */
    void mendNonFinite (juce::var& value)
    {
        if (value.isDouble())
        {
            if (const auto d = (double) value; std::isnan (d))
                value = 0.0;
            else if (std::isinf (d))
                value = d > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
        }
        else if (auto* items = value.getArray())
        {
            for (auto& item : *items)
                mendNonFinite (item);
        }
    }

    /** Mends every double of the tree and its children (nested within maxNestingDepth: the
        walk refused deeper data). */
    void mendNonFiniteNumbers (juce::ValueTree& tree)
    {
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            auto value = tree[name];   // an array is shared with the tree, and mended in place

            if (value.isDouble() || value.isArray())
            {
                mendNonFinite (value);
                if (value.isDouble())
                    tree.setProperty (name, value, nullptr);
            }
        }

        for (auto child : tree)
            mendNonFiniteNumbers (child);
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
    return json::check (utf8, numBytes);
}

juce::Result checkXmlText (const char* utf8, size_t numBytes)
{
    bool surrogateReferences = false;
    return scanXml (utf8, numBytes, surrogateReferences);
}

juce::Result checkJsonNesting (const juce::String& text)  { return json::check (text.toRawUTF8(), text.getNumBytesAsUTF8()); }
juce::Result checkXmlText (const juce::String& text)      { return checkXmlText (text.toRawUTF8(), std::strlen (text.toRawUTF8())); }

static_assert (json::ReadLimits{}.maxDepth == maxNestingDepth);

juce::Result safeParseJson (const juce::String& text, juce::var& result)
{
    return json::parse (text, result);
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
    juce::var result;
    if (json::parse (text, result, json::TopLevel::anyValue).wasOk())
        return result;
    return {};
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

juce::Result checkTreeData (const void* data, size_t numBytes)
{
    return TreeDataWalk (data, numBytes).run();
}

juce::ValueTree safeReadTreeData (const void* data, size_t numBytes)
{
    TreeDataWalk walk (data, numBytes);
    if (walk.run().failed())
        return {};

    auto tree = juce::ValueTree::readFromData (data, numBytes);
    if (walk.holdsNonFinite)
        mendNonFiniteNumbers (tree);
    return tree;
}

juce::File keepAsideIfRefused (const juce::File& xmlFile)
{
    if (! xmlFile.existsAsFile() || checkXmlText (xmlFile.loadFileAsString()).wasOk())
        return {};

    const auto kept = xmlFile.getSiblingFile (xmlFile.getFileName() + "."
                                              + juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S") + ".damaged")
                          .getNonexistentSibling (false);
    return xmlFile.moveFileTo (kept) ? kept : juce::File();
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
