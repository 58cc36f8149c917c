#include "SynthPresets.h"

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
        explicit Reader (const juce::String& text) : location (text.getCharPointer()) {}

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
        juce::String::CharPointerType location;

        void skipWhitespace()            { location = location.findEndOfWhitespace(); }
        juce::juce_wchar readChar()      { return location.getAndAdvance(); }
        juce::juce_wchar peekChar() const { return *location; }
        bool matchIf (char c)            { if (peekChar() == (juce::juce_wchar) c) { ++location; return true; } return false; }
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

            switch (readChar())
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
                        *out = stringValue (*original);
                    else
                        readString (*original, nullptr);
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
                    const auto asDouble = juce::CharacterFunctions::readDoubleValue (location);
                    if (out != nullptr)
                        *out = juce::var (isNegative ? -asDouble : asDouble);
                    return;
                }

                if (juce::CharacterFunctions::isWhitespace (c) || c == ',' || c == '}' || c == ']' || c == 0)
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
                if (decodeNames)
                    name = stringValue ('"');
                else
                {
                    // An escape never reads as nothing, so only an empty name reads one character.
                    const auto* start = location.getAddress();
                    readString ('"', nullptr);
                    name = location.getAddress() - start > 1 ? juce::String ("x") : juce::String();
                }

                if (name.isEmpty())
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

bool readListingFields (const juce::String& text, juce::String& description, juce::StringArray& tags)
{
    juce::var descriptionValue, tagsValue;
    bool patchIsObject = false;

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
}
