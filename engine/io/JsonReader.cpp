/*
 * Reads JSON text into juce::var values, or checks it without building them, within limits on
 * size, nesting and member counts. The public functions go through readChecked, which turns away
 * oversized text, mends malformed UTF-8 and turns a refusal into a result message. A Reader then
 * walks the bytes from left to right: readValue keeps the open containers on an explicit stack,
 * while readScalarOrOpen reads a leaf value or pushes a new container. Containers inside an
 * unbuilt one stay unbuilt too, except for the wanted members of a top-level object. A Reader
 * serves one text and is not reset for another.
 */
#include "JsonReader.h"
#include "CheckedNumbers.h"
#include "OutsideText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace tracktion::engine::json
{
namespace
{
    // Takes the place of a surrogate half that comes without its partner, because a lone surrogate
    // has no valid UTF-8 form.
    constexpr juce::juce_wchar replacementCharacter = 0xfffd;

    /** 2^63: the magnitude of the smallest int64; one less is the largest. */
    constexpr std::uint64_t largestMagnitude = (std::uint64_t) 1 << 63;

    // Why a read stopped. The nesting limit leaves the position null, and describe then gives the
    // bare message; the member limits do point into the text.
    struct Refusal
    {
        juce::String message;
        const char* at = nullptr;   ///< where a syntax error was found, or null
    };

    bool isHighSurrogate (std::uint32_t c) noexcept   { return c >= 0xd800 && c <= 0xdbff; }
    bool isLowSurrogate (std::uint32_t c) noexcept    { return c >= 0xdc00 && c <= 0xdfff; }
    bool isDigit (char c) noexcept                    { return c >= '0' && c <= '9'; }

    int hexValue (char c) noexcept
    {
        if (c >= '0' && c <= '9')  return c - '0';
        if (c >= 'a' && c <= 'f')  return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')  return c - 'A' + 10;
        return -1;
    }

    // Picks the shortest encoding for the value's range. For 0xe9 the two-byte branch gives 0xc0 |
    // 3 = 0xc3, then 0x80 | 0x29 = 0xa9. The caller must have replaced lone surrogates already, as
    // nothing here tests for them.
    void appendUtf8 (std::string& out, std::uint32_t c)
    {
        if (c < 0x80)
        {
            out += (char) c;
        }
        else if (c < 0x800)
        {
            out += (char) (0xc0 | (c >> 6));
            out += (char) (0x80 | (c & 0x3f));
        }
        else if (c < 0x10000)
        {
            out += (char) (0xe0 | (c >> 12));
            out += (char) (0x80 | ((c >> 6) & 0x3f));
            out += (char) (0x80 | (c & 0x3f));
        }
        else
        {
            out += (char) (0xf0 | (c >> 18));
            out += (char) (0x80 | ((c >> 12) & 0x3f));
            out += (char) (0x80 | ((c >> 6) & 0x3f));
            out += (char) (0x80 | (c & 0x3f));
        }
    }

    /** The walk over one text. Values are built where `build` asks for them; everything else
        is checked and passed over. */
    class Reader
    {
    public:
        // Keeps the text pointer and a reference to the limits without copying either, so both
        // must outlive the reader. The text needs no closing zero, because the walk is bounded by
        // end.
        Reader (const char* text, size_t numBytes, const ReadLimits& l)
            : p (text), end (text + numBytes), limits (l) {}

        /** The top-level value, into out when given. */
        bool readTop (TopLevel top, juce::var* out)
        {
            skipWhitespace();

            if (top == TopLevel::objectOrArray)
            {
                if (p >= end)
                    return true;   // nothing but white space: an empty var, as JUCE reads it

                if (*p != '{' && *p != '[')
                    return fail ("Expected '{' or '['", p);
            }

            // The walk stops once the first value is complete, so whatever comes after it in the
            // text is not looked at.
            return readValue (out);
        }

        /** Reads the top-level object, building only the wanted members. */
        bool readWantedMembers (WantedMember* wanted, size_t numWanted)
        {
            skipWhitespace();

            if (p >= end || *p != '{')
                return fail (p >= end ? "Expected an object" : "Expected '{'", p);

            // Must be set before readValue runs: open looks at this pointer to mark the outermost
            // object as the one whose members are matched. Passing null as the output leaves
            // everything else unbuilt.
            this->wanted = wanted;
            this->numWanted = numWanted;
            return readValue (nullptr);
        }

        Refusal refusal;

    private:
        /** An open object or array. */
        struct Frame
        {
            juce::var container;                       ///< void when it is not built
            // This and items point into data that the container's var holds on the heap, so they
            // stay good when the frame is moved, for instance as the stack grows.
            juce::NamedValueSet* properties = nullptr;
            juce::Array<juce::var>* items = nullptr;
            const char* opened = nullptr;              ///< just past its bracket
            bool isObject = false;
            bool top = false;                          ///< the top-level object of readWantedMembers
            int members = 0;
            juce::Identifier name;                     ///< the member whose value is being read
            juce::var* keepInto = nullptr;             ///< where that value goes (wanted members)
        };

        const char* p;
        const char* const end;
        const ReadLimits& limits;
        std::vector<Frame> stack;
        // Shared by names and string values, and cleared at the start of each readString. A name
        // must therefore be compared or copied before the member's value is read.
        std::string stringBuffer;
        WantedMember* wanted = nullptr;
        size_t numWanted = 0;
        // Runs over the whole text and is not reset per object, so many middling objects count
        // together towards the limit just as one large one does.
        juce::int64 memberLookups = 0;

        bool fail (const char* message, const char* at)
        {
            refusal.message = message;
            refusal.at = at;
            return false;
        }

        //==============================================================================
        /** JUCE's white space: ASCII's, and past ASCII whatever iswspace says in the
            program's locale. */
        void skipWhitespace()
        {
            while (p < end)
            {
                const auto b = (unsigned char) *p;

                if (b == ' ' || (b >= 9 && b <= 13))
                {
                    ++p;
                    continue;
                }

                if (b < 0x80)
                    return;

                // Decodes from a copy, so that p still stands on the character when it turns out
                // not to be white space.
                auto next = p;
                if (! juce::CharacterFunctions::isWhitespace (decode (next)))
                    return;
                p = next;
            }
        }

        /** The character at q (well-formed UTF-8, q < end), stepping past it. */
        juce::juce_wchar decode (const char*& q) const noexcept
        {
            juce::CharPointer_UTF8 c (q);
            const auto ch = c.getAndAdvance();
            // Held at end so that the remaining length, end - p, cannot go negative in the tests
            // that rely on it.
            q = std::min<const char*> (c.getAddress(), end);
            return ch;
        }

        // Called with the first letter already consumed. On a mismatch p stays put, and what
        // follows the word is left to the caller: in an array, "truex" fails when the x is found
        // in place of a comma or bracket.
        bool matchWord (const char* rest)
        {
            const auto n = std::strlen (rest);
            if ((size_t) (end - p) < n || std::memcmp (p, rest, n) != 0)
                return false;
            p += n;
            return true;
        }

        //==============================================================================
        /** Reads one value and, for an object or an array, everything inside it, with a stack
            of its own in place of recursion. */
        bool readValue (juce::var* out)
        {
            juce::var value;

            if (! readScalarOrOpen (out != nullptr, value))
                return false;

            // A turn stores the value just read in the innermost container, or goes straight to
            // the first member when justOpened is set. For [[1]], two frames are pushed and 1 is
            // added to the inner array; its bracket makes that array the current value, which the
            // next turn adds to the outer one. The last bracket empties the stack, and the value
            // goes to out.
            for (;;)
            {
                if (stack.empty())
                {
                    if (out != nullptr)
                        *out = std::move (value);
                    return true;
                }

                // Valid until the stack changes. Opening or closing a container may move or
                // destroy this frame, so the reference must not be used after readScalarOrOpen or
                // close and is fetched again on the next turn.
                auto& top = stack.back();

                if (! justOpened)
                {
                    // A value of the innermost container has just been read.
                    if (top.isObject)
                    {
                        // When a name occurs twice, the later value replaces the earlier one, both
                        // here and in the property set below.
                        if (top.keepInto != nullptr)
                            *top.keepInto = std::move (value);
                        else if (top.properties != nullptr)
                            top.properties->set (top.name, std::move (value));
                    }
                    else if (top.items != nullptr)
                    {
                        top.items->add (std::move (value));
                    }

                    skipWhitespace();

                    if (p < end && *p == ',')
                    {
                        ++p;
                    }
                    else if (p < end && *p == (top.isObject ? '}' : ']'))
                    {
                        ++p;
                        if (! close (value))
                            return false;
                        continue;
                    }
                    else
                    {
                        return fail (top.isObject ? "Expected ',' or '}'" : "Expected ',' or ']'", p);
                    }
                }

                justOpened = false;

                // The next member or item, or the end of the container (also after a comma).
                if (top.isObject)
                {
                    skipWhitespace();
                    const auto at = p;

                    // Reached for an empty object and after a trailing comma, so {} and {"a":1,}
                    // are both accepted.
                    if (p < end && *p == '}')
                    {
                        ++p;
                        if (! close (value))
                            return false;
                        continue;
                    }

                    if (p >= end)
                        return fail ("Unexpected EOF in object declaration", top.opened);

                    if (*p != '"')
                        return fail ("Expected a property name in double-quotes", at);

                    ++p;
                    const auto nameAt = p;
                    // The top object of readWantedMembers is not built, yet its names are needed
                    // for matching. Names in other unbuilt objects are checked without being
                    // copied.
                    const bool buildName = top.properties != nullptr || top.top;

                    if (! readString ('"', buildName))
                        return false;

                    // An unbuilt name leaves the buffer empty, so its length is judged by position
                    // instead: p is past the closing quote, and a distance of 1 from nameAt means
                    // nothing stood between the quotes.
                    if (buildName ? stringBuffer.empty() : p - nameAt <= 1)
                        return fail ("Invalid property name", nameAt);

                    // Counts repeated names as well, and applies to unbuilt objects too. With a
                    // limit of 3, the fourth member is refused.
                    if (++top.members > limits.maxMembers)
                        return fail ("the object holds too many members", nameAt);

                    // Bounds the total work of adding members, since a property set is searched
                    // from its start for an existing name. Four different names add 0 + 1 + 2 + 3
                    // = 6 lookups, so the sum grows with the square of the object's size. Unbuilt
                    // objects do no such search and are not counted.
                    if (top.properties != nullptr && (memberLookups += top.properties->size()) > limits.maxMemberLookups)
                        return fail ("the text's objects hold too many members", nameAt);

                    // Cleared for each member; otherwise the value of an unwanted member would
                    // overwrite the wanted one read before it.
                    top.keepInto = nullptr;
                    bool* kindInto = nullptr;

                    if (top.top)
                    {
                        // The search goes on after a match, so if the caller lists a name twice,
                        // the last entry receives the value. Either pointer of an entry may be
                        // null: without a value pointer the member is checked but not built.
                        for (size_t i = 0; i < numWanted; ++i)
                            if (stringBuffer == wanted[i].name)
                            {
                                top.keepInto = wanted[i].value;
                                kindInto = wanted[i].isObject;
                            }
                    }
                    else if (top.properties != nullptr)
                    {
                        top.name = juce::Identifier (juce::String::fromUTF8 (stringBuffer.data(), (int) stringBuffer.size()));
                    }

                    skipWhitespace();

                    if (p >= end || *p != ':')
                        return fail ("Expected ':'", p);
                    ++p;

                    // Records whether the value is an object by peeking at its first character,
                    // before it is read. The white space has to go first, or the peek would see a
                    // blank instead of the brace.
                    if (kindInto != nullptr)
                    {
                        skipWhitespace();
                        *kindInto = p < end && *p == '{';
                    }

                    if (! readScalarOrOpen (top.keepInto != nullptr || top.properties != nullptr, value))
                        return false;
                }
                else
                {
                    skipWhitespace();

                    // Ends an empty array or follows a trailing comma, so [] and [1,] pass. [1,,2]
                    // does not, because readScalarOrOpen finds no value starting with a comma.
                    if (p < end && *p == ']')
                    {
                        ++p;
                        if (! close (value))
                            return false;
                        continue;
                    }

                    if (p >= end)
                        return fail ("Unexpected EOF in array declaration", top.opened);

                    if (! readScalarOrOpen (top.items != nullptr, value))
                        return false;
                }
            }
        }

        /** Set when the value just read opened a container, whose first member or item comes
            next. */
        bool justOpened = false;

        /** Ends the innermost container: it becomes the value just read. */
        bool close (juce::var& value)
        {
            // The container is moved out before its frame is popped. With justOpened cleared, the
            // next turn of readValue treats it like any other finished value and hands it to its
            // parent, or to the caller if none is left.
            value = std::move (stack.back().container);
            stack.pop_back();
            justOpened = false;
            return true;
        }

        bool open (bool isObject, bool build)
        {
            // Tested before the push, so the stack never holds more than maxDepth frames. With a
            // limit of 2, [[1]] is read and the third bracket of [[[1]]] is refused.
            if ((int) stack.size() >= limits.maxDepth)
            {
                refusal.message = "the text nests deeper than " + juce::String (limits.maxDepth) + " levels";
                refusal.at = nullptr;
                return false;
            }

            Frame f;
            f.isObject = isObject;
            f.opened = p;
            f.top = isObject && stack.empty() && wanted != nullptr;

            if (build)
            {
                if (isObject)
                {
                    // The var takes a reference to the new object at once, so the object is freed
                    // with the frame if the read fails later.
                    auto* object = new juce::DynamicObject();
                    f.container = juce::var (object);
                    f.properties = &object->getProperties();
                }
                else
                {
                    f.container = juce::var (juce::Array<juce::var>());
                    f.items = f.container.getArray();
                }
            }

            stack.push_back (std::move (f));
            justOpened = true;
            return true;
        }

        /** One value: a string, number or literal into value (when built), or the opening
            of an object or array, pushed. */
        bool readScalarOrOpen (bool build, juce::var& value)
        {
            skipWhitespace();
            const auto at = p;
            // Clears what the previous value left behind. A value that is not built, and the
            // literal null, therefore both come out as a void var.
            value = juce::var();

            if (p >= end)
                return fail ("Syntax error", at);

            const auto c = *p++;

            switch (c)
            {
                case '{':   return open (true, build);
                case '[':   return open (false, build);

                case '"':
                case '\'':
                    if (! readString (c, build))
                        return false;
                    if (build)
                        value = juce::String::fromUTF8 (stringBuffer.data(), (int) stringBuffer.size());
                    return true;

                // White space between the sign and the digits is let through, so "- 5" reads as
                // -5. The sign is passed on as a flag because readNumber begins at the first
                // digit.
                case '-':
                    skipWhitespace();
                    return readNumber (true, build, value);

                case '0': case '1': case '2': case '3': case '4':
                case '5': case '6': case '7': case '8': case '9':
                    // Steps back so that readNumber sees the digit that chose this case.
                    --p;
                    return readNumber (false, build, value);

                case 't':
                    if (matchWord ("rue"))  { value = true; return true; }
                    break;

                case 'f':
                    if (matchWord ("alse")) { value = false; return true; }
                    break;

                case 'n':
                    if (matchWord ("ull"))  return true;
                    break;

                default:
                    break;
            }

            return fail ("Syntax error", at);
        }

        //==============================================================================
        /** The characters of a string after its opening quote, into stringBuffer when built. */
        bool readString (char quote, bool build)
        {
            stringBuffer.clear();

            for (;;)
            {
                // Runs of plain bytes go as they are: the text is well-formed UTF-8.
                const auto* run = p;
                while (p < end && *p != quote && *p != '\\')
                    ++p;

                if (build && p != run)
                    stringBuffer.append (run, (size_t) (p - run));

                if (p >= end)
                    return fail ("Unexpected EOF in string constant", p);

                // Steps past the closing quote or the backslash; the loop above can have stopped
                // on nothing else once end is ruled out.
                if (*p++ == quote)
                    return true;

                // An escape.
                const auto errorAt = p;

                if (p >= end)
                    return fail ("Unexpected EOF in string constant", p);

                std::uint32_t c = (unsigned char) *p;

                switch (c)
                {
                    case 'a':  c = '\a'; ++p; break;
                    case 'b':  c = '\b'; ++p; break;
                    case 'f':  c = '\f'; ++p; break;
                    case 'n':  c = '\n'; ++p; break;
                    case 'r':  c = '\r'; ++p; break;
                    case 't':  c = '\t'; ++p; break;

                    case 'u':
                    {
                        ++p;
                        if (! readHex4 (c))
                            return fail ("Syntax error in unicode escape sequence", errorAt);

                        if (isHighSurrogate (c))
                        {
                            std::uint32_t low = 0;
                            auto q = p;

                            if (end - q >= 6 && q[0] == '\\' && q[1] == 'u')
                            {
                                p += 2;
                                if (readHex4 (low) && isLowSurrogate (low))
                                    c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
                                else
                                {
                                    p = q;   // the next escape is read on its own
                                    c = replacementCharacter;
                                }
                            }
                            else
                            {
                                c = replacementCharacter;
                            }
                        }
                        else if (isLowSurrogate (c))
                        {
                            c = replacementCharacter;
                        }

                        if (c == 0)
                            return fail ("Unexpected EOF in string constant", p);
                        break;
                    }

                    default:
                    {
                        // Any other escaped character stands for itself ("\"", "\\", "\/", "\x").
                        if (c < 0x80)
                        {
                            ++p;
                        }
                        else
                        {
                            const auto* from = p;
                            decode (p);
                            if (build)
                                stringBuffer.append (from, (size_t) (p - from));
                            // The bytes were copied as they stand, so the append at the foot of
                            // the loop must be skipped or the character would be written twice.
                            continue;
                        }
                        break;
                    }
                }

                if (build)
                    appendUtf8 (stringBuffer, c);
            }
        }

        // Steps past the four digits only on success. "00e9" builds up 0, 0, 0xe, 0xe9. A bad
        // digit leaves p where it was, while a text too short for four digits moves p to end.
        bool readHex4 (std::uint32_t& value)
        {
            if (end - p < 4)
            {
                p = end;
                return false;
            }

            value = 0;
            for (int i = 0; i < 4; ++i)
            {
                const int digit = hexValue (p[i]);
                if (digit < 0)
                    return false;
                value = (value << 4) | (std::uint32_t) digit;
            }

            p += 4;
            return true;
        }

        //==============================================================================
        bool isNumberEnd() const
        {
            if (p >= end)
                return true;

            const auto b = (unsigned char) *p;

            if (b == ',' || b == '}' || b == ']' || b == ' ' || (b >= 9 && b <= 13))
                return true;

            if (b < 0x80)
                return false;

            auto q = p;
            return juce::CharacterFunctions::isWhitespace (decode (q));
        }

        /** A number from its first digit (after any minus sign and white space), as JUCE reads
            it: digits alone make a whole number; a point or an exponent makes a double. */
        bool readNumber (bool negative, bool build, juce::var& value)
        {
            const auto* first = p;

            if (p >= end || ! isDigit (*p))
                return fail ("Syntax error in number", p);

            while (p < end && isDigit (*p))
                ++p;

            const auto integerDigits = p - first;

            if (p < end && (*p == '.' || *p == 'e' || *p == 'E'))
            {
                // As readDoubleValue reads: digits with at most one point among them, then an
                // exponent only when digits follow its letter and sign.
                if (*p == '.')
                    for (++p; p < end && isDigit (*p); ++p) {}

                // The letter is taken only when a digit follows it. In "1e" or "1e+", p stays on
                // the e, the number counts as read, and the container then refuses the letter as
                // neither comma nor bracket.
                if (p < end && (*p == 'e' || *p == 'E'))
                {
                    auto q = p + 1;
                    if (q < end && (*q == '+' || *q == '-'))
                        ++q;
                    if (q < end && isDigit (*q))
                        for (p = q; p < end && isDigit (*p); ++p) {}
                }

                if (build)
                {
                    const auto d = checked::decimalToDouble (first, (size_t) (p - first));
                    value = negative ? -d : d;
                }
                return true;
            }

            // Whole numbers need a delimiter right after them, so "12a" is refused here. Leading
            // zeros pass: "007" is 7.
            if (! isNumberEnd())
                return fail ("Syntax error in number", p);

            if (! build)
                return true;

            // A whole number: int below 2^31 in magnitude, else int64, as JUCE makes it; past
            // the range of int64, the nearest double.
            std::uint64_t magnitude = 0;
            bool fits = true;

            for (auto* d = first; fits && d < p; ++d)
            {
                const auto digit = (std::uint64_t) (*d - '0');
                // Asks before multiplying whether the result stays within 2^63, so an overflow is
                // caught instead of wrapping. With 922337203685477580 so far, a digit 8 still
                // fits, since (2^63 - 8) / 10 is that same number; a 9 does not.
                fits = magnitude <= (largestMagnitude - digit) / 10;
                magnitude = magnitude * 10 + digit;
            }

            // The negative side reaches one further: -9223372036854775808 remains an int64, while
            // the same digits without the sign become a double.
            if (! fits || magnitude > (negative ? largestMagnitude : largestMagnitude - 1))
            {
                const auto d = checked::decimalToDouble (first, (size_t) integerDigits);
                value = negative ? -d : d;
                return true;
            }

            // Negated while still unsigned, because 2^63 has no positive int64 counterpart that
            // could be negated.
            const auto signedValue = negative ? (juce::int64) (0 - magnitude) : (juce::int64) magnitude;
            // The choice goes by magnitude alone: 2147483647 becomes an int, while 2147483648 and
            // -2147483648 both become int64.
            value = (magnitude >> 31) != 0 ? juce::var (signedValue) : juce::var ((int) signedValue);
            return true;
        }
    };

    /** JUCE's "line:column: error: message", counting characters from the start. */
    juce::String describe (const Refusal& refusal, const char* start, const char* end)
    {
        if (refusal.at == nullptr)
            return refusal.message;

        int line = 1, column = 1;
        auto* q = start;
        const auto* stop = std::min (refusal.at, end);

        while (q < stop)
        {
            const auto b = (unsigned char) *q;
            ++column;

            if (b == '\n')
            {
                column = 1;
                ++line;
            }

            // One step per character: past its lead byte and continuation bytes.
            ++q;
            while (q < stop && ((unsigned char) *q & 0xc0) == 0x80)
                ++q;
        }

        return juce::String (line) + ":" + juce::String (column) + ": error: " + refusal.message;
    }

    /** Runs a read over checked bytes: the text as it stands when it is clean UTF-8, else as
        textFromOutside mends it. */
    template <typename Read>
    juce::Result readChecked (const char* utf8, size_t numBytes, const ReadLimits& limits, Read&& read)
    {
        // Measured on the bytes as they were passed in, before any mending and before the text is
        // scanned.
        if (numBytes > limits.maxBytes)
            return juce::Result::fail ("the text is larger than " + juce::String ((juce::int64) limits.maxBytes) + " bytes");

        // Declared out here because the reader and describe go on pointing into it after the block
        // below ends. Error positions then refer to the mended text, not to the original bytes.
        juce::String mended;

        if (numBytes > 0 && ! isCleanUtf8 (utf8, numBytes))
        {
            mended = textFromOutside (utf8, numBytes);
            utf8 = mended.toRawUTF8();
            numBytes = mended.getNumBytesAsUTF8();
        }

        Reader reader (utf8, numBytes, limits);

        if (read (reader))
            return juce::Result::ok();

        return juce::Result::fail (describe (reader.refusal, utf8, utf8 + numBytes));
    }
}

juce::Result parse (const char* utf8, size_t numBytes, juce::var& result, TopLevel top, const ReadLimits& limits)
{
    juce::var value;
    auto outcome = readChecked (utf8, numBytes, limits, [&] (Reader& r) { return r.readTop (top, &value); });
    // On failure the result is emptied, so a caller sees neither a half-built value nor what the
    // variable held before.
    result = outcome.wasOk() ? std::move (value) : juce::var();
    return outcome;
}

juce::Result parse (const juce::String& text, juce::var& result, TopLevel top, const ReadLimits& limits)
{
    return parse (text.toRawUTF8(), text.getNumBytesAsUTF8(), result, top, limits);
}

// Applies the same grammar and limits as parse, except that the lookup limit does not come into
// play, since no object is built.
juce::Result check (const char* utf8, size_t numBytes, TopLevel top, const ReadLimits& limits)
{
    return readChecked (utf8, numBytes, limits, [&] (Reader& r) { return r.readTop (top, nullptr); });
}

// Values go straight into the caller's places as they are read. Wanted members missing from the
// text leave their places untouched, so the caller should set defaults first, and after a failure
// some places may already hold new values.
juce::Result readTopMembers (const char* utf8, size_t numBytes, WantedMember* wanted, size_t numWanted, const ReadLimits& limits)
{
    return readChecked (utf8, numBytes, limits, [&] (Reader& r) { return r.readWantedMembers (wanted, numWanted); });
}
}
