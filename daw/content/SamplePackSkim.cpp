// What the listing needs of a manifest, read from its bytes without building its objects:
// a scan reads every pack's manifest, and parsing hundreds of sound entries into objects
// only to count them is most of a scan's time. Only plain text is answered here; anything
// else goes to the manifest reader, so that both always agree.
#include "SamplePacks.h"

#include <cstring>
#include <string>
#include <string_view>

namespace samplepacks
{
namespace pack_skim_detail
{
    constexpr int deepest = 200, longestDescription = 200;

    /** A strict JSON reader over bytes that keeps no values: it only checks the text and
        finds what the listing counts. Any failure means "read it the slow way". */
    struct Skimmer
    {
        const char* p;
        const char* end;

        void space()
        {
            while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
                ++p;
        }

        bool take (char c)
        {
            space();

            if (p < end && *p == c)
            {
                ++p;
                return true;
            }

            return false;
        }

        bool word (const char* text)
        {
            const auto length = std::strlen (text);

            if ((size_t) (end - p) < length || std::memcmp (p, text, length) != 0)
                return false;

            p += length;
            return true;
        }

        /** A string of printable ASCII with the escapes of strict JSON; `out`, when given,
            gets its text. \u escapes of NUL or of surrogates are left to the slow way. */
        bool string (juce::String* out)
        {
            space();

            if (p >= end || *p != '"')
                return false;

            ++p;
            const char* run = p;

            const auto flush = [&] { if (out != nullptr) *out += juce::String (run, (size_t) (p - run)); };

            while (p < end)
            {
                const auto c = (unsigned char) *p;

                if (c == '"')
                {
                    flush();
                    ++p;
                    return true;
                }

                if (c < 0x20 || c >= 0x80)
                    return false;

                if (c != '\\')
                {
                    ++p;
                    continue;
                }

                flush();

                if (++p >= end)
                    return false;

                juce::juce_wchar decoded = 0;

                switch (*p)
                {
                    case '"':  decoded = '"'; break;
                    case '\\': decoded = '\\'; break;
                    case '/':  decoded = '/'; break;
                    case 'b':  decoded = '\b'; break;
                    case 'f':  decoded = '\f'; break;
                    case 'n':  decoded = '\n'; break;
                    case 'r':  decoded = '\r'; break;
                    case 't':  decoded = '\t'; break;
                    case 'u':
                        for (int i = 0; i < 4; ++i)
                        {
                            const auto digit = ++p < end ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) *p) : -1;

                            if (digit < 0)
                                return false;

                            decoded = (decoded << 4) + (juce::juce_wchar) digit;
                        }

                        if (decoded == 0 || (decoded >= 0xd800 && decoded <= 0xdfff))
                            return false;

                        break;
                    default:
                        return false;
                }

                if (out != nullptr)
                    *out += juce::String::charToString (decoded);

                run = ++p;
            }

            return false;
        }

        /** A key: a view of its bytes when it is plain, else its decoded text in scratch. */
        bool key (std::string& scratch, std::string_view& out)
        {
            space();

            if (p >= end || *p != '"')
                return false;

            for (const char* q = p + 1; q < end; ++q)
            {
                const auto c = (unsigned char) *q;

                if (c == '"')
                {
                    out = std::string_view (p + 1, (size_t) (q - p - 1));
                    p = q + 1;
                    return true;
                }

                if (c == '\\')
                    break;

                if (c < 0x20 || c >= 0x80)
                    return false;
            }

            juce::String decoded;

            if (! string (&decoded))
                return false;

            scratch = decoded.toStdString();
            out = scratch;
            return true;
        }

        bool digits()
        {
            const auto* start = p;

            while (p < end && *p >= '0' && *p <= '9')
                ++p;

            return p > start;
        }

        /** -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)? */
        bool number()
        {
            if (p < end && *p == '-')
                ++p;

            if (p < end && *p == '0')
                ++p;
            else if (! (p < end && *p >= '1' && *p <= '9') || ! digits())
                return false;

            if (p < end && *p == '.' && (++p, ! digits()))
                return false;

            if (p < end && (*p == 'e' || *p == 'E'))
            {
                ++p;

                if (p < end && (*p == '+' || *p == '-'))
                    ++p;

                if (! digits())
                    return false;
            }

            return true;
        }

        /** Each member of an object in turn: `member` reads the value after the key. */
        template <typename Member>
        bool object (int depth, Member&& member)
        {
            if (depth > deepest || ! take ('{'))
                return false;

            if (take ('}'))
                return true;

            std::string scratch;
            std::string_view name;

            for (;;)
            {
                // The manifest reader refuses an empty key; so does this one.
                if (! key (scratch, name) || name.empty() || ! take (':') || ! member (name))
                    return false;

                if (take ('}'))
                    return true;

                if (! take (','))
                    return false;
            }
        }

        template <typename Element>
        bool array (int depth, Element&& element)
        {
            if (depth > deepest || ! take ('['))
                return false;

            if (take (']'))
                return true;

            for (;;)
            {
                if (! element())
                    return false;

                if (take (']'))
                    return true;

                if (! take (','))
                    return false;
            }
        }

        bool value (int depth)
        {
            space();

            if (p >= end)
                return false;

            switch (*p)
            {
                case '{':  return object (depth + 1, [this, depth] (std::string_view) { return value (depth + 1); });
                case '[':  return array (depth + 1, [this, depth] { return value (depth + 1); });
                case '"':  return string (nullptr);
                case 't':  return word ("true");
                case 'f':  return word ("false");
                case 'n':  return word ("null");
                default:   return number();
            }
        }

        /** What a value is, by its first character, without reading it. */
        char peek()
        {
            space();
            return p < end ? *p : 0;
        }
    };
}

using namespace pack_skim_detail;

bool skimManifest (const juce::MemoryBlock& bytes, Info& info)
{
    Skimmer s { static_cast<const char*> (bytes.getData()), static_cast<const char*> (bytes.getData()) + bytes.getSize() };

    // The last of a repeated key counts, as in the parsed object.
    juce::String tag, description;
    bool tagged = false, finished = false;
    int oneShots = 0, loops = 0, instruments = 0;

    const auto sounds = [&]
    {
        oneShots = loops = 0;

        if (s.peek() != '[')
            return s.value (1);

        return s.array (2, [&]
        {
            if (s.peek() != '{')
            {
                ++oneShots;
                return s.value (2);
            }

            // Only true, false or null "loop" values are read here.
            int loop = 0;
            const bool read = s.object (3, [&] (std::string_view key)
            {
                if (key != "loop")
                    return s.value (3);

                const auto c = s.peek();
                loop = c == 't' ? 1 : (c == 'f' || c == 'n') ? 0 : -1;
                return loop >= 0 && s.value (3);
            });

            ++(loop == 1 ? loops : oneShots);
            return read;
        });
    };

    const bool whole = s.object (1, [&] (std::string_view key)
    {
        if (key == "quorvel")
        {
            tag.clear();
            return (tagged = s.peek() == '"') && s.string (&tag);
        }

        if (key == "description")
        {
            description.clear();
            return s.peek() == '"' && s.string (&description);
        }

        if (key == "finished")
        {
            finished = s.peek() == '{';
            return s.value (1);
        }

        if (key == "sounds")
            return sounds();

        if (key == "instruments")
        {
            instruments = 0;

            if (s.peek() != '[')
                return s.value (1);

            return s.array (2, [&] { ++instruments; return s.value (2); });
        }

        return s.value (1);
    });

    s.space();

    // A tag or a description that is not plain text, a tag that is not "sample-pack" and
    // text after the object are all left to the manifest reader.
    if (! whole || s.p != s.end || ! tagged || tag != "sample-pack")
        return false;

    info.description = description.trim().substring (0, longestDescription);
    info.oneShots = oneShots;
    info.loops = loops;
    info.instruments = instruments;
    info.finished = finished;
    return true;
}

} // namespace samplepacks
