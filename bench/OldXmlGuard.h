#pragma once

// The walk the XML reader replaced: before the project read XML with its own reader, every
// outside text went through this guard and then JUCE's reader. Kept here only as the first
// step of the peer the reader's benchmarks compare against, exactly as it ran.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace bench_old_xml_guard
{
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

    inline const char* findText (const char* p, const char* end, const char* what) noexcept
    {
        const auto length = std::strlen (what);
        if ((size_t) (end - p) < length)
            return nullptr;
        return static_cast<const char*> (memmem (p, (size_t) (end - p), what, length));
    }

    inline bool containsNoCase (const char* p, const char* end, const char* lowerWord) noexcept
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
    inline const char* endOfTag (const char* p, const char* end) noexcept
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
    inline const char* endOfDeclaration (const char* p, const char* end) noexcept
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

    inline juce::Result scanXml (const char* p, size_t numBytes, bool& surrogateReferences) noexcept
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
                if (next != nullptr && next[-1] != '/' && ++depth > 256)
                    return juce::Result::fail ("the document nests deeper than 256 levels");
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

}
