#include "SynthPresets.h"
#include "engine/io/SafeParse.h"

#include <cstring>
#include <limits>

namespace vessompresets
{
namespace preset_listing_read_detail
{
    /** Walks a preset file's text by the same rules as juce::JSON::parse, so that it accepts
        and refuses exactly the texts that parser does, but builds values only where asked:
        the rest of the text is checked and passed over. */
    class Reader
    {
    public:
        /** Reads a NUL-terminated UTF-8 text, as a juce::String holds it. */
        explicit Reader (const char* text) : location (reinterpret_cast<const unsigned char*> (text)) {}

        struct Failed {};

        /** The top level: an object or an array (else nothing, as the parser answers). */
        bool readTopObject (juce::var& description, juce::var& tags, bool& patchIsObject)
        {
            skipWhitespace();

            if (matchIf ('{'))
            {
                readObject (&description, &tags, &patchIsObject);
                return true;
            }

            if (matchIf ('['))
                skipArray();
            else if (! isEOF())
                throw Failed();

            return false;
        }

    private:
        // The text is walked byte by byte where a byte is a whole ASCII character; from a byte
        // at or above 0x80 on, juce::CharPointer_UTF8 decodes and steps exactly as the parser's
        // own pointer does, malformed sequences included.
        const unsigned char* location;

        juce::CharPointer_UTF8 utf8() const   { return juce::CharPointer_UTF8 (reinterpret_cast<const char*> (location)); }
        void moveTo (juce::CharPointer_UTF8 p) { location = reinterpret_cast<const unsigned char*> (p.getAddress()); }

        /** The parser's white space test (iswspace, which follows the locale past ASCII). */
        static bool isSpace (juce::juce_wchar c)
        {
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
                return true;     // white space in every locale
            if (c > ' ' && c < 0x7f)
                return false;    // printable ASCII, white space in none
            return juce::CharacterFunctions::isWhitespace (c);
        }

        void skipWhitespace()
        {
            for (;;)
            {
                const auto b = *location;

                if (b == ' ' || b == '\n' || b == '\r' || b == '\t')
                {
                    ++location;
                    continue;
                }

                if (b > ' ' && b < 0x7f)
                    return;

                auto p = utf8();
                if (! p.isWhitespace())
                    return;
                moveTo (++p);
            }
        }

        juce::juce_wchar readChar()
        {
            const auto b = *location;
            if (b < 0x80)
            {
                ++location;
                return (juce::juce_wchar) b;
            }

            auto p = utf8();
            const auto c = p.getAndAdvance();
            moveTo (p);
            return c;
        }

        juce::juce_wchar peekChar() const
        {
            const auto b = *location;
            return b < 0x80 ? (juce::juce_wchar) b : *utf8();
        }

        bool matchIf (char c)
        {
            if (peekChar() != (juce::juce_wchar) c)
                return false;

            if (*location < 0x80)
                ++location;
            else
                moveTo (++utf8());
            return true;
        }

        bool isEOF() const               { return peekChar() == 0; }

        bool matchString (const char* t)
        {
            while (*t != 0)
                if (! matchIf (*t++))
                    return false;
            return true;
        }

        /** A string's characters; appended only when out is given. */
        void readString (juce::juce_wchar quoteChar, juce::MemoryOutputStream* out)
        {
            for (;;)
            {
                // Plain ASCII characters need nothing but a step when nothing is kept.
                if (out == nullptr)
                    for (auto b = *location; b < 0x80 && b != 0 && b != quoteChar && b != '\\'; b = *location)
                        ++location;

                auto c = readChar();

                if (c == quoteChar)
                    break;

                if (c == '\\')
                {
                    c = readChar();

                    switch (c)
                    {
                        case '"': case '\'': case '\\': case '/': break;
                        case 'a': c = '\a'; break;
                        case 'b': c = '\b'; break;
                        case 'f': c = '\f'; break;
                        case 'n': c = '\n'; break;
                        case 'r': c = '\r'; break;
                        case 't': c = '\t'; break;

                        case 'u':
                        {
                            c = 0;
                            for (int i = 4; --i >= 0;)
                            {
                                const auto digit = juce::CharacterFunctions::getHexDigitValue (readChar());
                                if (digit < 0)
                                    throw Failed();
                                c = (juce::juce_wchar) ((c << 4) + static_cast<juce::juce_wchar> (digit));
                            }
                            break;
                        }

                        default: break;
                    }
                }

                if (c == 0)
                    throw Failed();

                if (out != nullptr)
                    out->appendUTF8Char (c);
            }
        }

        juce::String stringValue (juce::juce_wchar quoteChar)
        {
            juce::MemoryOutputStream buffer (256);
            readString (quoteChar, &buffer);
            return buffer.toUTF8();
        }

        /** A value: built into out when given, else passed over. Answers whether it was an object. */
        bool readAny (juce::var* out)
        {
            skipWhitespace();
            const auto original = location;
            const auto first = readChar();

            switch (first)
            {
                case '{':
                    if (out != nullptr)
                        *out = buildObject();
                    else
                        readObject (nullptr, nullptr, nullptr);
                    return true;

                case '[':
                    if (out != nullptr)
                        *out = buildArray();
                    else
                        skipArray();
                    return false;

                case '"':
                case '\'':
                    if (out != nullptr)
                        *out = stringValue (first);
                    else
                        readString (first, nullptr);
                    return false;

                case '-':
                    skipWhitespace();
                    readNumber (true, out);
                    return false;

                case '0': case '1': case '2': case '3': case '4':
                case '5': case '6': case '7': case '8': case '9':
                    location = original;
                    readNumber (false, out);
                    return false;

                case 't':
                    if (matchString ("rue")) { if (out != nullptr) *out = juce::var (true); return false; }
                    break;

                case 'f':
                    if (matchString ("alse")) { if (out != nullptr) *out = juce::var (false); return false; }
                    break;

                case 'n':
                    if (matchString ("ull")) { if (out != nullptr) *out = juce::var(); return false; }
                    break;

                default:
                    break;
            }

            throw Failed();
        }

        void readNumber (bool isNegative, juce::var* out)
        {
            const auto originalPos = location;
            juce::int64 intValue = readChar() - '0';

            for (;;)
            {
                const auto lastPos = location;
                const auto c = readChar();
                const auto digit = ((int) c) - '0';

                if (juce::isPositiveAndBelow (digit, 10))
                {
                    intValue = intValue * 10 + digit;
                    continue;
                }

                if (c == 'e' || c == 'E' || c == '.')
                {
                    location = originalPos;

                    if (out == nullptr && isDigit (*location))
                    {
                        skipDouble();
                        return;
                    }

                    const auto asDouble = readDouble (originalPos);
                    if (out != nullptr)
                        *out = juce::var (isNegative ? -asDouble : asDouble);
                    return;
                }

                if (isSpace (c) || c == ',' || c == '}' || c == ']' || c == 0)
                {
                    location = lastPos;
                    break;
                }

                throw Failed();
            }

            if (out != nullptr)
            {
                const auto corrected = isNegative ? -intValue : intValue;
                *out = (intValue >> 31) != 0 ? juce::var (corrected) : juce::var ((int) corrected);
            }
        }

        static bool isDigit (unsigned char b)   { return b >= '0' && b <= '9'; }

        /** Steps over a number starting with a digit exactly as far as
            juce::CharacterFunctions::readDoubleValue reads it: digits with at most one point
            among them, then an exponent when digits follow its letter and sign. Where that
            reading would decode a byte at or above 0x80, it is left to readDoubleValue. */
        void skipDouble()
        {
            const auto start = location;

            for (bool point = false;; ++location)
            {
                if (isDigit (*location))
                    continue;
                if (! point && *location == '.')
                {
                    point = true;
                    continue;
                }
                break;
            }

            if (*location == 'e' || *location == 'E')
            {
                const auto letter = location++;
                if (*location == '-' || *location == '+')
                    ++location;
                else if (*location >= 0x80)
                {
                    readDouble (start);
                    return;
                }

                const auto digits = location;
                while (isDigit (*location))
                    ++location;

                if (location == digits)
                    location = letter;
            }
            else if (*location >= 0x80)
            {
                readDouble (start);
            }
        }

        double readDouble (const unsigned char* from)
        {
            location = from;
            auto p = utf8();
            const auto value = juce::CharacterFunctions::readDoubleValue (p);
            moveTo (p);
            return value;
        }

        /** An object's members after its "{": each name (decoded where wanted, else only
            told apart from the empty name the parser refuses) goes to readValue, which reads
            the member's value. */
        template <typename ReadValue>
        void readMembers (bool decodeNames, ReadValue&& readValue)
        {
            for (;;)
            {
                skipWhitespace();
                const auto c = readChar();

                if (c == '}')
                    break;

                if (c != '"')
                    throw Failed();

                juce::String name;
                bool empty;
                if (decodeNames)
                {
                    name = stringValue ('"');
                    empty = name.isEmpty();
                }
                else
                {
                    // An escape never reads as nothing, so only an empty name reads one character.
                    const auto* start = location;
                    readString ('"', nullptr);
                    empty = location - start <= 1;
                }

                if (empty)
                    throw Failed();

                skipWhitespace();
                if (readChar() != ':')
                    throw Failed();

                readValue (name);

                skipWhitespace();
                if (matchIf (',')) continue;
                if (matchIf ('}')) break;

                throw Failed();
            }
        }

        /** An object, passed over; at the top level the three members the listing reads are
            kept (the last of a repeated name, as the parser keeps). */
        void readObject (juce::var* description, juce::var* tags, bool* patchIsObject)
        {
            const bool top = description != nullptr;

            readMembers (top, [&] (const juce::String& name)
            {
                if (top && name == "description")
                    readAny (description);
                else if (top && name == "tags")
                    readAny (tags);
                else if (top && name == "patch")
                    *patchIsObject = readAny (nullptr);
                else
                    readAny (nullptr);
            });
        }

        juce::var buildObject()
        {
            auto* object = new juce::DynamicObject();
            juce::var result (object);

            readMembers (true, [&] (const juce::String& name)
            {
                juce::var value;
                readAny (&value);
                object->getProperties().set (juce::Identifier (name), value);
            });

            return result;
        }

        /** An array, built into out when given. */
        void readArray (juce::Array<juce::var>* out)
        {
            for (;;)
            {
                skipWhitespace();

                if (matchIf (']'))
                    break;

                if (isEOF())
                    throw Failed();

                if (out != nullptr)
                {
                    juce::var value;
                    readAny (&value);
                    out->add (value);
                }
                else
                {
                    readAny (nullptr);
                }

                skipWhitespace();
                if (matchIf (',')) continue;
                if (matchIf (']')) break;

                throw Failed();
            }
        }

        void skipArray()    { readArray (nullptr); }

        juce::var buildArray()
        {
            juce::var result (juce::Array<juce::var>{});
            readArray (result.getArray());
            return result;
        }
    };
}

namespace
{
    bool readFields (const char* text, juce::String& description, juce::StringArray& tags)
    {
        juce::var descriptionValue, tagsValue;
        bool patchIsObject = false;

        // The walk recurses per level, like the parser: the same nesting limit applies.
        if (tracktion::engine::checkJsonNesting (text, std::strlen (text)).failed())
            return false;

        try
        {
            preset_listing_read_detail::Reader reader (text);
            if (! reader.readTopObject (descriptionValue, tagsValue, patchIsObject) || ! patchIsObject)
                return false;
        }
        catch (const preset_listing_read_detail::Reader::Failed&)
        {
            return false;
        }

        description = descriptionValue.toString().trim().substring (0, 200);
        tags.clear();

        if (auto* list = tagsValue.getArray())
            for (auto& t : *list)
            {
                if (tags.size() >= 12)
                    break;
                tags.add (t.toString().trim().substring (0, 32));
            }

        return true;
    }

    bool isAscii (const char* data, size_t size)
    {
        unsigned char any = 0;
        for (size_t i = 0; i < size; ++i)
            any |= (unsigned char) data[i];
        return any < 0x80;
    }
}

bool readListingFields (const juce::String& text, juce::String& description, juce::StringArray& tags)
{
    return readFields (text.getCharPointer().getAddress(), description, tags);
}

bool readListingFields (const char* data, size_t size, juce::String& description, juce::StringArray& tags)
{
    // The text juce::String::createStringFromData makes of bytes without a UTF-16 byte order
    // mark that are valid UTF-8 (after any UTF-8 mark) holds those very bytes: they are read
    // where they lie. Any other bytes are turned into text as it turns them.
    const auto* bytes = reinterpret_cast<const juce::uint8*> (data);

    if (size >= 2 && size <= (size_t) std::numeric_limits<int>::max()
         && ! juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
         && ! juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes))
    {
        auto* start = data;
        auto length = (int) size;

        if (length >= 3 && juce::CharPointer_UTF8::isByteOrderMark (start))
        {
            start += 3;
            length -= 3;
        }

        if (isAscii (start, (size_t) length) || juce::CharPointer_UTF8::isValidString (start, length))
            return readFields (start, description, tags);
    }

    return readListingFields (juce::String::createStringFromData (data, (int) size), description, tags);
}
}
