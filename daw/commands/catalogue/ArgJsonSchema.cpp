/*
 * Turns the written argument descriptions of the commands into JSON schemas and checks the
 * arguments of a call against such a schema. A text is cut into brace blocks, each block into
 * named fields, and each field's type into alternatives, with arrays leading back into the same
 * steps; the blocks are then joined into one object schema. Whatever the reader does not
 * understand loosens the schema instead of raising an error. The catalogue's schemas are built
 * together on first use and kept for the life of the process. The check walks schema and value
 * side by side and returns the first complaint as a sentence, or an empty string when the value
 * fits.
 */
#include "daw/commands/catalogue/ArgJsonSchema.h"
#include "daw/commands/catalogue/ArgSchemas.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "engine/io/CheckedNumbers.h"

#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

// The argument texts are written for a reader: `{ track, gain_db: -60..+6, on?: bool=true,
// mode?: "read"|"off", notes:[{pitch, start_beat}] } - prose`. The reader below takes the
// block(s) at the head apart at the top-level commas; every item is a name (`?` = optional,
// `(or alias)`, `a | b` = one of these names) with an optional type after the colon. Only what
// the text says for certain becomes a constraint: a placeholder such as <track>, an example
// list or prose leaves the value open.
namespace arg_json_schema_detail
{
    using Str = std::string;

    static Str trimmed (const Str& s)
    {
        // The cast matters because std::isspace is undefined for negative values, which the bytes
        // of non-ASCII UTF-8 characters can be where char is signed.
        size_t a = 0, b = s.size();
        while (a < b && std::isspace ((unsigned char) s[a])) ++a;
        while (b > a && std::isspace ((unsigned char) s[b - 1])) --b;
        return s.substr (a, b - a);
    }

    static bool startsWith (const Str& s, const Str& head) { return s.compare (0, head.size(), head) == 0; }
    static bool contains (const Str& s, const Str& part) { return s.find (part) != Str::npos; }

    static bool isIdentChar (char c) { return std::isalnum ((unsigned char) c) || c == '_'; }

    static bool isIdent (const Str& s)
    {
        if (s.empty() || ! (std::isalpha ((unsigned char) s[0]) || s[0] == '_'))
            return false;

        for (char c : s)
            if (! isIdentChar (c))
                return false;

        return true;
    }

    static bool isOpen (char c) { return c == '(' || c == '[' || c == '{'; }
    static bool isClose (char c) { return c == ')' || c == ']' || c == '}'; }

    /** The index of the bracket that closes the one at `open` (quotes and nesting kept),
        or npos when the text ends first. */
    static size_t closingOf (const Str& s, size_t open)
    {
        // The three bracket kinds share one depth count, so it is the nesting that is followed,
        // not which kind closes which. Brackets inside quotes don't count: in { a: "}" } the
        // quoted brace is passed over and the last one is found.
        int depth = 0;
        bool quoted = false;

        for (size_t i = open; i < s.size(); ++i)
        {
            const char c = s[i];

            if (c == '"') quoted = ! quoted;
            else if (quoted) continue;
            else if (isOpen (c)) ++depth;
            else if (isClose (c) && --depth == 0) return i;
        }

        return Str::npos;
    }

    /** Splits at every occurrence of `sep` outside quotes and brackets. */
    static std::vector<Str> splitTop (const Str& s, const Str& sep)
    {
        // Splitting "track, notes:[{pitch, start_beat}]" at commas gives two parts, because the
        // inner comma sits at depth 2. The result has at least one part, even for an empty text,
        // and callers rely on that when they take front() unchecked.
        std::vector<Str> parts;
        int depth = 0;
        bool quoted = false;
        size_t from = 0;

        for (size_t i = 0; i < s.size(); ++i)
        {
            const char c = s[i];

            if (c == '"') { quoted = ! quoted; continue; }
            if (quoted) continue;
            if (isOpen (c)) { ++depth; continue; }
            // The depth is held at zero so that a stray closing bracket in prose does not hide the
            // separators after it.
            if (isClose (c)) { depth = std::max (0, depth - 1); continue; }

            if (depth == 0 && s.compare (i, sep.size(), sep) == 0)
            {
                parts.push_back (s.substr (from, i - from));
                // The loop's own ++i supplies the last step, so the index lands just behind the
                // separator.
                i += sep.size() - 1;
                from = i + 1;
            }
        }

        parts.push_back (s.substr (from));
        return parts;
    }

    static juce::String str (const Str& s) { return juce::String::fromUTF8 (s.c_str()); }

    static juce::var obj() { return juce::var (new juce::DynamicObject()); }

    static juce::var withType (const char* type)
    {
        auto o = obj();
        o.getDynamicObject()->setProperty ("type", type);
        return o;
    }

    static void set (juce::var& o, const char* name, const juce::var& value)
    {
        o.getDynamicObject()->setProperty (name, value);
    }

    static bool isNumber (const Str& s, double& out)
    {
        // The whole text has to be a number: "+6", "5." and ".5" pass, while "1e3" and "4 beats"
        // don't. `out` is left untouched on a false answer.
        static const std::regex number (R"(^[+-]?(\d+(\.\d*)?|\.\d+)$)");

        if (! std::regex_match (s, number))
            return false;

        out = std::stod (s);
        return true;
    }

    static juce::var numberVar (double d)
    {
        // Whole values are stored as integers so that messages and JSON show 4 and not 4.0. Below
        // the limit a double holds whole numbers exactly and the cast can't overflow.
        if (std::floor (d) == d && std::abs (d) < 1.0e15)
            return juce::var ((juce::int64) d);

        return juce::var (d);
    }

    static bool isWholeQuoted (const Str& s)
    {
        // The second quote must be the last character, so "read" in quotes passes, but a text such
        // as "a" .. "b", which also starts and ends with quotes, does not.
        return s.size() >= 2 && s.front() == '"' && s.back() == '"'
               && s.find ('"', 1) == s.size() - 1;
    }

    /** A quoted value that is a pattern or an example ("#RRGGBB", "comp#1", "plugin:<index>")
        stands for any text, not for itself. */
    static bool quotedIsPattern (const Str& inner)
    {
        return contains (inner, "<") || contains (inner, "#");
    }

    /** One value's type, read from the text after a name's colon. `ranges` false leaves the
        bounds out (the command holds an outside value to its range instead of refusing it). */
    static juce::var valueSchema (const Str& spec, bool ranges);

    // What has been learnt from one brace block. `properties` is a reference-counted object: a
    // copied Block shares it with the original, while a newly made one gets its own.
    struct Block
    {
        juce::var properties = obj();
        juce::StringArray required;
        juce::Array<juce::var> oneOfNames;  // each: an anyOf of {"required": [name]}
        // Turns false once part of the block could not be read or an ellipsis stood for more
        // names. The object is then left open, so an argument the reader missed is not refused.
        bool complete = true;
    };

    static void parseItems (const Str& body, Block& block, bool ranges, const Str& prose);

    static juce::var objectOfBlock (const Block& b, bool closed)
    {
        auto o = withType ("object");
        set (o, "properties", b.properties);

        if (! b.required.isEmpty())
        {
            juce::Array<juce::var> req;
            for (auto& r : b.required) req.add (r);
            set (o, "required", req);
        }

        // Each entry is a choice that must be met on its own. An object can hold just one "anyOf",
        // so a single choice goes there directly and several are wrapped in "allOf".
        if (b.oneOfNames.size() == 1)
            set (o, "anyOf", b.oneOfNames.getFirst()["anyOf"]);
        else if (b.oneOfNames.size() > 1)
            set (o, "allOf", b.oneOfNames);

        if (closed && b.complete)
            set (o, "additionalProperties", false);

        return o;
    }

    static juce::var arraySchema (const Str& inner, bool ranges)
    {
        auto o = withType ("array");
        const Str body = trimmed (inner);

        // A list of objects such as [{pitch, start_beat}] describes its items by a block. The
        // items are not closed, so extra fields in them pass, and no prose is handed down that
        // could make their names optional.
        if (! body.empty() && body.front() == '{' && closingOf (body, 0) == body.size() - 1)
        {
            Block item;
            parseItems (body.substr (1, body.size() - 2), item, ranges, {});
            set (o, "items", objectOfBlock (item, false));
            return o;
        }

        auto parts = splitTop (body, ",");
        bool allQuoted = parts.size() > 1;

        // Several quoted entries are taken as samples of the content, so any string is accepted. A
        // single quoted entry goes on to valueSchema instead.
        for (auto& p : parts)
            allQuoted = allQuoted && isWholeQuoted (trimmed (p));

        if (allQuoted)
        {
            set (o, "items", withType ("string")); // a list of examples
            return o;
        }

        // The first entry gives the item type. If it stays open, "items" is left out altogether,
        // since an empty schema would say nothing.
        auto items = valueSchema (trimmed (parts.front()), ranges);
        if (items.getDynamicObject()->getProperties().size() > 0)
            set (o, "items", items);

        static const std::regex atLeast (R"(^at least (\d+)$)");
        std::smatch m;

        // Entries after the first count only as a length rule: "at least 2" becomes a minItems of
        // 2.
        for (size_t i = 1; i < parts.size(); ++i)
        {
            const Str p = trimmed (parts[i]);
            if (std::regex_match (p, m, atLeast))
                set (o, "minItems", std::stoi (m[1].str()));
        }

        return o;
    }

    /** One alternative of a value: a schema, or (for a word or a number) a constant. */
    struct Alt
    {
        enum Kind { any, schema, word, number } kind = any;
        juce::var value;
    };

    // The tests run in order and the first match decides, so their order carries meaning. Names
    // such as "bool", "int" and "text" must come before the bare-word test, which would otherwise
    // take them for constants.
    static Alt altOf (const Str& a, bool ranges)
    {
        static const std::regex range (R"(^([+-]?\d+(?:\.\d+)?)\s*(?:\.\.|-)\s*([+-]?\d+(?:\.\d+)?)$)");
        static const std::regex bound (R"(^(>=|>|<=|<)\s*(\S+)$)");
        static const std::regex quotedRange (R"(^"[^"]*"\s*\.\.\s*"[^"]*"$)");
        static const std::regex bareWord (R"(^[a-z][a-z0-9_]*$)");
        std::smatch m;
        double d = 0;

        if (a.empty())
            return {};

        if (a.front() == '{' && closingOf (a, 0) == a.size() - 1)
            return { Alt::schema, withType ("object") };

        // An ellipsis shows that the list goes on, so nothing certain can be said. Objects are
        // handled before this test and stay objects even with an ellipsis inside.
        if (contains (a, "...") || contains (a, "\xe2\x80\xa6"))
            return {};

        if (a.front() == '<')
            return {}; // a placeholder: <track>, <bus id>, <beats>

        if (isWholeQuoted (a))
        {
            const Str inner = a.substr (1, a.size() - 2);
            if (quotedIsPattern (inner))
                return { Alt::schema, withType ("string") };
            return { Alt::word, str (inner) };
        }

        if (std::regex_match (a, quotedRange))
            return { Alt::schema, withType ("string") };

        if ((a.front() == '[' || a.front() == '{') && closingOf (a, 0) == a.size() - 1)
        {
            if (a.front() == '[')
                return { Alt::schema, arraySchema (a.substr (1, a.size() - 2), ranges) };

            return { Alt::schema, withType ("object") };
        }

        if (a == "bool" || a == "boolean")
            return { Alt::schema, withType ("boolean") };

        // A literal true or false becomes a boolean limited to that one value, so that "false"
        // next to another alternative does not let true in.
        if (a == "true" || a == "false")
        {
            auto o = withType ("boolean");
            set (o, "enum", juce::Array<juce::var> { juce::var (a == "true") });
            return { Alt::schema, o };
        }

        if (a == "int" || a == "integer")
            return { Alt::schema, withType ("integer") };

        if (a == "text" || a == "string")
            return { Alt::schema, withType ("string") };

        if (isNumber (a, d))
            return { Alt::number, numberVar (d) };

        // "-60..+6" gives a minimum of -60 and a maximum of 6, and a hyphen works too, as in
        // "0-127". Without `ranges` just the number type is kept.
        if (std::regex_match (a, m, range))
        {
            auto o = withType ("number");
            if (ranges)
            {
                set (o, "minimum", numberVar (std::stod (m[1].str())));
                set (o, "maximum", numberVar (std::stod (m[2].str())));
            }
            return { Alt::schema, o };
        }

        if (std::regex_match (a, m, bound))
        {
            auto o = withType ("number");
            // ">= 1" becomes a minimum of 1 and "> 0" an exclusiveMinimum of 0. A bound that is
            // not a number, such as another argument's name, leaves a plain number type.
            if (ranges && isNumber (m[2].str(), d))
            {
                const Str op = m[1].str();
                set (o, op == ">=" ? "minimum" : op == ">" ? "exclusiveMinimum" : op == "<=" ? "maximum" : "exclusiveMaximum",
                     numberVar (d));
            }
            return { Alt::schema, o };
        }

        if (std::regex_match (a, bareWord))
            return { Alt::word, str (a) };

        if (std::regex_search (a, std::regex (R"(\bnumber\b)")) && ! contains (a, "<"))
            return { Alt::schema, withType ("number") };

        return {};
    }

    static juce::var valueSchema (const Str& specIn, bool ranges)
    {
        // Remarks in brackets say what a value means; "(whole)" also says it is a whole number.
        Str spec;
        bool whole = false;

        // Remarks are taken out before anything else is read, so that an "or", a bar or an equals
        // sign inside them can't be mistaken for part of the type. "0..127 (whole)" leaves
        // "0..127" and sets `whole`.
        for (size_t i = 0; i < specIn.size(); ++i)
        {
            if (specIn[i] == '(')
            {
                const size_t end = closingOf (specIn, i);
                if (end == Str::npos) break;
                whole = whole || specIn.compare (i, 7, "(whole)") == 0;
                i = end;
                continue;
            }

            spec += specIn[i];
        }

        spec = trimmed (spec);

        // A default: the last top-level '=' that is not part of >=, <=, == or !=.
        juce::var defaultValue;
        bool defaultIsWord = false;
        {
            int depth = 0;
            bool quoted = false;
            size_t at = Str::npos;

            // `at` is overwritten on each hit, which is how the last equals sign wins. "bool=true"
            // splits into the type "bool" and the default true, while the sign in ">= 1" is
            // skipped because of the character before it.
            for (size_t i = 0; i < spec.size(); ++i)
            {
                const char c = spec[i];
                if (c == '"') quoted = ! quoted;
                else if (quoted) continue;
                else if (isOpen (c)) ++depth;
                else if (isClose (c)) depth = std::max (0, depth - 1);
                else if (c == '=' && depth == 0 && (i == 0 || std::strchr ("<>=!", spec[i - 1]) == nullptr)
                         && (i + 1 >= spec.size() || spec[i + 1] != '='))
                    at = i;
            }

            if (at != Str::npos)
            {
                const Str d = trimmed (spec.substr (at + 1));
                spec = trimmed (spec.substr (0, at));
                double n = 0;

                // A bare word after the equals sign may be a value or the name of another
                // argument, so it is not stored as the default. It only hints at a string when no
                // type was written.
                if (isNumber (d, n)) defaultValue = numberVar (n);
                else if (d == "true" || d == "false") defaultValue = (d == "true");
                else if (isWholeQuoted (d)) defaultValue = str (d.substr (1, d.size() - 2));
                else if (isIdent (d)) defaultIsWord = true; // "=major", or another argument's name
            }
        }

        juce::var out;

        // With nothing but a default, the type is taken from it: "=4" makes a number and "=true" a
        // boolean.
        if (spec.empty())
        {
            if (defaultValue.isBool()) out = withType ("boolean");
            else if (defaultValue.isString() || defaultIsWord) out = withType ("string");
            else if (! defaultValue.isVoid()) out = withType ("number");
            else out = obj();
        }
        else
        {
            std::vector<Str> alts;
            const auto orParts = splitTop (spec, " or ");
            bool proseWords = false; // "name or index": words of a sentence, not the words taken

            // Alternatives are split first at " or ", then at bars. In "name or index" both sides
            // are bare identifiers, which marks them as prose and leaves the value open; in
            // read|off the bar makes them the two words taken.
            for (auto& orPart : orParts)
            {
                const auto bars = splitTop (orPart, "|");
                proseWords = proseWords || (orParts.size() > 1 && bars.size() == 1 && isIdent (trimmed (orPart)));
                for (auto& p : bars)
                    alts.push_back (trimmed (p));
            }

            juce::Array<juce::var> words, numbers, schemas;
            bool open = false, plainString = false;

            for (auto& a : alts)
            {
                // One bare word alone is prose ("value", "a device type"), not the only word taken.
                // One word alone is prose ("value", "a device type") or an example of the form
                // ("Category/Name"), not the only word taken.
                auto alt = altOf (a, ranges);
                if (alt.kind == Alt::word && ((alts.size() == 1 && ! isWholeQuoted (a)) || (proseWords && ! isWholeQuoted (a))))
                    alt = {};
                else if (alt.kind == Alt::word && alts.size() == 1)
                    alt = { Alt::schema, withType ("string") };

                switch (alt.kind)
                {
                    case Alt::any:    open = true; break;
                    case Alt::word:   words.addIfNotAlreadyThere (alt.value); break;
                    case Alt::number: numbers.addIfNotAlreadyThere (alt.value); break;
                    case Alt::schema:
                        // A schema holding just the string type accepts any text, so it is noted
                        // as a flag here and replaces the list of words below. A pattern next to
                        // "none", for example, gives a plain string and no enum.
                        if (alt.value["type"] == juce::var ("string") && alt.value.getDynamicObject()->getProperties().size() == 1)
                            plainString = true;
                        else
                            schemas.add (alt.value);
                        break;
                }
            }

            // One alternative of unknown type opens the whole value, because a constraint built
            // from the others could refuse something the command takes.
            if (open)
                out = obj();
            else
            {
                juce::Array<juce::var> anyOf;

                if (plainString)
                    anyOf.add (withType ("string"));
                else if (! words.isEmpty())
                {
                    auto o = withType ("string");
                    set (o, "enum", words);
                    anyOf.add (o);
                }

                if (! numbers.isEmpty())
                {
                    auto o = withType ("number");
                    set (o, "enum", numbers);
                    anyOf.add (o);
                }

                anyOf.addArray (schemas);

                // A single alternative is used as it is, without a wrapper, so that its "type"
                // stays at the top level where the whole-number step below looks for it.
                if (anyOf.size() == 1)
                    out = anyOf.getFirst();
                else
                {
                    out = obj();
                    set (out, "anyOf", anyOf);
                }
            }
        }

        if (whole && out["type"] == juce::var ("number"))
            set (out, "type", "integer");

        // An open value gets no default, so its schema stays an empty object; arraySchema tests
        // for exactly that. The default only informs the reader of the schema, as mismatch() does
        // not look at it.
        if (! defaultValue.isVoid() && out.getDynamicObject()->getProperties().size() > 0)
            set (out, "default", defaultValue);

        return out;
    }

    // One argument name as written, before its type is read. The question mark and a remark that
    // hints at a default are kept apart because parseItems treats just the first as a mark when it
    // decides whether " or " joins two names.
    struct Field
    {
        Str name, spec;
        bool optional = false, hasSpec = false, remarkSaysOptional = false;
        std::vector<Str> aliases;
    };

    // Reads a name, then question marks and bracketed remarks in either order, then a colon that
    // gives the rest to the type. "clip (or index)?: int" yields the name clip, the alias index,
    // optional, and the type "int". Any other character makes it fail, and `f` may then be partly
    // filled.
    static bool parseField (const Str& itemIn, Field& f)
    {
        const Str item = trimmed (itemIn);
        size_t i = 0;

        while (i < item.size() && isIdentChar (item[i])) ++i;

        f.name = item.substr (0, i);
        if (! isIdent (f.name))
            return false;

        while (i < item.size())
        {
            const char c = item[i];

            if (std::isspace ((unsigned char) c)) { ++i; continue; }
            if (c == '?') { f.optional = true; ++i; continue; }

            if (c == '(')
            {
                const size_t end = closingOf (item, i);
                if (end == Str::npos) return false;
                const Str remark = trimmed (item.substr (i + 1, end - i - 1));

                if (startsWith (remark, "or ") && isIdent (trimmed (remark.substr (3))))
                    f.aliases.push_back (trimmed (remark.substr (3)));
                else if (contains (remark, "default") || contains (remark, "left out"))
                    f.remarkSaysOptional = true;

                i = end + 1;
                continue;
            }

            if (c == ':')
            {
                f.spec = trimmed (item.substr (i + 1));
                f.hasSpec = true;
                const Str lower = f.spec;
                f.remarkSaysOptional = f.remarkSaysOptional || contains (lower, "(default") || contains (lower, "left out");
                return true;
            }

            return false;
        }

        return true;
    }

    /** Whether the prose after the block lets this name be left out ("With neither track nor
        grid it ...", "without track", "track defaults to ..."). */
    static bool proseLetsOut (const Str& prose, const Str& name)
    {
        for (const char* lead : { "without ", "neither ", "nor ", "no " })
        {
            const Str needle = Str (lead) + name;
            size_t at = 0;
            // The hit must stand as whole words: "without track" counts for track, but "without
            // tracks" does not, nor does the "no" at the end of "piano track".
            while ((at = prose.find (needle, at)) != Str::npos)
            {
                const size_t after = at + needle.size();
                const bool wordStart = at == 0 || ! isIdentChar (prose[at - 1]);
                const bool wordEnd = after >= prose.size() || ! isIdentChar (prose[after]);
                if (wordStart && wordEnd && (at == 0 || prose[at - 1] != '_'))
                    return true;
                at = after;
            }
        }

        return contains (prose, name + " defaults");
    }

    // The result asks for at least one of the names, not exactly one. For clip and scene it holds
    // two alternatives, each requiring one name, and a call that gives both passes as well.
    static juce::var anyOfNames (const std::vector<Str>& names)
    {
        juce::Array<juce::var> anyOf;
        for (auto& n : names)
        {
            auto o = obj();
            set (o, "required", juce::Array<juce::var> { str (n) });
            anyOf.add (o);
        }

        auto o = obj();
        set (o, "anyOf", anyOf);
        return o;
    }

    static void parseItems (const Str& body, Block& block, bool ranges, const Str& prose)
    {
        auto* props = block.properties.getDynamicObject();

        // "rate?: ... or rate_beats?: 0.03125..8": two names, either of them.
        std::vector<Str> items;
        for (auto& rawItem : splitTop (body, ","))
        {
            auto parts = splitTop (rawItem, " or ");
            bool namesOnly = parts.size() > 1;
            // " or " also occurs inside a type, so it separates names only if each later part
            // reads as a field with a question mark or a type of its own. In "target: name or
            // index" the part "index" has neither, and the item stays in one piece.
            for (size_t i = 1; i < parts.size(); ++i)
            {
                Field f;
                namesOnly = namesOnly && parseField (parts[i], f) && (f.optional || f.hasSpec);
            }

            if (namesOnly)
                for (auto& p : parts)
                {
                    Str one = trimmed (p);
                    const size_t nameEnd = (size_t) (std::find_if (one.begin(), one.end(), [] (char c) { return ! isIdentChar (c); }) - one.begin());
                    // Either name will do, so neither may end up required. "rate: 0..1" is
                    // rewritten to "rate?: 0..1" and passes through the normal reading of fields
                    // below.
                    if (nameEnd < one.size() && one[nameEnd] != '?')
                        one.insert (one.begin() + (std::ptrdiff_t) nameEnd, '?');
                    items.push_back (one);
                }
            else
                items.push_back (rawItem);
        }

        for (auto& rawItem : items)
        {
            const Str item = trimmed (rawItem);
            if (item.empty())
                continue;

            if (item == "..." || item == "\xe2\x80\xa6")
            {
                block.complete = false;
                continue;
            }

            // "clip | scene", "target? | param?": one of these names.
            auto names = splitTop (item, "|");
            if (names.size() > 1)
            {
                std::vector<Field> group;
                bool plain = true;

                for (auto& n : names)
                {
                    Field f;
                    // A bar may also belong to a type, as in mode: "read"|"off". The first part
                    // then has a type, `plain` turns false, and the whole item is read as one
                    // field further down.
                    plain = plain && parseField (n, f) && ! f.hasSpec && f.aliases.empty();
                    group.push_back (f);
                }

                if (plain)
                {
                    bool anyOptional = false;
                    std::vector<Str> groupNames;

                    for (auto& f : group)
                    {
                        anyOptional = anyOptional || f.optional || proseLetsOut (prose, f.name);
                        groupNames.push_back (f.name);
                        // The first mention of a name keeps its schema; later ones don't overwrite
                        // it. The names of such a group carry no type, so their values stay open.
                        if (! props->hasProperty (juce::Identifier (str (f.name))))
                            props->setProperty (str (f.name), obj());
                    }

                    if (! anyOptional)
                        block.oneOfNames.add (anyOfNames (groupNames));

                    continue;
                }
            }

            Field f;
            // An item that can't be read does not spoil the rest: the names around it are still
            // recorded, and the object merely stays open for others.
            if (! parseField (item, f))
            {
                block.complete = false;
                continue;
            }

            // A name and its aliases are given the same schema object, not copies of it, so
            // changing one later would change them all.
            const auto schema = f.hasSpec ? valueSchema (f.spec, ranges) : obj();
            std::vector<Str> all { f.name };
            all.insert (all.end(), f.aliases.begin(), f.aliases.end());

            for (auto& n : all)
                if (! props->hasProperty (juce::Identifier (str (n))))
                    props->setProperty (str (n), schema);

            // Any one sign that the name may be missing is enough: its question mark, a remark
            // about a default, or the prose after the block. In doubt an argument is not demanded.
            if (f.optional || f.remarkSaysOptional || proseLetsOut (prose, f.name))
                continue;

            if (f.aliases.empty())
                block.required.addIfNotAlreadyThere (str (f.name));
            else
                block.oneOfNames.add (anyOfNames (all));
        }
    }

    /** The reply a command's own handler gives for a value outside a range is in its text:
        where the text says outside values are held or clamped, the ranges are left out. */
    static bool textHoldsRanges (const Str& text)
    {
        for (const char* says : { "outside are clamped", "range is held", "held to the field's range", "clamped to the" })
            if (contains (text, says))
                return true;

        return false;
    }

    // Collects the ways a command can be called, one Block for each, and merges them into one
    // schema at the end. A text without a brace block, or with one that never closes, yields a
    // schema that takes any object.
    static juce::var schemaOfText (const Str& text)
    {
        const size_t open = text.find ('{');
        if (open == Str::npos)
            return withType ("object");

        const bool ranges = ! textHoldsRanges (text);
        std::vector<Str> bodies;
        size_t end = closingOf (text, open);
        if (end == Str::npos)
            return withType ("object");

        bodies.push_back (text.substr (open + 1, end - open - 1));
        Str rest = text.substr (end + 1);

        // "{ ... } or { ... }": another way to call it.
        for (;;)
        {
            const Str r = trimmed (rest);
            if (! startsWith (r, "or {"))
                break;

            const size_t o = rest.find ('{');
            const size_t e = closingOf (rest, o);
            if (e == Str::npos)
                break;

            bodies.push_back (rest.substr (o + 1, e - o - 1));
            rest = rest.substr (e + 1);
        }

        // "{ ... } or { ... }, with a?: x, b?: y - prose": names both ways take.
        Str shared;
        if (startsWith (trimmed (rest), ", with ") || startsWith (trimmed (rest), ",with "))
        {
            Str r = trimmed (rest);
            r = r.substr (r.find ("with ") + 5);
            // The shared names end at the first " - " outside brackets. `rest` is then moved
            // behind them, so that what is searched as prose below no longer contains these names.
            const auto parts = splitTop (r, " - ");
            shared = parts.front();
            rest = r.substr (std::min (r.size(), shared.size()));
        }

        std::vector<Block> blocks (bodies.size());
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            // The prose goes in with the names because it can make them optional. Shared names are
            // read into each block anew, so that each way accepts them by itself.
            parseItems (bodies[i], blocks[i], ranges, rest);
            if (! shared.empty())
                parseItems (shared, blocks[i], ranges, rest);
        }

        // Another way to call it later in the prose ("; { track } copies that TRACK",
        // ". { cancel: true } stops listening"): a block opening a clause. One that does not
        // read as names lets other names through.
        static const std::regex laterBlock (R"((^|[;.]\s*)(\{\s*[a-z_]*\??\s*[,:|}]))");
        bool laterCall = false;

        // Group 2 of the pattern begins at the opening brace, which is where closingOf has to
        // start. The iterator reads from `rest`, so that string must not change inside the loop.
        for (std::sregex_iterator it (rest.begin(), rest.end(), laterBlock), endIt; it != endIt; ++it)
        {
            const size_t o = (size_t) it->position (2);
            const size_t e = closingOf (rest, o);
            Block later;

            if (e != Str::npos)
                parseItems (rest.substr (o + 1, e - o - 1), later, ranges, rest);

            if (e == Str::npos || ! later.complete)
                laterCall = true;
            else
                blocks.push_back (later);
        }

        // "With neither track nor grid it ...": a call without the names is taken too.
        if (std::regex_search (rest, std::regex (R"([Ww]ith neither )")))
            blocks.emplace_back();

        // "Send style OR its old name pattern": the old name is taken too.
        static const std::regex oldName (R"(old name ([a-z_]+))");
        // The old name is added with an open value and is not required, so a call that uses it is
        // no longer refused as unknown. The required names stay as they were.
        std::smatch oldMatch;
        if (std::regex_search (rest, oldMatch, oldName))
            for (auto& b : blocks)
                if (! b.properties.getDynamicObject()->hasProperty (juce::Identifier (str (oldMatch[1].str()))))
                    b.properties.getDynamicObject()->setProperty (juce::Identifier (str (oldMatch[1].str())), obj());

        if (blocks.size() == 1)
        {
            blocks[0].complete = blocks[0].complete && ! laterCall;
            return objectOfBlock (blocks[0], true);
        }

        // Several ways: every name any way takes; required what every way requires, and one
        // of the ways' own requirements.
        Block all;
        // For { track, clip } or { track, scene } the merge knows the names track, clip and scene,
        // requires track, and offers two ways that require clip or scene. The list of required
        // names starts as that of the first block and can only shrink.
        all.complete = ! laterCall;
        all.required = blocks[0].required;

        for (auto& b : blocks)
        {
            // If one way was not fully read, the merged object is left open, since a name missing
            // from that way might be a valid one.
            all.complete = all.complete && b.complete;
            for (auto& p : b.properties.getDynamicObject()->getProperties())
                if (! all.properties.getDynamicObject()->hasProperty (p.name))
                    all.properties.getDynamicObject()->setProperty (p.name, p.value);

            juce::StringArray keep;
            for (auto& r : all.required)
                if (b.required.contains (r))
                    keep.add (r);
            all.required = keep;
        }

        juce::Array<juce::var> ways;
        // A way with no demands beyond the common ones is met by any call that meets those, so an
        // "anyOf" holding it would never refuse anything. It is then left out. The empty block
        // added for "With neither" has this effect.
        bool everyWayAddsSomething = true;

        for (auto& b : blocks)
        {
            auto way = obj();
            juce::Array<juce::var> own;
            for (auto& r : b.required)
                if (! all.required.contains (r))
                    own.add (r);

            if (own.isEmpty() && b.oneOfNames.isEmpty())
                everyWayAddsSomething = false;

            if (! own.isEmpty())
                set (way, "required", own);
            if (! b.oneOfNames.isEmpty())
                set (way, "allOf", b.oneOfNames);
            ways.add (way);
        }

        // `all` has gathered no name choices of its own, so objectOfBlock has not set "anyOf" and
        // the ways can be stored there without overwriting anything. The choices of each block
        // travel inside its way.
        auto out = objectOfBlock (all, true);
        if (everyWayAddsSomething)
            set (out, "anyOf", ways);
        return out;
    }

    static juce::var noArguments()
    {
        auto o = withType ("object");
        set (o, "properties", obj());
        set (o, "additionalProperties", false);
        return o;
    }

    static const std::map<Str, juce::var>& schemaMap()
    {
        // A function-local static is built once, on the first call, and the language makes later
        // callers wait until it is ready. After that the map is not written to again.
        static const std::map<Str, juce::var> map = []
        {
            std::map<Str, juce::var> m;
            for (auto& s : dawcmd::specs())
            {
                // Without an argument text there are two cases: a command that wants arguments
                // accepts any object, and one that doesn't refuses each name it is given.
                if (auto* text = dawcmd::argsForKey (s.key))
                    m.emplace (s.key, schemaOfText (text));
                else
                    m.emplace (s.key, s.wants_args ? withType ("object") : noArguments());
            }
            return m;
        }();
        return map;
    }

    //==============================================================================
    static juce::String shown (const juce::var& v)
    {
        auto text = juce::JSON::toString (v, true);
        // Long values are cut to 57 characters plus three dots, so a quoted value takes at most 60
        // characters of a message.
        return text.length() > 60 ? text.substring (0, 57) + "..." : text;
    }

    static bool isWholeNumber (const juce::var& v)
    {
        if (v.isInt() || v.isInt64())
            return true;
        if (! v.isDouble())
            return false;
        // A double without a fraction counts as whole, because a number may arrive as 4.0 where 4
        // is meant.
        const double d = v;
        return std::isfinite (d) && std::floor (d) == d;
    }

    static bool fitsType (const juce::String& type, const juce::var& v)
    {
        // A var can hold other reference-counted objects besides a DynamicObject, and the code
        // that reads properties needs the latter, so both are tested.
        if (type == "object") return v.isObject() && v.getDynamicObject() != nullptr;
        if (type == "array") return v.isArray();
        if (type == "string") return v.isString();
        if (type == "boolean") return v.isBool();
        if (type == "integer") return isWholeNumber (v);
        if (type == "number") return (v.isInt() || v.isInt64() || v.isDouble()) && std::isfinite ((double) v);
        if (type == "null") return v.isVoid();
        // A type name this check does not know passes, so it can't refuse a call on its own.
        return true;
    }

    static bool sameValue (const juce::var& a, const juce::var& b)
    {
        // Numbers are compared by value, so 1 equals 1.0, but the kinds are kept apart: 1 matches
        // neither true nor the text "1". The comparison built into juce::var would convert between
        // some of these.
        const bool an = a.isInt() || a.isInt64() || a.isDouble(), bn = b.isInt() || b.isInt64() || b.isDouble();
        if (an || bn)
            return an && bn && (double) a == (double) b;
        if (a.isBool() || b.isBool())
            return a.isBool() && b.isBool() && (bool) a == (bool) b;
        if (a.isString() || b.isString())
            return a.isString() && b.isString() && a.toString() == b.toString();
        return juce::JSON::toString (a) == juce::JSON::toString (b);
    }

    static juce::String where (const juce::String& path) { return path.isEmpty() ? juce::String ("the arguments") : path; }

    // Checks one value and calls itself for items, properties and combined schemas. `path` names
    // the place for the message, as in "notes[2].pitch", and is empty at the top level. Checks run
    // from the value's type down to its parts, so a wrong type is reported before anything that
    // depends on it.
    static juce::String mismatch (const juce::var& schema, const juce::var& v, const juce::String& path)
    {
        if (! schema.isObject())
            return {};

        if (schema.hasProperty ("type"))
        {
            const auto t = schema["type"];
            bool ok = false;

            if (t.isArray())
                for (auto& one : *t.getArray())
                    ok = ok || fitsType (one.toString(), v);
            else
                ok = fitsType (t.toString(), v);

            if (! ok)
            {
                const auto wanted = t.isArray() ? juce::StringArray ([&] { juce::StringArray a; for (auto& x : *t.getArray()) a.add (x.toString()); return a; }()).joinIntoString (" or ")
                                                : t.toString();
                // The article follows the first letter of the type: "an object", but "a number".
                const auto article = juce::String ("aeiou").containsChar (wanted[0]) ? "an " : "a ";
                return where (path) + " must be " + article + wanted + ", not " + shown (v);
            }
        }

        if (auto* options = schema["enum"].getArray())
        {
            bool ok = false;
            for (auto& o : *options)
                ok = ok || sameValue (o, v);

            if (! ok)
            {
                juce::StringArray listed;
                for (auto& o : *options)
                    listed.add (juce::JSON::toString (o, true));
                return where (path) + " is " + shown (v) + "; it takes " + listed.joinIntoString (", ");
            }
        }

        const bool numeric = v.isInt() || v.isInt64() || v.isDouble();
        if (numeric)
        {
            const double d = v;
            // The plain limits themselves are allowed and the exclusive ones are not: with an
            // exclusiveMinimum of 0, the value 0 is answered with "must be above 0".
            if (schema.hasProperty ("minimum") && d < (double) schema["minimum"])
                return where (path) + ": " + shown (v) + " is below the smallest value, " + schema["minimum"].toString();
            if (schema.hasProperty ("maximum") && d > (double) schema["maximum"])
                return where (path) + ": " + shown (v) + " is above the largest value, " + schema["maximum"].toString();
            if (schema.hasProperty ("exclusiveMinimum") && d <= (double) schema["exclusiveMinimum"])
                return where (path) + ": " + shown (v) + " must be above " + schema["exclusiveMinimum"].toString();
            if (schema.hasProperty ("exclusiveMaximum") && d >= (double) schema["exclusiveMaximum"])
                return where (path) + ": " + shown (v) + " must be below " + schema["exclusiveMaximum"].toString();
        }

        if (auto* items = v.getArray())
        {
            // Length is checked before content, so a list that is too short is reported as such
            // even if its items are wrong as well.
            if (schema.hasProperty ("minItems") && items->size() < tracktion::engine::checked::toInt (schema["minItems"]))
                return where (path) + " needs at least " + schema["minItems"].toString() + " items";
            if (schema.hasProperty ("maxItems") && items->size() > tracktion::engine::checked::toInt (schema["maxItems"]))
                return where (path) + " takes at most " + schema["maxItems"].toString() + " items";

            if (schema.hasProperty ("items"))
                for (int i = 0; i < items->size(); ++i)
                {
                    auto why = mismatch (schema["items"], items->getReference (i), where (path) + "[" + juce::String (i) + "]");
                    if (why.isNotEmpty())
                        return why;
                }
        }

        if (auto* o = v.getDynamicObject(); o != nullptr && v.isObject())
        {
            // Missing names are reported before unknown ones, so a call with a misspelt required
            // name is first told which name it lacks.
            if (auto* req = schema["required"].getArray())
                for (auto& name : *req)
                    if (! o->hasProperty (name.toString()))
                        return (path.isEmpty() ? juce::String() : path + ": ") + "\"" + name.toString() + "\" is required";

            auto* props = schema["properties"].getDynamicObject();

            for (auto& p : o->getProperties())
            {
                const auto name = p.name.toString();
                const auto sub = path.isEmpty() ? name : path + "." + name;

                if (props != nullptr && props->hasProperty (p.name))
                {
                    auto why = mismatch (props->getProperty (p.name), p.value, sub);
                    if (why.isNotEmpty())
                        return why;
                }
                else if (schema["additionalProperties"].isBool() && ! (bool) schema["additionalProperties"])
                {
                    // Reached just when the schema is closed; with an open one, unknown names pass
                    // without a look at their values. The message lists the accepted names so that
                    // the caller can correct the call from the reply alone.
                    juce::StringArray known;
                    if (props != nullptr)
                        for (auto& k : props->getProperties())
                            known.add (k.name.toString());
                    return (path.isEmpty() ? juce::String() : path + ": ") + "\"" + name + "\" is not an argument of this command"
                           + (known.isEmpty() ? juce::String (" (it takes none)") : " (it takes " + known.joinIntoString (", ") + ")");
                }
            }
        }

        // These schemas apply to the same value, so `path` is passed on unchanged, and the first
        // one that fails decides the answer.
        if (auto* all = schema["allOf"].getArray())
            for (auto& s : *all)
            {
                auto why = mismatch (s, v, path);
                if (why.isNotEmpty())
                    return why;
            }

        // The first alternative that fits ends the whole check with an empty answer. This test
        // must therefore stay last: a check placed after it would be skipped whenever an
        // alternative matches.
        if (auto* any = schema["anyOf"].getArray())
        {
            juce::String first;
            for (auto& s : *any)
            {
                auto why = mismatch (s, v, path);
                if (why.isEmpty())
                    return {};
                if (first.isEmpty())
                    first = why;
            }

            if (! any->isEmpty())
            {
                // A choice of names: say which names would do.
                juce::StringArray names;
                // If each alternative is nothing but one required name, as anyOfNames builds them,
                // the message can list the names: one of "clip", "scene" is required. With any
                // other mix the counts differ and the first alternative's complaint is returned.
                for (auto& s : *any)
                    if (auto* req = s["required"].getArray(); req != nullptr && req->size() == 1 && s.getDynamicObject()->getProperties().size() == 1)
                        names.add ("\"" + req->getFirst().toString() + "\"");

                if (names.size() == any->size())
                    return (path.isEmpty() ? juce::String() : path + ": ") + "one of " + names.joinIntoString (", ") + " is required";

                return first;
            }
        }

        return {};
    }
}

namespace dawcmd
{
juce::var argJsonSchemaFromText (const juce::String& text)
{
    // Reads the text anew on each call and does not touch the stored catalogue schemas.
    return arg_json_schema_detail::schemaOfText (text.toStdString());
}

juce::var argJsonSchema (const char* key)
{
    // A null or unknown key gets a schema that takes any object. For a known key the returned var
    // shares its object with the stored map, so callers must treat it as read-only; a change would
    // show up in later lookups too.
    if (key != nullptr)
    {
        auto& map = arg_json_schema_detail::schemaMap();
        if (auto it = map.find (key); it != map.end())
            return it->second;
    }

    return arg_json_schema_detail::withType ("object");
}

juce::String schemaMismatch (const juce::var& schema, const juce::var& args)
{
    // The empty path marks the top level, which messages call "the arguments". An empty result
    // means the arguments fit.
    return arg_json_schema_detail::mismatch (schema, args, {});
}
}
