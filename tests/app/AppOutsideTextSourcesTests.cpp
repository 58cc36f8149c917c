// No juce::String is made from bytes that came from outside the program except through
// engine/io/OutsideText: the sources of daw/ and engine/ are scanned for the framework's ways of
// turning bytes into text (reading a file, stream, process or environment as text, decoding a
// buffer as UTF-8, a memory block's bytes as text), with comments and the insides of string
// literals set aside and calls read across line breaks. Each use outside OutsideText.cpp fails
// the test by file and line unless the list below allows it, each entry with its reason.
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace outside_sources
{
    // The answer for "not found". The bracket finders below return it as well, so callers test
    // their result the same way as that of find().
    constexpr auto npos = std::string::npos;

    // The cast matters for bytes above 127: where char is signed they are negative, and the ctype
    // functions are undefined for negative values other than EOF.
    bool isIdentChar (char c)   { return std::isalnum ((unsigned char) c) || c == '_'; }
    bool isSpace (char c)       { return std::isspace ((unsigned char) c) != 0; }

    /** The end of the identifier that starts at `from`. */
    size_t identifierEnd (const std::string& s, size_t from)
    {
        // Returns `from` itself when no identifier starts there. Callers compare the two to notice
        // an empty name.
        while (from < s.size() && isIdentChar (s[from]))
            ++from;
        return from;
    }

    /** The start of the identifier that ends just before `end`. */
    size_t identifierStart (const std::string& s, size_t end)
    {
        // `end` is exclusive, so the character looked at is the one before it. The result equals
        // `end` when no identifier stands there.
        while (end > 0 && isIdentChar (s[end - 1]))
            --end;
        return end;
    }

    /** The source with comments and the insides of string and character literals turned into
        spaces (newlines kept, so offsets and lines stay the file's). Quotes stay, so a literal
        still reads as `"   "`. */
    std::string blanked (const std::string& s)
    {
        // Decisions are made on s and changes go into the copy, so blanking one part cannot change
        // how a later part is read.
        std::string out (s);
        const size_t n = s.size();
        auto blank = [&] (size_t from, size_t to)
        {
            // The limit at n is needed because a range may reach past the text: an escape skips
            // two characters, even when the backslash is the last one.
            for (auto k = from; k < to && k < n; ++k)
                if (out[k] != '\n')
                    out[k] = ' ';
        };

        // A literal that opens at i, to its closing quote (escapes skipped) or the line's end.
        auto blankQuoted = [&] (size_t i)
        {
            // For `"a\"b"` with the opening quote at 0, j goes 1, 2, then over the escaped quote
            // to 4, and stops at the closing quote at 5. Positions 1 to 4 are blanked and the scan
            // goes on at 6. Stopping at a line end keeps an unpaired quote from swallowing the
            // code after it.
            size_t j = i + 1;
            while (j < n && s[j] != s[i] && s[j] != '\n')
                j += s[j] == '\\' ? 2 : 1;
            blank (i + 1, j);
            return j + 1;
        };

        for (size_t i = 0; i < n;)
        {
            const char c = s[i];

            if (c == '/' && i + 1 < n && s[i + 1] == '/')
            {
                // The end is the newline itself, which stays in place and is read as ordinary text
                // next. A comment on the last line may have none and then runs to the end.
                auto end = s.find ('\n', i);
                end = end == npos ? n : end;
                blank (i, end);
                i = end;
            }
            else if (c == '/' && i + 1 < n && s[i + 1] == '*')
            {
                auto end = s.find ("*/", i + 2);
                end = end == npos ? n : end + 2;
                blank (i, end);
                i = end;
            }
            else if (c == '"')
            {
                // The word directly before the quote decides how the literal ends. The whole word
                // is compared, so a longer name that merely ends in R does not make it raw.
                const auto from = identifierStart (s, i);
                const auto prefix = s.substr (from, i - from);

                if (prefix == "R" || prefix == "u8R" || prefix == "LR" || prefix == "uR" || prefix == "UR")
                {
                    const auto open = s.find ('(', i + 1);
                    // Without an opening bracket the raw literal has no delimiter to look for, so
                    // the scan ends with what has been blanked so far.
                    if (open == npos)
                        return out;
                    // In a raw string neither a backslash nor a lone quote means anything; only
                    // the bracket, the delimiter and the quote together end it. For R"x(a ")" b)x"
                    // the text searched for is `)x"`, so the `)"` inside does not end it.
                    const auto close = ")" + s.substr (i + 1, open - i - 1) + "\"";
                    auto end = s.find (close, open);
                    end = end == npos ? n : end + close.size();
                    // Delimiter and brackets are blanked along with the text and the outer quotes
                    // are kept, so a raw literal looks like a plain one to the code that follows.
                    blank (i + 1, end - 1);
                    i = end;
                    continue;
                }

                i = blankQuoted (i);
            }
            else if (c == '\'')
            {
                // A digit separator (1'000) is no character literal.
                const auto from = identifierStart (s, i);
                // The word before the mark tells the two apart: in 1'000 it starts with a digit,
                // in u'x' with a letter, and in 'x' there is none.
                if (from < i && std::isdigit ((unsigned char) s[from]))
                {
                    ++i;
                    continue;
                }

                i = blankQuoted (i);
            }
            else
                ++i;
        }

        return out;
    }

    bool endsWith (const std::string& s, const std::string& end)
    {
        // The size is compared first, as the unsigned subtraction would wrap around for a text
        // shorter than the ending.
        return s.size() >= end.size() && s.compare (s.size() - end.size(), end.size(), end) == 0;
    }

    std::string withoutSpaces (const std::string& s)
    {
        // Calls are compared in this form, so a line break or a space before a bracket makes no
        // difference between the source and the list of allowed uses.
        std::string out;
        for (auto c : s)
            if (! isSpace (c))
                out.push_back (c);
        return out;
    }

    size_t skipSpaces (const std::string& s, size_t k)
    {
        // Gives s.size() when only spaces are left, so the result has to be checked before it is
        // used as an index.
        while (k < s.size() && isSpace (s[k]))
            ++k;
        return k;
    }

    size_t skipSpacesBack (const std::string& s, size_t k)
    {
        // As with identifierStart, k is an exclusive end: the next character to look at is the one
        // at the result minus one, and a result of 0 means there is none.
        while (k > 0 && isSpace (s[k - 1]))
            --k;
        return k;
    }

    /** The bracket that closes the one at `open` (literals are blank, so none hides inside). */
    size_t closingBracket (const std::string& s, size_t open)
    {
        // All three kinds of bracket share one count, which is enough for code whose brackets pair
        // up. The bracket at `open` brings the count to 1, and the one that brings it back to 0 is
        // the answer. Text that ends first gives npos.
        int depth = 0;
        for (size_t k = open; k < s.size(); ++k)
        {
            if (s[k] == '(' || s[k] == '[' || s[k] == '{')
                ++depth;
            else if ((s[k] == ')' || s[k] == ']' || s[k] == '}') && --depth == 0)
                return k;
        }
        return npos;
    }

    /** The bracket that opens the one that closes at `close`. */
    size_t openingBracket (const std::string& s, size_t close)
    {
        int depth = 0;
        // The index is tested before it is lowered, so the loop also visits position 0 and ends
        // there without wrapping around.
        for (size_t k = close + 1; k-- > 0;)
        {
            if (s[k] == ')' || s[k] == ']' || s[k] == '}')
                ++depth;
            else if ((s[k] == '(' || s[k] == '[' || s[k] == '{') && --depth == 0)
                return k;
        }
        return npos;
    }

    /** The arguments between the brackets at open and close, split at top-level commas. */
    std::vector<std::string> argumentsOf (const std::string& s, size_t open, size_t close)
    {
        std::vector<std::string> args;
        int depth = 0;
        // For `(p, f (a, b), 3)` the pieces are `p`, ` f (a, b)` and ` 3`: the comma inside the
        // inner brackets is at depth 1 and does not split, and spaces stay with their piece.
        size_t from = open + 1;

        for (size_t k = open + 1; k < close; ++k)
        {
            if (s[k] == '(' || s[k] == '[' || s[k] == '{')
                ++depth;
            else if (s[k] == ')' || s[k] == ']' || s[k] == '}')
                --depth;
            else if (s[k] == ',' && depth == 0)
            {
                args.push_back (s.substr (from, k - from));
                from = k + 1;
            }
        }

        // The last argument has no comma after it and is added here. Empty brackets give no
        // arguments at all, which callers use to leave out calls such as `String()`.
        if (close > open + 1)
            args.push_back (s.substr (from, close - from));
        return args;
    }

    /** Whether a (blanked) argument is made of string literals only: one or several in a row,
        or the branches of a condition that picks one (`agentMode ? "a" : "b"`). */
    bool isLiteralText (const std::string& arg)
    {
        // First a condition in front is cut off: of `busy ? "working" : "idle"` only ` "working" :
        // "idle"` is judged, since the condition decides between texts but does not become one. A
        // question mark inside brackets does not count here.
        auto body = arg;
        int depth = 0;
        for (size_t k = 0; k < arg.size(); ++k)
        {
            if (arg[k] == '(') ++depth;
            else if (arg[k] == ')') --depth;
            else if (arg[k] == '?' && depth == 0)
            {
                body = arg.substr (k + 1);
                break;
            }
        }

        int literals = 0;
        for (size_t k = 0; k < body.size();)
        {
            const char c = body[k];

            // Brackets and the colon between two branches may stand between literals. A double
            // colon is not skipped, because it belongs to a qualified name and so to something
            // other than a literal.
            if (isSpace (c) || c == '(' || c == ')' || (c == ':' && ! (k + 1 < body.size() && body[k + 1] == ':')))
            {
                ++k;
                continue;
            }

            // Here a literal has to begin: nothing or an encoding prefix, then a quote. Any other
            // word, such as a variable in one of the branches, makes the whole argument count as a
            // buffer.
            const auto q = identifierEnd (body, k);
            const auto prefix = body.substr (k, q - k);
            if (! (prefix.empty() || prefix == "u8" || prefix == "L" || prefix == "u" || prefix == "U")
                || q >= body.size() || body[q] != '"')
                return false;

            // The argument is blanked, so escaped quotes are gone and the next quote is the
            // closing one.
            const auto end = body.find ('"', q + 1);
            if (end == npos)
                return false;
            ++literals;
            k = end + 1;
        }

        // An empty or blank argument holds no literal and is not accepted as one.
        return literals > 0;
    }

    /** Where the expression whose member is called at `at` begins: back over `a.b->c (x)::` .*/
    size_t receiverStart (const std::string& s, size_t at)
    {
        // `start` is the earliest position known to belong to the expression, while p feels its
        // way back. Whenever the text no longer fits, the last good `start` is the answer.
        auto start = at;

        for (;;)
        {
            // One round takes one link of the chain. For `x = file (a, b.c).load()` it steps over
            // the dot, jumps from the closing bracket to its opening one, takes the name `file`,
            // and the next round stops at the equals sign.
            auto p = skipSpacesBack (s, start);
            if (p >= 1 && s[p - 1] == '.')
                p -= 1;
            else if (p >= 2 && ((s[p - 2] == '-' && s[p - 1] == '>') || (s[p - 2] == ':' && s[p - 1] == ':')))
                p -= 2;
            else
                return start;

            p = skipSpacesBack (s, p);
            // A loop, because several groups may follow each other, as in `table[i](x).f()`.
            while (p > 0 && (s[p - 1] == ')' || s[p - 1] == ']'))
            {
                const auto open = openingBracket (s, p - 1);
                if (open == npos)
                    return start;
                p = skipSpacesBack (s, open);
                // Moved before a name is looked for, so an expression in brackets with no name in
                // front starts at its bracket.
                start = open;
            }

            const auto from = identifierStart (s, p);
            if (from == p)
                return start;
            start = from;
        }
    }

    /** The name just before the `.` or `->` that precedes `at` (for `x.f()` that is x; for
        `x.getMemoryBlock().f()` that is getMemoryBlock), or empty when it is no member call. */
    std::string receiverName (const std::string& s, size_t at)
    {
        // Unlike receiverStart, this does not accept `::`. A qualified call such as `juce::String
        // (x)` therefore has no receiver, which is how hitsIn tells a type from a member of the
        // same name.
        auto p = skipSpacesBack (s, at);
        if (p >= 1 && s[p - 1] == '.')
            p -= 1;
        else if (p >= 2 && s[p - 2] == '-' && s[p - 1] == '>')
            p -= 2;
        else
            return {};

        p = skipSpacesBack (s, p);
        if (p > 0 && s[p - 1] == ')')
        {
            // The arguments of a call are skipped to reach its name: in
            // `x.getMemoryBlock().toString()` the answer is the function in between, not x.
            const auto open = openingBracket (s, p - 1);
            if (open == npos)
                return {};
            p = skipSpacesBack (s, open);
        }
        const auto from = identifierStart (s, p);
        return s.substr (from, p - from);
    }

    /** The names the text declares with one of the given type names in front of them
        (`juce::MemoryBlock bytes`, `const std::string& line`, `std::unique_ptr<X> out`). */
    std::set<std::string> declaredNames (const std::string& s, std::initializer_list<const char*> types)
    {
        // There is no notion of scope: a name declared anywhere in the source counts in all of it.
        // That suits a scan that would sooner report a use too many, which can be listed with its
        // reason, than miss one.
        std::set<std::string> names;

        for (auto* type : types)
        {
            const std::string t (type);
            for (auto k = s.find (t); k != npos; k = s.find (t, k + t.size()))
            {
                // Both neighbours are checked so that the type matches as a whole word. Looking
                // for `string` skips `string_view` and `to_string`.
                if ((k > 0 && isIdentChar (s[k - 1])) || (k + t.size() < s.size() && isIdentChar (s[k + t.size()])))
                    continue;
                auto p = k + t.size();
                // Closing angle brackets, references and pointers may stand between type and name,
                // so `std::unique_ptr<X> out` gives `out` when looking for X.
                while (p < s.size() && (isSpace (s[p]) || s[p] == '>' || s[p] == '&' || s[p] == '*'))
                    ++p;
                const auto q = identifierEnd (s, p);
                // An empty word means that something other than a name follows, for instance the
                // bracket of a constructor call. A `const` after the type is not a name either.
                if (q > p && ! std::isdigit ((unsigned char) s[p]) && s.compare (p, q - p, "const") != 0)
                    names.insert (s.substr (p, q - p));
            }
        }

        return names;
    }

    /** The name of the call whose brackets hold `at`, or empty when `at` is in none (or in
        other brackets first). */
    std::string enclosingCall (const std::string& s, size_t at)
    {
        // Walks back from `at`. depth counts the groups that were closed before it and so do not
        // hold it: in `visit (f (x), name)` the brackets of f are passed over and the answer for
        // `name` is `visit`.
        int depth = 0;
        for (size_t k = at; k-- > 0;)
        {
            if (s[k] == ')' || s[k] == ']' || s[k] == '}')
                ++depth;
            else if (s[k] == '(' || s[k] == '[' || s[k] == '{')
            {
                if (depth > 0)
                {
                    --depth;
                    continue;
                }
                // The innermost open bracket is a brace or an index, so `at` is no direct argument
                // of a call.
                if (s[k] != '(')
                    return {};
                const auto p = skipSpacesBack (s, k);
                const auto from = identifierStart (s, p);
                // Keywords come out like function names, so a position in the condition of an `if`
                // gives "if". Brackets with no word before them give an empty name.
                return s.substr (from, p - from);
            }
            else if (s[k] == ';' && depth == 0)
                return {};
        }
        return {};
    }

    /** Whether a directory entry's name at `at` is only looked at as bytes: measured,
        compared, matched, checked into text, or its pointer kept in a `const char*`. */
    bool nameKeptAsBytes (const std::string& s, size_t at, size_t end)
    {
        // The two textFromOutside calls are the check itself; the others measure, compare or read
        // numbers. "if" and "while" are here because a condition such as `if (e->d_name[0] ==
        // '.')` looks at the bytes with no call around them.
        static const std::set<std::string> byteCalls { "textFromOutside", "textFromOutsideUtf8", "strlen", "strnlen",
                                                       "strcmp", "strncmp", "fnmatch", "strtol", "strtoul", "strtoll",
                                                       "if", "while" };
        const auto call = enclosingCall (s, at);
        if (byteCalls.count (call) > 0)
            return true;
        // Handed to any other function, the name might become text there, so it counts as a hit
        // even if that function does no such thing. Such a use goes on the list of allowed ones.
        if (! call.empty())
            return false;

        // Outside any call, the part of the statement before the name is what is left to judge,
        // from the last semicolon or brace up to it.
        auto from = s.find_last_of (";{}", at);
        from = from == npos ? 0 : from + 1;
        const auto statement = withoutSpaces (s.substr (from, at - from));
        // For `const char* name = entry->d_name;` the statement without spaces is
        // `constchar*name=entry->`: it holds `char*`, ends with the equals sign and the receiver,
        // and the semicolon follows the name directly. `juce::String name = entry->d_name;` fails
        // for want of `char*`.
        return skipSpaces (s, end) < s.size() && s[skipSpaces (s, end)] == ';'
            && statement.find ("char*") != npos && endsWith (statement, "=" + withoutSpaces (s.substr (receiverStart (s, at), at - receiverStart (s, at))));
    }

    /** The names the text declares as arrays of the type (`char name[33]`). */
    std::set<std::string> declaredArrays (const std::string& s, const std::string& type)
    {
        std::set<std::string> names;

        for (auto k = s.find (type); k != npos; k = s.find (type, k + type.size()))
        {
            if ((k > 0 && isIdentChar (s[k - 1])) || (k + type.size() < s.size() && isIdentChar (s[k + type.size()])))
                continue;
            // An opening square bracket after the name is required. `char c` and `char* p` are
            // left out: the first has no bracket, and in the second no name follows the type
            // directly.
            const auto p = skipSpaces (s, k + type.size());
            const auto q = identifierEnd (s, p);
            if (q > p && skipSpaces (s, q) < s.size() && s[skipSpaces (s, q)] == '[')
                names.insert (s.substr (p, q - p));
        }

        return names;
    }

    /** One place where text is made from bytes: the way, its offset and the call as written
        (spaces left out, literals blank). */
    struct Hit
    {
        // The label that failure messages show and that the scan's own test compares.
        std::string way;
        // Where the word stands in the raw source. The scan runs over the blanked text, which has
        // the same length, so the offset holds for both.
        size_t offset = 0;
        // What the list of allowed uses is matched against. It includes the receiver, so an entry
        // can name either the whole call or its last part.
        std::string call;
    };

    /** Every way the (raw) source makes text from bytes. */
    std::vector<Hit> hitsIn (const std::string& source)
    {
        // Works on the blanked text in a single pass: each word is taken in turn, its brackets are
        // found, and the word, its receiver and its first argument together decide whether bytes
        // become text there. No types are known beyond the names gathered here, so everything is
        // judged by how the source is written.
        const auto s = blanked (source);
        // Gathered before the pass, since `toString` or `String (x)` only matters when the name it
        // is used on holds bytes, and the declaration may stand far from the use.
        const auto memoryNames = declaredNames (s, { "MemoryBlock", "MemoryOutputStream" });
        const auto stdStringNames = declaredNames (s, { "string", "string_view" });
        const auto charArrays = declaredArrays (s, "char");

        // Framework calls that read outside text whatever their arguments.
        static const std::set<std::string> readers {
            "loadFileAsString", "readEntireStreamAsString", "readNextLine", "createStringFromData",
            "readAllProcessOutput", "readProcessOutput", "getTextFromClipboard", "readEntireTextStream",
            "getenv", "secure_getenv", "getEnvironmentVariable", "getCommandLineParameters",
            "getCommandLineParameterArray",
            // Readers of the framework's binary forms, which make their names and texts of the
            // bytes as they stand.
            "readFromData", "readFromStream", "readFromGZIPData" };
        // Stream and file members whose plain names the program's own readers also use.
        static const std::set<std::string> memberReaders { "readLines", "readString" };

        // Filled in the order in which the words stand in the source, which the scan's own test
        // relies on for the first hit.
        std::vector<Hit> hits;

        for (size_t k = 0; k < s.size();)
        {
            // Words are only taken from their first character, so `String` is not found inside
            // `StringArray` or `myString`.
            if (! isIdentChar (s[k]) || (k > 0 && isIdentChar (s[k - 1])))
            {
                ++k;
                continue;
            }

            const auto end = identifierEnd (s, k);
            const auto word = s.substr (k, end - k);
            const auto at = k;
            // Moved on before any of the checks, so every `continue` below still makes progress.
            // The pass resumes right after the word and not after its closing bracket, so calls
            // nested in the arguments are looked at too.
            k = end;

            // A directory entry's name, made text of in any way but the one check.
            if (word == "d_name" && ! receiverName (s, at).empty())
            {
                if (! nameKeptAsBytes (s, at, end))
                {
                    // Described by the call around it and the name alone: `visit (entry->d_name,
                    // file)` becomes `visit(entry->d_name)`, without the other arguments. Entries
                    // in the list of allowed uses have to follow that form.
                    const auto from = receiverStart (s, at);
                    hits.push_back ({ "a directory entry's name", at,
                                      enclosingCall (s, at) + "(" + withoutSpaces (s.substr (from, end - from)) + ")" });
                }
                continue;
            }

            // The call's own brackets; a declaration (`juce::CharPointer_UTF8 p (x)`) names
            // its object first.
            auto open = skipSpaces (s, end);
            // These words name types. They may be followed by an object's name or by braces and
            // still build something from their arguments.
            const bool constructs = word == "CharPointer_UTF8" || word == "CharPointer_UTF16" || word == "CharPointer_UTF32"
                                    || word == "String" || word == "PropertiesFile";
            if (word == "PropertiesFile" && open < s.size() && s[open] == '>')   // std::make_unique<juce::PropertiesFile> (...)
            {
                open = skipSpaces (s, open + 1);
                // A bare mention such as `std::unique_ptr<juce::PropertiesFile> file` also has the
                // angle bracket but opens nothing.
                if (open >= s.size() || s[open] != '(')
                    continue;
            }
            else if (constructs && open < s.size() && isIdentChar (s[open]))
            {
                // In `juce::CharPointer_UTF8 decoder (p)` the brackets come after the object's
                // name. That name stays in the recorded call, which reads
                // `juce::CharPointer_UTF8decoder(p)`.
                const auto q = identifierEnd (s, open);
                open = skipSpaces (s, q);
            }
            if (open >= s.size() || (s[open] != '(' && s[open] != '{'))
                continue;
            // For a function name, a brace is no argument list; only the types above can be built
            // with one.
            if (s[open] == '{' && ! constructs)
                continue;

            const auto close = closingBracket (s, open);
            // Brackets that do not close leave no arguments to judge, so the word is passed over.
            if (close == npos)
                continue;

            const auto args = argumentsOf (s, open, close);
            const auto receiver = receiverName (s, at);
            // Spaces are taken out so that casts can be compared with fixed texts:
            // `reinterpret_cast<const char*> (p)` starts with `reinterpret_cast<constchar*>`
            // however it was laid out.
            const auto first = args.empty() ? std::string() : withoutSpaces (args[0]);
            std::string way;

            // The first branch that fits names the way. The readers come first because they count
            // whatever their arguments are. Those in memberReaders need a receiver, so
            // `in->readString()` is a hit and a plain `readString()` is not. A literal argument
            // clears the decoding calls, and `String` counts only when its first argument looks
            // like a buffer, so `String (value, 2)` passes.
            if (readers.count (word) > 0)
                way = word;
            else if (memberReaders.count (word) > 0 && ! receiver.empty())
                way = word;
            else if ((word == "fromUTF8" || word == "CharPointer_UTF8" || word == "CharPointer_UTF16" || word == "CharPointer_UTF32")
                     && ! args.empty() && ! isLiteralText (args[0]))
                way = word + " of a buffer";
            else if (word == "PropertiesFile" && ! args.empty() && receiver.empty())
                way = "PropertiesFile reading its file";
            else if ((word == "toString" || word == "toUTF8")
                     && (memoryNames.count (receiver) > 0 || receiver == "getMemoryBlock"))
                way = word + " of a memory block";
            else if (word == "String" && ! args.empty() && receiver.empty()
                     && (endsWith (first, ".c_str()") || endsWith (first, ".data()") || endsWith (first, "getData()")
                         || first.rfind ("reinterpret_cast<constchar*>", 0) == 0 || first.rfind ("static_cast<constchar*>", 0) == 0
                         || first.rfind ("(constchar*)", 0) == 0 || stdStringNames.count (first) > 0
                         || charArrays.count (first) > 0))
                way = "String of a buffer";

            if (way.empty())
                continue;

            // The recorded text runs from the start of the receiver to the closing bracket
            // inclusive, so two uses in one file can be told apart by what they are called on.
            const auto from = receiverStart (s, at);
            hits.push_back ({ way, at, withoutSpaces (s.substr (from, close + 1 - from)) });
        }

        return hits;
    }

    int lineOf (const std::string& text, size_t offset)
    {
        // Lines count from 1, and a newline belongs to the line that it ends. An offset past the
        // end gives the last line.
        int line = 1;
        for (size_t k = 0; k < offset && k < text.size(); ++k)
            line += text[k] == '\n' ? 1 : 0;
        return line;
    }

    std::string fileText (const juce::File& f)
    {
        // Binary mode keeps the bytes as stored, so offsets are those of the file. A file that
        // cannot be opened gives an empty text.
        std::ifstream in (f.getFullPathName().toStdString(), std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
}

namespace outside_sources
{
    /** A use the scan allows: the file, the call as written (spaces do not count; it may be a
        part of the call, such as `fromUTF8(text)`), and why its bytes need no check. */
    struct Allowed
    {
        // Relative to the source root with forward slashes, and compared as a whole.
        const char* file;
        // Literals are blank in a recorded call and lose their spaces too, so a literal argument
        // has to be written here as an empty pair of quotes, as in `getenv ("")`.
        const char* call;
        // Shown to readers of the list only, but the test refuses a blank one.
        const char* reason;
    };

    struct AllowedGroup
    {
        // The kind of reason that its entries share. It also appears in the message about an entry
        // that no longer matches anything.
        const char* name;
        std::vector<Allowed> entries;
    };

    const std::vector<AllowedGroup>& allowedUses()
    {
        // Built on the first call and shared afterwards. The scan walks it for every hit, so it is
        // handed out by reference.
        static const std::vector<AllowedGroup> groups {
            { "the program's own texts: string literals through a table or a helper", {
                { "engine/io/AudioFileChecks.cpp", "String (kind)",
                  "the checks' own name of the header's kind (\"WAV\", \"AIFF\")" },
                { "daw/agent/DawComponentAttach.cpp", "fromUTF8 (text)",
                  "a helper that the file's own string literals pass through" },
                { "daw/agent/panel/SessionRail.cpp", "fromUTF8 (text)",
                  "a helper that the file's own string literals pass through" },
                { "daw/clipeditor/AudioClipView.cpp", "fromUTF8 (text)",
                  "a helper that the file's own string literals pass through" },
                { "daw/commands/core/InstrumentArgs.h", "fromUTF8 (text)",
                  "a helper that the file's own string literals pass through" },
                { "daw/commands/core/RackGroupSessionCommands.cpp", "fromUTF8 (text)",
                  "a helper that the file's own string literals pass through" },
                { "daw/export/ExportPanel.cpp", "fromUTF8 (text)",
                  "a helper that the file's own string literals pass through" },
                { "daw/instruments/drumedit/DrumRackView.cpp", "fromUTF8 (utf8)",
                  "a helper that the file's own string literals pass through" },
                { "daw/instruments/sampleredit/SimplerEditorFrame.cpp", "fromUTF8 (utf8)",
                  "a helper that the file's own string literals pass through" },
                { "daw/instruments/sampleredit/WavePane.cpp", "fromUTF8 (utf8)",
                  "a helper that the file's own string literals pass through" },
                { "daw/mixer/ChannelStripPointer.cpp", "fromUTF8 (text)",
                  "a helper that the file's own string literals pass through" },
                { "daw/prefs/DawComponentPrefs.cpp", "fromUTF8 (text)",
                  "a helper that the file's own string literals pass through" },
                { "daw/prefs/PrefsAgentPage.cpp", "fromUTF8 (text)",
                  "a helper that the file's own string literals pass through" },
                { "daw/prefs/PrefsAudioMidiPages.cpp", "fromUTF8 (text)",
                  "a helper that the file's own string literals pass through" },
                { "daw/prefs/PrefsFilesAboutPages.cpp", "fromUTF8 (text)",
                  "a helper that the file's own string literals pass through" },
                { "daw/prefs/PrefsRecordingPage.cpp", "fromUTF8 (text)",
                  "a helper that the file's own string literals pass through" },
                { "daw/prefs/PrefsSurfacesPage.cpp", "fromUTF8 (text)",
                  "a helper that the file's own string literals pass through" },
                { "daw/core/RemoteCalls.cpp", "fromUTF8 (text)",
                  "a helper that the file's own string literals pass through" },
                { "daw/core/RemoteMcp.cpp", "fromUTF8 (text)",
                  "a helper that the file's own string literals pass through" },
                { "daw/core/RemoteTools.cpp", "fromUTF8 (text)",
                  "a helper that the file's own string literals pass through" },
                { "daw/core/SessionRemote.cpp", "fromUTF8 (text)",
                  "a helper that the file's own string literals pass through" },
                { "daw/transport/TransportBar.cpp", "fromUTF8 (text)",
                  "a helper that the file's own string literals pass through" },
                { "daw/transport/TransportCells.cpp", "fromUTF8 (text)",
                  "a helper that the file's own string literals pass through" },
                { "daw/session/DawGroovePool.cpp", "fromUTF8 (text)",
                  "the refusal texts the function passes as literals" },
                { "daw/devices/faces/BandWidthGraph.cpp", "CharPointer_UTF8 (text)",
                  "a helper that the file's own string literals pass through" },
                { "daw/devices/faces/ImagerGraph.cpp", "CharPointer_UTF8 (text)",
                  "a helper that the file's own string literals pass through" },
                { "daw/devices/faces/EqGraphReadouts.cpp", "CharPointer_UTF8 (tip)",
                  "the band tips, literals chosen by the face" },
                { "daw/devices/faces/IrFacePaint.cpp", "CharPointer_UTF8 (sc > 0 ? capsFull[j] : capsMini[j])",
                  "a table of the program's own texts (string literals)" },
                { "daw/devices/faces/UtilityGraph.cpp", "CharPointer_UTF8 (labels[toggle])",
                  "a table of the program's own texts (string literals)" },
                { "daw/agent/panel/EngineerPanelAutoMix.cpp", "fromUTF8 (targets[result - 1].brief)",
                  "a table of the program's own texts (string literals)" },
                { "daw/agent/panel/EngineerPanelAutoMix.cpp", "fromUTF8 (targets[r - 1].label)",
                  "a table of the program's own texts (string literals)" },
                { "daw/agent/panel/EngineerPanelModels.cpp", "fromUTF8 (level.description)",
                  "a table of the program's own texts (string literals)" },
                { "daw/agent/panel/FeedViewMouse.cpp", "fromUTF8 (title)",
                  "the tip's title and body, literals of its callers" },
                { "daw/agent/panel/FeedViewMouse.cpp", "fromUTF8 (body)",
                  "the tip's title and body, literals of its callers" },
                { "daw/app/PelvaronDawApplicationMenus.cpp", "fromUTF8 (c->name)",
                  "the menu's table of commands" },
                { "daw/app/PelvaronDawApplicationMenus.cpp", "fromUTF8 (c->description)",
                  "the menu's table of commands" },
                { "daw/commands/catalogue/CommandCatalogue.cpp", "fromUTF8 (s.title)",
                  "the command catalogue's literals" },
                { "daw/commands/catalogue/CommandCatalogue.cpp", "fromUTF8 (text)",
                  "the command catalogue's literals" },
                { "daw/commands/catalogue/ArgJsonSchema.cpp", "fromUTF8 (s.c_str())",
                  "schema texts cut from the catalogue's literals" },
                { "daw/commands/checks/AgentGuards.cpp", "fromUTF8 (limiterText)",
                  "a refusal text of the program" },
                { "daw/commands/checks/CommandChecks.cpp", "CharPointer_UTF8 (raw)",
                  "argument names from the command catalogue's literals" },
                { "daw/commands/checks/UserYes.cpp", "fromUTF8 (row.title)",
                  "the command catalogue's literals" },
                { "daw/commands/core/AgentSessionCommands.cpp", "fromUTF8 (Call::brainBusyText)",
                  "a refusal text of the program" },
                { "daw/core/brain/RoutingErrands.cpp", "fromUTF8 (dawcmd::Call::routingBusyText)",
                  "a refusal text of the program" },
                { "daw/content/FileBrowserPanel.cpp", "fromUTF8 (tip)",
                  "a table of the program's own texts (string literals)" },
                { "daw/content/FileBrowserSections.cpp", "fromUTF8 (placeholders[juce::jlimit (0, 4, tab)])",
                  "a table of the program's own texts (string literals)" },
                { "daw/devices/DeviceLabels.cpp", "fromUTF8 (row.label)",
                  "a table of the program's own texts (string literals)" },
                { "daw/devices/chainview/DeviceBox.cpp", "fromUTF8 (spec.label)",
                  "a table of the program's own texts (string literals)" },
                { "daw/devices/chainview/PluginBoxBodies.cpp", "fromUTF8 (row.tooltip)",
                  "a table of the program's own texts (string literals)" },
                { "daw/instruments/SynthFactoryBank.cpp", "fromUTF8 (record.patch)",
                  "the factory bank's patches, literals of the program" },
                { "daw/instruments/arpedit/ArpEditorView.cpp", "fromUTF8 (texts[i])",
                  "a table of the program's own texts (string literals)" },
                { "daw/instruments/sampleredit/SimplerEditorCells.cpp", "fromUTF8 (r.tip)",
                  "a table of the program's own texts (string literals)" },
                { "daw/launcher/LauncherPanelPaint.cpp", "fromUTF8 (captions[key])",
                  "a table of the program's own texts (string literals)" },
                { "daw/look/CommandPalette.cpp", "fromUTF8 (spec.title)",
                  "the command catalogue's literals" },
                { "daw/prefs/PrefsAgentPage.cpp", "fromUTF8 (rows[i].label)",
                  "a table of the program's own texts (string literals)" },
                { "daw/prefs/PrefsPanel.cpp", "fromUTF8 (categoryTexts[index].name)",
                  "a table of the program's own texts (string literals)" },
                { "daw/prefs/PrefsPanel.cpp", "fromUTF8 (categoryTexts[index].sentence)",
                  "a table of the program's own texts (string literals)" },
                { "daw/timeline/ArrangeViewClipMenuNotes.cpp", "fromUTF8 (velocityChoices[i].label)",
                  "a table of the program's own texts (string literals)" },
                { "daw/window/DawComponentCommands.cpp", "fromUTF8 (row->title)",
                  "the command catalogue's literals" },
                { "engine/io/dawproject/DAWprojectImporter.cpp", "fromUTF8 (why)",
                  "the importer's own remark texts" },
            } },
            { "program-made bytes", {
                { "engine/io/JsonReader.cpp", "CharPointer_UTF8 c (q)",
                  "a character of the reader's text, which it checked as clean UTF-8 before reading" },
                { "engine/io/JsonReader.cpp", "fromUTF8 (stringBuffer.data(), (int) stringBuffer.size())",
                  "a string the reader built of its checked text and the characters of its own escapes" },
                { "daw/agent/BrainClient.cpp", "fromUTF8 (out.data(), (int) out.size())",
                  "a juce::String's own bytes with an ASCII escape rewritten" },
                { "daw/agent/ChatSessions.cpp", "CharPointer_UTF8 (found)",
                  "a position inside a juce::String's own text" },
                { "daw/app/UpdateInstall.cpp", "String (pattern.c_str())",
                  "a temporary folder's pattern made of checked text and ASCII" },
                { "daw/session/DawChannelDelays.cpp", "String (signature)",
                  "ASCII letters the function writes" },
                { "engine/io/JsonWriter.cpp", "CharPointer_UTF8 decoder (p)",
                  "the writer walking a juce::String's own text" },
                { "engine/io/JsonWriter.cpp", "fromUTF8 (w.out.data(), (int) w.out.size())",
                  "the JSON writer's own output, written from juce::Strings" },
                { "engine/io/SurrogatePairs.cpp", "out.toUTF8()",
                  "a juce::String's own characters with surrogate pairs joined" },
                { "daw/agent/panel/FeedText.cpp", "CharPointer_UTF32 (chars.data() + runStart)",
                  "a juce::String's own characters, cut into runs" },
                { "daw/agent/panel/FeedText.cpp", "CharPointer_UTF32 (chars.data() + end)",
                  "a juce::String's own characters, cut into runs" },
                { "daw/devices/DeviceChainLive.cpp", "String (type)",
                  "the chain's own device type names" },
            } },
            { "outside bytes only measured or compared: no text is made of them", {
                { "engine/playback/PlaybackTrace.cpp", "getenv (\"\")",
                  "only whether the variable is set, or is \"1\": no text is made" },
                { "daw/instruments/SynthPresetStore.cpp", "visit (entry->d_name)",
                  "the visitors match the entry's name with fnmatch only" },
            } },
            { "read by the framework once the one check has passed them", {
                { "engine/io/SafeParse.cpp", "readFromData (data, numBytes)",
                  "a binary tree whose every name and text the walk before it checked as well-formed UTF-8" },
                { "engine/model/PropertyStorage.cpp", "PropertiesFile> (file, o)",
                  "the engine's settings file, rewritten from the project's own reader's tree before the framework reads it" },
                { "daw/session/EngineSettings.cpp", "PropertiesFile> (file, options)",
                  "the engine settings file, rewritten from the project's own reader's tree before the framework reads it" },
                { "daw/content/SoundFactory.cpp", "PropertiesFile> (folder.getChildFile (\"\"), options)",
                  "the sound factory's settings file, rewritten from the project's own reader's tree before the framework reads it" },
            } },
        };
        return groups;
    }

    /** The files the scan reads: the program's own C++ in daw/ and engine/. */
    juce::Array<juce::File> scannedFiles (const juce::File& root)
    {
        juce::Array<juce::File> files;
        for (auto* top : { "daw", "engine" })
            files.addArray (root.getChildFile (top).findChildFiles (juce::File::findFiles, true, "*.cpp;*.h;*.inc;*.mm;*.hpp"));
        // The file system's own order may differ between machines; sorted, the failures come in
        // the same order everywhere.
        files.sort();
        return files;
    }
}

TEST (AppOutsideTextSources, TheScanSeesEachWayThroughLineBreaksAndNotInCommentsOrLiterals)
{
    using namespace outside_sources;

    // `ways` is the full list expected, in order. `line` belongs to the first hit and stays 0,
    // unused, where none is expected.
    struct Case { const char* name; const char* source; std::vector<std::string> ways; int line; };
    // Many cases come in pairs that differ in one point, such as a call and the same call in a
    // comment, or a buffer and a literal. A change to the scan that widens or narrows one way
    // should show in one of the two. A new way needs a case here that finds it and one that passes
    // it over.
    const std::vector<Case> cases {
        { "a file read as text",          "auto t = file.loadFileAsString();",                              { "loadFileAsString" }, 1 },
        { "in a line comment",            "int a; // file.loadFileAsString()\n",                           {}, 0 },
        { "in a block comment",           "/* in.readEntireStreamAsString()\n still */ int b;",            {}, 0 },
        { "in a string literal",          "auto s = \"file.loadFileAsString()\";",                         {}, 0 },
        { "in a raw string",              "auto s = R\"x(String::fromUTF8 (p, n) \")x\";",                 {}, 0 },
        { "literal argument",             "auto s = juce::String::fromUTF8 (\"caf\\xc3\\xa9 (\\\"q\\\")\");",  {}, 0 },
        { "literals joined over lines",   "auto s = juce::String::fromUTF8 (\"a\"\n   \"b\" u8\"c\");",    {}, 0 },
        { "a literal chosen",             "auto s = juce::String::fromUTF8 (busy ? \"working\" : \"idle\");", {}, 0 },
        { "buffer over line breaks",      "int z;\nauto s = juce::String::fromUTF8 (\n    buffer,\n    (int) n);", { "fromUTF8 of a buffer" }, 2 },
        { "quote character before",       "char q = '\"'; auto s = juce::String::fromUTF8 (p, 3);",        { "fromUTF8 of a buffer" }, 1 },
        { "digit separator before",       "int n = 1'000;\nauto t = f.loadFileAsString();",                { "loadFileAsString" }, 2 },
        { "memory block as text",         "juce::MemoryBlock bytes;\nauto t = bytes.toString();",          { "toString of a memory block" }, 2 },
        { "another type's toString",      "juce::var v; auto t = v.toString();",                           {}, 0 },
        { "stream's bytes as text",       "juce::MemoryOutputStream out;\nreturn out.toUTF8();",           { "toUTF8 of a memory block" }, 2 },
        { "string of a cast buffer",      "juce::String s (reinterpret_cast<const char*> (p), n);",        { "String of a buffer" }, 1 },
        { "string of a std::string",      "const std::string& line = get();\nreturn juce::String (line);", { "String of a buffer" }, 2 },
        { "a number as text",             "return juce::String (value, 2);",                               {}, 0 },
        { "environment",                  "auto* v = std::getenv (\"HOME\");",                             { "getenv" }, 1 },
        { "stream member",                "auto t = in->readString();",                                    { "readString" }, 1 },
        { "own reader of that name",      "bool ok = readString();",                                       {}, 0 },
        { "decoder object",               "juce::CharPointer_UTF8 decoder (p);",                           { "CharPointer_UTF8 of a buffer" }, 1 },
        { "decoder of a literal",         "juce::String d (juce::CharPointer_UTF8 (\"\\xe2\\x80\\x94\"));", {}, 0 },
        { "string of a char array",       "char name[33] = {};\nreturn juce::String (name);",            { "String of a buffer" }, 2 },
        { "a binary tree's texts",        "auto tree = juce::ValueTree::readFromData (p, n);",              { "readFromData" }, 1 },
        { "settings file",                "file = std::make_unique<juce::PropertiesFile> (f, options);",    { "PropertiesFile reading its file" }, 1 },
        { "a directory entry's name",     "juce::String name (entry->d_name);",                            { "a directory entry's name" }, 1 },
        { "a name handed on",             "visit (entry->d_name, file);",                                  { "a directory entry's name" }, 1 },
        { "a name checked",               "auto n = textFromOutsideUtf8 (e->d_name, std::strlen (e->d_name));", {}, 0 },
        { "a name's pointer kept",        "const char* name = entry->d_name;\nif (::fnmatch (p, entry->d_name, 0) == 0) {}", {}, 0 },
        { "static check",                 "bool v = juce::CharPointer_UTF8::isValidString (p, n);",        {}, 0 },
    };

    for (const auto& c : cases)
    {
        // Puts the case's name into any failure below, which would otherwise show only the loop's
        // line.
        SCOPED_TRACE (c.name);
        const auto hits = hitsIn (c.source);
        std::vector<std::string> ways;
        for (auto& h : hits)
            ways.push_back (h.way);
        EXPECT_EQ (ways, c.ways);
        // front() must not be used on an empty list. In the case with the buffer on its own line
        // the expected line is 2, where the word `fromUTF8` stands, and not the line of its
        // argument.
        if (! hits.empty())
            EXPECT_EQ (lineOf (c.source, hits.front().offset), c.line);
    }

    // The call as the allow-list names it: its receiver, without spaces, literals blank.
    EXPECT_EQ (hitsIn ("x = file (a, b.c)\n  .loadFileAsString ();").front().call, "file(a,b.c).loadFileAsString()");
    // The receiver reaches back over `::` as well, so the qualified name is part of the recorded
    // call. The list can leave it out, since an entry may be a part of the call.
    EXPECT_EQ (hitsIn ("juce::String::fromUTF8 (p, (int) n)").front().call, "juce::String::fromUTF8(p,(int)n)");
}

TEST (AppOutsideTextSources, NoTextIsMadeFromOutsideBytesButThroughTheOneCheck)
{
    using namespace outside_sources;

    const auto root = qtest::sourceDir();
    const auto files = scannedFiles (root);
    // Stops with one clear message when the root is wrong. Going on would report each allowed
    // entry as gone from its file.
    ASSERT_GT (files.size(), 100) << "the source tree was not found at " << root.getFullPathName();

    // Filled while the files are scanned and read once all are done. Only whether a key is present
    // decides anything; the count itself is not checked.
    std::map<std::pair<std::string, std::string>, int> used;   // (file, call) of each allowed entry: how often it matched
    std::vector<std::string> problems;

    for (auto& file : files)
    {
        const auto relative = file.getRelativePathFrom (root).toStdString();
        // The check has to turn bytes into text itself, so its own source is the one file left
        // out.
        if (relative == "engine/io/OutsideText.cpp")
            continue;

        // Kept for the whole round because lineOf needs the raw text to turn an offset into a
        // line.
        const auto text = fileText (file);
        for (auto& hit : hitsIn (text))
        {
            // The search goes on after a match, so every entry that fits a hit is marked as used.
            // Stopping at the first would report a second, overlapping entry as no longer there.
            bool allowed = false;
            for (auto& group : allowedUses())
                for (auto& entry : group.entries)
                    if (relative == entry.file && hit.call.find (withoutSpaces (entry.call)) != npos)
                    {
                        // The key holds the texts as the list spells them, spaces included, so the
                        // look-up below finds them under the same spelling.
                        ++used[{ entry.file, entry.call }];
                        allowed = true;
                    }

            if (! allowed)
                problems.push_back (relative + ":" + std::to_string (lineOf (text, hit.offset)) + ": " + hit.way + ": "
                                    + hit.call + " (make the text with textFromOutside, readOutsideFile or readOutsideStream)");
        }
    }

    // Has to follow the scan of all files, as an entry counts as unused only when nothing has
    // matched it. This keeps the list from allowing a use that was removed and might come back for
    // another reason.
    for (auto& group : allowedUses())
        for (auto& entry : group.entries)
        {
            // An entry may not be added without saying why its bytes need no check; spaces alone
            // do not count.
            EXPECT_TRUE (juce::String (entry.reason).trim().isNotEmpty()) << entry.file << " " << entry.call;
            if (used.count ({ entry.file, entry.call }) == 0)
                problems.push_back (std::string (entry.file) + ": the allowed use " + entry.call + " (" + group.name
                                    + ") is no longer there: take it off the list");
        }

    // Each problem becomes a failure of its own and none of them ends the test, so one run lists
    // all that has to be changed.
    for (auto& p : problems)
        ADD_FAILURE() << p;
}
