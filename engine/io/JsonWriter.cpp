/*
 * Turns a juce::var into JSON text, either on one line or laid out with two spaces of indent for
 * each level. Every public function here fills a Writer, whose value method walks the tree depth
 * first and appends to one string; the result is then handed out as a juce::String, a std::string
 * or a single stream write. A WrittenObject may carry ready texts of its members, which one-line
 * writes copy in place of walking those values again. Two things outlive a call, both kept per
 * thread: the texts of doubles already written, and the buffer that toString reuses.
 */
#include "JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <typeinfo>
#include <unordered_map>

namespace tracktion::engine::json
{
namespace
{
    constexpr int indentSize = 2;
    constexpr char hexDigits[] = "0123456789abcdef";

    /** A finite double as JUCE writes it. A whole number between 1e-5 and 1e6 is written with
        one decimal ("-120.0"), as JUCE writes it; any other is written by JUCE once and then
        taken from this thread's texts of the values it wrote (a snapshot writes the same
        values many times over; JUCE writes each through a stream). */
    void appendDouble (std::string& out, double d)
    {
        const double magnitude = std::abs (d);

        // The value 3.0 passes and comes out as "3.0", while 2.5 fails the last test. Zero fails
        // the lower bound, so it is written through the table below as well.
        if (magnitude > 1.0e-5 && magnitude < 1.0e6 && d == std::trunc (d))
        {
            // Room to spare: a magnitude below a million needs at most six digits and a sign.
            char digits[24];
            const auto end = std::to_chars (digits, digits + sizeof (digits), (long long) d).ptr;
            out.append (digits, (size_t) (end - digits));
            out.append (".0", 2);
            return;
        }

        // Keyed by the bit pattern, not by the value, so that 0.0 and -0.0, which compare equal,
        // keep separate texts.
        thread_local std::unordered_map<std::uint64_t, std::string> written;
        std::uint64_t bits;
        std::memcpy (&bits, &d, sizeof (bits));

        if (const auto found = written.find (bits); found != written.end())
        {
            out.append (found->second);
            return;
        }

        // Held to a bound: the values a session writes repeat, the meters' ones among them.
        if (written.size() >= 16384)
            written.clear();

        // The table is emptied before this insertion, never after it, as the reference taken here
        // must stay valid until the text is appended.
        const auto& text = written.emplace (bits, juce::var (d).toString().toStdString()).first->second;
        out.append (text);
    }

    /** Writes into one growing buffer: JUCE's writer makes a stream call per character. */
    struct Writer
    {
        std::string out;
        // The line break used unless the caller sets another; writeToStream puts the stream's own
        // here. The length must be changed along with the pointer, as line() relies on it.
        const char* newLine = "\r\n";
        size_t newLineLength = 2;

        void text (const char* s, size_t n)     { out.append (s, n); }
        void text (const char* s)               { out.append (s); }
        void text (const juce::String& s)       { out.append (s.toRawUTF8()); }
        void line()                             { out.append (newLine, newLineLength); }
        void spaces (int n)                     { out.append ((size_t) n, ' '); }

        void escape16 (std::uint32_t unit)
        {
            const char e[6] = { '\\', 'u', hexDigits[(unit >> 12) & 15], hexDigits[(unit >> 8) & 15],
                                hexDigits[(unit >> 4) & 15], hexDigits[unit & 15] };
            out.append (e, 6);
        }

        // Appends the text escaped but without the quotes around it, which the callers add where
        // they want them. The input must end in a zero byte; the output is pure ASCII.
        void string (const char* utf8)
        {
            const char* p = utf8;

            for (;;)
            {
                // Plain printable ASCII goes out in runs.
                const char* run = p;
                // The terminating zero fails the first test, so the run cannot go past the end of
                // the text.
                while (*p >= 32 && *p < 127 && *p != '"' && *p != '\\')
                    ++p;
                if (p != run)
                    out.append (run, (size_t) (p - run));

                const auto byte = (unsigned char) *p;

                if (byte == 0)
                    return;

                if (byte < 128)
                {
                    ++p;
                    switch (byte)
                    {
                        case '"':   text ("\\\"", 2); break;
                        case '\\':  text ("\\\\", 2); break;
                        case '\b':  text ("\\b", 2); break;
                        case '\f':  text ("\\f", 2); break;
                        case '\t':  text ("\\t", 2); break;
                        case '\r':  text ("\\r", 2); break;
                        case '\n':  text ("\\n", 2); break;
                        default:    escape16 (byte); break;   // the other control characters and DEL
                    }
                    continue;
                }

                // Decoded as JUCE decodes it, so that even a malformed sequence comes out the same.
                juce::CharPointer_UTF8 decoder (p);
                const auto c = (std::uint32_t) decoder.getAndAdvance();
                p = decoder.getAddress();

                // JSON escapes hold 16 bits, so a larger character becomes a surrogate pair. For
                // U+1F600 the remainder is 0xf600: its upper bits, 0x3d, give d83d and its lower
                // ten, 0x200, give de00.
                if (c >= 0x10000)
                {
                    escape16 ((std::uint16_t) (0xd800 + ((c - 0x10000) >> 10)));
                    escape16 ((std::uint16_t) (0xdc00 + ((c - 0x10000) & 0x3ff)));
                }
                else
                {
                    escape16 (c);
                }
            }
        }

        // The indent is that of the line on which the value starts: children go two spaces deeper
        // and the closing bracket returns to it. It has no effect on one-line text. Each nested
        // array or object takes a further level of the call stack.
        void value (const juce::var& v, int indent, bool oneLine)
        {
            if (v.isString())
            {
                out += '"';
                string (v.toString().toRawUTF8());
                out += '"';
            }
            else if (v.isVoid())        text ("null", 4);
            else if (v.isUndefined())   text ("undefined", 9);
            else if (v.isBool())        static_cast<bool> (v) ? text ("true", 4) : text ("false", 5);
            else if (v.isDouble())
            {
                // JSON has no infinity or NaN, so these become null, and appendDouble only meets
                // finite values.
                if (std::isfinite (static_cast<double> (v)))
                    appendDouble (out, static_cast<double> (v));
                else
                    text ("null", 4);
            }
            else if (auto* array = v.getArray())
            {
                out += '[';

                // An empty array stays "[]" in both layouts, whereas a laid-out empty object has a
                // line break between its braces.
                if (! array->isEmpty())
                {
                    if (! oneLine)
                        line();

                    for (int i = 0; i < array->size(); ++i)
                    {
                        if (! oneLine)
                            spaces (indent + indentSize);

                        value (array->getReference (i), indent + indentSize, oneLine);

                        // The comma goes between elements only, but in the laid-out form the last
                        // element ends its line too, so that the bracket stands on a line of its
                        // own.
                        if (i < array->size() - 1)
                            oneLine ? text (", ", 2) : (out += ',', line());
                        else if (! oneLine)
                            line();
                    }

                    if (! oneLine)
                        spaces (indent);
                }

                out += ']';
            }
            else if (v.isObject())
            {
                if (auto* object = v.getDynamicObject())
                {
                    // Kept texts are one-line texts: a laid-out write writes every value. Told
                    // by its exact type, which is cheaper than a cast up the hierarchy.
                    const auto* kept = oneLine && typeid (*object) == typeid (WrittenObject)
                                         ? static_cast<const WrittenObject*> (object) : nullptr;
                    objectValue (object->getProperties(), indent, oneLine, kept != nullptr ? kept->writtenValues() : nullptr);
                }
            }
            else
            {
                // Whole numbers arrive here, and their text needs neither quotes nor escapes.
                text (v.toString());
            }
        }

        void objectValue (const juce::NamedValueSet& properties, int indent, bool oneLine,
                          const WrittenValues* written = nullptr)
        {
            out += '{';
            if (! oneLine)
                line();

            const int n = properties.size();
            // Kept texts are matched to members by position, so they count only when there is
            // exactly one for each member. They must also be in the order of the properties:
            // nothing here compares a text with its name or value.
            const bool whole = written != nullptr && (int) written->size() == n;

            for (int i = 0; i < n; ++i)
            {
                if (! oneLine)
                    spaces (indent + indentSize);

                out += '"';
                string (properties.getName (i).getCharPointer().getAddress());
                text ("\": ", 3);

                // An empty kept text means that none was kept for this member, and its value is
                // written afresh. Any other is copied unchanged, so it must already be complete
                // one-line JSON, such as oneLineText returns.
                if (const auto* kept = whole ? &(*written)[(size_t) i] : nullptr; kept != nullptr && ! kept->empty())
                    out.append (*kept);
                else
                    value (properties.getValueAt (i), indent + indentSize, oneLine);

                if (i < n - 1)
                    oneLine ? text (", ", 2) : (out += ',', line());
                else if (! oneLine)
                    line();
            }

            if (! oneLine)
                spaces (indent);

            out += '}';
        }
    };
}

juce::String toString (const juce::var& value, bool allOnOneLine, int)
{
    // Written into this thread's buffer, which keeps its room: a text of megabytes (a snapshot,
    // written again and again) is not copied again at each doubling.
    thread_local std::string buffer;
    thread_local bool inUse = false;

    // A call made while this thread is already inside toString writes into a string of its own and
    // leaves the shared buffer alone.
    if (inUse)
    {
        Writer w;
        w.value (value, 0, allOnOneLine);
        return juce::String::fromUTF8 (w.out.data(), (int) w.out.size());
    }

    // Resets the flag on every way out, an exception included; otherwise later calls on this
    // thread would no longer use the buffer.
    const juce::ScopedValueSetter<bool> using_ (inUse, true);
    Writer w;
    w.out.swap (buffer);
    w.out.clear();
    w.value (value, 0, allOnOneLine);
    auto written = juce::String::fromUTF8 (w.out.data(), (int) w.out.size());
    // Hands the grown buffer back for the next call, once the text has been copied into the
    // result.
    w.out.swap (buffer);
    return written;
}

void writeToStream (juce::OutputStream& out, const juce::var& value, bool allOnOneLine, int)
{
    Writer w;
    // The writer keeps a bare pointer into this string, so it has to live until the value has been
    // written.
    const auto& newLine = out.getNewLineString();
    w.newLine = newLine.toRawUTF8();
    w.newLineLength = (size_t) newLine.getNumBytesAsUTF8();
    w.value (value, 0, allOnOneLine);
    out.write (w.out.data(), w.out.size());
}

std::string oneLineText (const juce::var& value)
{
    Writer w;
    w.value (value, 0, true);
    // A member is not moved implicitly on return, so without the move the whole text would be
    // copied.
    return std::move (w.out);
}

WrittenObject::WrittenObject (const juce::NamedValueSet& properties, std::shared_ptr<const WrittenValues> kept)
    : texts (std::move (kept))
{
    // Assigned to the set directly, as going through setProperty would drop the texts just taken
    // over.
    getProperties() = properties;
}

void WrittenObject::setProperty (const juce::Identifier& name, const juce::var& newValue)
{
    // All the texts go, not just the one for this name, so the next write builds every member from
    // its current value. Only this object's share is released; other holders keep theirs.
    texts.reset();
    DynamicObject::setProperty (name, newValue);
}

void WrittenObject::removeProperty (const juce::Identifier& name)
{
    // Removing a member shifts the positions of those after it, by which the texts are matched.
    texts.reset();
    DynamicObject::removeProperty (name);
}

// Writes the text as a complete JSON string, quotes included, in a single call to the stream.
void writeString (juce::OutputStream& out, const juce::String& text)
{
    Writer w;
    w.out += '"';
    w.string (text.toRawUTF8());
    w.out += '"';
    out.write (w.out.data(), w.out.size());
}

// Gives the same escapes as writeString but no surrounding quotes, for a caller that supplies its
// own.
juce::String escapeString (const juce::String& text)
{
    Writer w;
    w.string (text.toRawUTF8());
    return juce::String::fromUTF8 (w.out.data(), (int) w.out.size());
}
}
