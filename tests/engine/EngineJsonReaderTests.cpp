// The project's own JSON reader: hostile texts (deep nesting, malformed UTF-8, cut escapes,
// numbers past every range, surrogates) each give a stated answer without undefined
// behaviour, and the texts the program writes read back as the very values JUCE's reader
// made of them.
#include "daw/agent/BrainClient.h"
#include "daw/agent/ChatSessions.h"
#include "daw/app/Prefs.h"
#include "daw/app/UiState.h"
#include "daw/instruments/SynthPresets.h"
#include "engine/io/JsonReader.h"
#include "engine/io/JsonWriter.h"
#include "engine/io/SafeParse.h"
#include "engine/io/SurrogatePairs.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>

namespace te = tracktion::engine;

namespace json_reader_tests
{
    // The largest finite double, 1.7976931348623157e308. The reader gives it, with the sign kept,
    // for numbers past the range. Its sixteen-digit text, 1.797693134862316e308, is slightly
    // larger than the value itself, which is why the tables below can expect that text from a
    // finite number.
    constexpr double dblMax = std::numeric_limits<double>::max();

    // Builds the long and deep texts of the tables. The count must not be negative, since the cast
    // to size_t would turn it into an enormous reservation.
    std::string repeated (const std::string& piece, int times)
    {
        std::string s;
        s.reserve (piece.size() * (size_t) times);
        for (int i = 0; i < times; ++i)
            s += piece;
        return s;
    }

    /** The kind of a var as one word, so that a table can say int, int64 or double apart. */
    std::string kindOf (const juce::var& v)
    {
        // Each of these asks for the exact stored type, so 1, 1 as an int64 and 1.0 give three
        // different words although juce::var compares them as equal. An undefined var is not void
        // and ends as "other".
        if (v.isVoid())        return "void";
        if (v.isInt())         return "int";
        if (v.isInt64())       return "int64";
        if (v.isDouble())      return "double";
        if (v.isBool())        return "bool";
        if (v.isString())      return "string";
        if (v.isArray())       return "array";
        if (v.getDynamicObject() != nullptr) return "object";
        return "other";
    }

    /** Whether two values are the same tree: the same kinds everywhere, the same numbers
        bit for bit, the same strings, members in the same order. */
    bool sameTree (const juce::var& a, const juce::var& b, std::string& where, bool allowMends)
    {
        // This comes first because the branches below look at the kind of a alone and then use b
        // as the same kind without a null check. It also makes an int 1 differ from a double 1.0,
        // which the comparison of vars at the end would let through.
        if (kindOf (a) != kindOf (b))
        {
            where = kindOf (a) + " against " + kindOf (b) + " (" + a.toString().toStdString() + " / " + b.toString().toStdString() + ")";
            return false;
        }

        // Doubles are settled entirely in this branch, so the general comparison at the end does
        // not see them.
        if (a.isDouble())
        {
            // Two differences are the mends: JUCE reads the sixteen digits written for the
            // largest doubles as infinity, and keeps only eighteen digits counted from the
            // first after the point (zeros too), so that it reads 0.0005092175081372262 as
            // 0.000509217508137226 (below 0.0001, where the writer writes twenty decimals,
            // it is off by up to one part in 10^13); the reader here rounds every text
            // correctly.
            const double x = a, y = b;
            // The two sides are not interchangeable: a is the value from the reader under test and
            // b is JUCE's, the side where an infinity may stand for the largest double. With the
            // arguments swapped, an infinite a against a finite b would be reported as a
            // difference.
            const bool mended = (std::isinf (y) && std::abs (x) == dblMax && std::signbit (x) == std::signbit (y))
                                 || std::abs (x - y) <= std::abs (y) * 1.0e-12;
            // The bytes are compared because == takes -0.0 and 0.0 as equal. With allowMends
            // false, nothing but the same eight bytes passes.
            if (std::memcmp (&x, &y, sizeof (x)) != 0 && ! (allowMends && mended))
            {
                where = "doubles " + juce::String (x, 20).toStdString() + " and " + juce::String (y, 20).toStdString();
                return false;
            }
            return true;
        }

        if (auto* items = a.getArray())
        {
            // The pointer cannot be null here, as both sides have already been found to be arrays.
            auto* others = b.getArray();
            // Sizes must agree before the loop, which uses the indices of the first array on the
            // second.
            if (items->size() != others->size())
            {
                where = "array sizes";
                return false;
            }
            // The first difference ends the walk, and the text in where comes from the innermost
            // call that found it. Nothing clears where on success, so it has a meaning only after
            // a false result.
            for (int i = 0; i < items->size(); ++i)
                if (! sameTree (items->getReference (i), others->getReference (i), where, allowMends))
                    return false;
            return true;
        }

        if (auto* object = a.getDynamicObject())
        {
            // Members are compared by position and not looked up by name. {"a": 1, "b": 2} against
            // {"b": 2, "a": 1} therefore fails at index 0, although both hold the same names and
            // values.
            const auto& mine = object->getProperties();
            const auto& theirs = b.getDynamicObject()->getProperties();
            if (mine.size() != theirs.size())
            {
                where = "member counts";
                return false;
            }
            for (int i = 0; i < mine.size(); ++i)
            {
                if (mine.getName (i) != theirs.getName (i))
                {
                    where = "member names " + mine.getName (i).toString().toStdString() + " and " + theirs.getName (i).toString().toStdString();
                    return false;
                }
                if (! sameTree (mine.getValueAt (i), theirs.getValueAt (i), where, allowMends))
                    return false;
            }
            return true;
        }

        // What is left here is void, int, int64, bool and string, with the kinds already known to
        // match.
        if (a != b)
        {
            where = "values " + a.toString().toStdString() + " and " + b.toString().toStdString();
            return false;
        }
        return true;
    }

    /** A value of every kind the writers write, with text outside ASCII and numbers of
        every size. */
    juce::var randomValue (juce::Random& r, int depth)
    {
        // nextInt (n) gives 0 to n - 1, so nine choices include an array (7) and an object (8),
        // while seven leave just the plain values. From depth 4 on only plain values are drawn,
        // which ends the recursion and keeps the trees far below the 256 levels that the reader
        // accepts.
        switch (r.nextInt (depth > 3 ? 7 : 9))
        {
            case 0: return {};
            case 1: return r.nextInt();
            case 2: return r.nextInt64();
            case 3: return r.nextBool();
            // The range excludes its end, so the power of ten runs from -12 to 13 and the results
            // stay below 10^13 in size. That spreads the values over very small fractions and
            // large numbers, which the writer lays out differently.
            case 4: return (r.nextDouble() * 2.0 - 1.0) * std::pow (10.0, r.nextInt ({ -12, 14 }));
            // Eighths between -62500 and 62500 are exact in binary and need at most three
            // decimals, so these have short texts that both readers should turn into the same
            // bits.
            case 5: return std::round ((r.nextDouble() - 0.5) * 1.0e6) / 8.0;
            case 6:
            {
                juce::String s;
                // The bound is drawn once, in the initialiser, giving 0 to 11 characters. Empty
                // strings are therefore part of the test.
                for (int i = r.nextInt (12); --i >= 0;)
                {
                    const juce::juce_wchar pick[] = { 'a', ' ', '"', '\\', '/', '\n', '\t', 0x7f, 0xe9, 0x2028, 0x1f3b9, 0x10ffff, 0xfffd, 0x3000 };
                    s += juce::String::charToString (pick[r.nextInt ((int) std::size (pick))]);
                }
                return s;
            }
            case 7:
            {
                juce::Array<juce::var> list;
                // Between 0 and 5 items, so empty arrays occur as well.
                for (int i = r.nextInt (6); --i >= 0;)
                    list.add (randomValue (r, depth + 1));
                return list;
            }
            default:
            {
                auto* o = new juce::DynamicObject();
                // Names come from just eight numbers and can repeat. setProperty then replaces the
                // earlier value, so the object may hold fewer members than the loop ran, and the
                // written text has no repeated name. The last character puts text outside ASCII
                // into names as well as values.
                for (int i = r.nextInt (6); --i >= 0;)
                    o->setProperty ("key_" + juce::String (r.nextInt (8)) + juce::String::fromUTF8 ("\xc3\xa9"), randomValue (r, depth + 1));
                // Wrapping the raw pointer takes the first counted reference to the object, which
                // is then freed with the last var that holds it.
                return juce::var (o);
            }
        }
    }
}

using namespace json_reader_tests;

// Sends each text through parse and check by pointer and length, and requires both to accept or
// refuse it alike. An accepted text is judged by writing the value out again, which shows its
// content, and by its kind, which the written text alone cannot show for int and int64.
TEST (EngineJsonReader, HostileTextsGiveTheirStatedAnswer)
{
    // Each text with what it reads as: the value written one-line by JUCE's writer (with its
    // kind), or "refused: " and a piece of the reason.
    struct Case { const char* what; std::string text; std::string expected; std::string kind; };
    const Case cases[] = {
        // numbers past every range
        { "an exponent past any int", "[1e4002256442544]", "[1.797693134862316e308]", "double" },
        { "a negative one", "[-1e4002256442544]", "[-1.797693134862316e308]", "double" },
        { "a tiny one", "[1e-4002256442544]", "[0.0]", "double" },
        { "a fraction with an exponent past range", "[12.5e999]", "[1.797693134862316e308]", "double" },
        { "minus and a dollar", "[-$000022545054477531]", "refused: Syntax error in number", "" },
        { "a long run of minus signs", "[" + repeated ("-", 5000) + "1]", "refused: Syntax error in number", "" },
        { "minus then a letter", "[-e5]", "refused: Syntax error in number", "" },
        { "minus alone", "[-]", "refused: Syntax error in number", "" },
        { "minus, white space, digits", "[- 5]", "[-5]", "int" },
        { "a digit byte 0xB9", "[1\xb9]", "refused: Syntax error in number", "" },
        { "a byte 0xB9 for a number", "[\xb9]", "refused: Syntax error", "" },
        { "twenty digits", "[12345678901234567890]", "[1.234567890123457e19]", "double" },
        { "a thousand digits", "[" + repeated ("9", 1000) + "]", "[1.797693134862316e308]", "double" },
        { "the largest int", "[2147483647]", "[2147483647]", "int" },
        { "the smallest int reads as int64", "[-2147483648]", "[-2147483648]", "int64" },
        { "past int", "[2147483648]", "[2147483648]", "int64" },
        { "eighteen digits", "[-999999999999999999]", "[-999999999999999999]", "int64" },
        { "the largest int64", "[9223372036854775807]", "[9223372036854775807]", "int64" },
        { "the smallest int64", "[-9223372036854775808]", "[-9223372036854775808]", "int64" },
        { "one past the largest int64", "[9223372036854775808]", "[9.223372036854776e18]", "double" },
        { "a thousand zeros then one", "[" + repeated ("0", 1000) + "1]", "[1]", "int" },
        { "NaN is no number", "[NaN]", "refused: Syntax error", "" },
        { "nor infinity", "[-Infinity]", "refused: Syntax error in number", "" },
        { "an exponent without digits", "[1e]", "refused: Expected ',' or ']'", "" },
        { "leading zeros", "[007]", "[7]", "int" },
        { "a hexadecimal number", "[0x10]", "refused: Syntax error in number", "" },
        { "negative zero", "[-0.0]", "[-0.0]", "double" },
        { "nineteen digits after the point", "[0.0005092175081372262]", "[0.0005092175081372262]", "double" },

        // nesting
        { "256 levels", repeated ("[", 256) + repeated ("]", 256), repeated ("[", 256) + repeated ("]", 256), "array" },
        { "257 levels", repeated ("[", 257) + repeated ("]", 257), "refused: the text nests deeper than 256 levels", "" },
        { "a million open brackets", repeated ("[", 1000000), "refused: the text nests deeper than 256 levels", "" },
        { "deep objects", repeated ("{\"a\":", 300) + "1" + repeated ("}", 300), "refused: the text nests deeper than 256 levels", "" },
        { "brackets inside a string", "[\"" + repeated ("[", 10000) + "\"]", "[\"" + repeated ("[", 10000) + "\"]", "string" },

        // malformed UTF-8, inside strings and outside
        { "a stray continuation byte in a string", "[\"a\x80z\"]", "[\"a\\ufffdz\"]", "string" },
        { "a lead byte cut at the end of the string", "[\"a\xe2\x82\"]", "[\"a\\ufffd\"]", "string" },
        { "a lead byte as the last byte of the text", "[\"a\xf0", "refused: Unexpected EOF in string constant", "" },
        { "an overlong slash", "[\"\xc0\xaf\"]", "[\"\\ufffd\\ufffd\"]", "string" },
        { "an encoded surrogate", "[\"\xed\xa0\x80\"]", "[\"\\ufffd\\ufffd\\ufffd\"]", "string" },
        { "0xBC that JUCE reads as '<' outside strings", "[1,\xbc]", "refused: Syntax error", "" },
        { "0xDB that JUCE reads as '[' outside strings", "\xdb]", "refused: Expected '{' or '['", "" },
        { "a byte order mark first", "\xef\xbb\xbf[1]", "[1]", "int" },

        // escapes
        { "a cut \\u escape", "[\"\\u12\"]", "refused: Syntax error in unicode escape sequence", "" },
        { "a \\u escape at the very end", "[\"\\u", "refused: Syntax error in unicode escape sequence", "" },
        { "a backslash at the end", "[\"\\", "refused: Unexpected EOF in string constant", "" },
        { "an unterminated string", "[\"abc", "refused: Unexpected EOF in string constant", "" },
        { "\\u0000 is refused, as JUCE refuses it", "[\"a\\u0000b\"]", "refused: Unexpected EOF in string constant", "" },
        { "a surrogate pair", "[\"\\ud83c\\udfb9\"]", "[\"\\ud83c\\udfb9\"]", "string" },
        { "a pair in capitals", "[\"\\uD83C\\uDFB9\"]", "[\"\\ud83c\\udfb9\"]", "string" },
        { "a lone high surrogate", "[\"a\\ud83cb\"]", "[\"a\\ufffdb\"]", "string" },
        { "a lone low surrogate", "[\"\\udfb9\"]", "[\"\\ufffd\"]", "string" },
        { "two high surrogates then a low one", "[\"\\ud83c\\ud83c\\udfb9\"]", "[\"\\ufffd\\ud83c\\udfb9\"]", "string" },
        { "a high surrogate then a cut escape", "[\"\\ud83c\\u12\"]", "refused: Syntax error in unicode escape sequence", "" },
        { "a high surrogate at the end of the string", "[\"\\ud83c\"]", "[\"\\ufffd\"]", "string" },
        { "JUCE's own escapes", "[\"\\a\\'\\/\\x\"]", "[\"\\a'/x\"]", "string" },

        // JUCE's other leniencies, kept
        { "single quotes", "['it''s']", "refused: Expected ',' or ']'", "" },
        { "a single-quoted value", "{\"a\": 'b\"c'}", "{\"a\": \"b\\\"c\"}", "object" },
        { "a single-quoted name is refused", "{'a': 1}", "refused: Expected a property name in double-quotes", "" },
        { "trailing commas", "{\"a\": [1, 2,],}", "{\"a\": [1, 2]}", "object" },
        { "anything after the top-level value", "[1] and more", "[1]", "int" },
        { "a repeated name keeps its place and its last value", "{\"a\": 1, \"b\": 2, \"a\": 3}", "{\"a\": 3, \"b\": 2}", "object" },
        { "an empty name is refused", "{\"\": 1}", "refused: Invalid property name", "" },
        { "an empty text", "", "null", "void" },
        { "white space only", " \n\t ", "null", "void" },
        { "a bare number at the top", "42", "refused: Expected '{' or '['", "" },
        { "a missing colon", "{\"a\" 1}", "refused: 1:6: error: Expected ':'", "" },
        { "an error on the second line", "[1,\n  x]", "refused: 2:3: error: Syntax error", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::var value;
        // The default top level takes an object or an array, which is why most rows wrap their
        // value in brackets and why a bare 42 is a refusal here.
        const auto result = te::json::parse (c.text.data(), c.text.size(), value);

        // A match at position 0 means that the expectation starts with the prefix. The prefix is
        // nine characters long, hence substr (9) below for the reason. Some reasons include the
        // line and column, such as 2:3 for the x on the second line.
        if (c.expected.rfind ("refused: ", 0) == 0)
        {
            // A refusal must also leave the value void, so that no half-built tree reaches the
            // caller.
            EXPECT_TRUE (result.failed());
            EXPECT_TRUE (value.isVoid());
            EXPECT_TRUE (result.getErrorMessage().contains (c.expected.substr (9))) << result.getErrorMessage();
            EXPECT_TRUE (te::json::check (c.text.data(), c.text.size()).failed());
            continue;
        }

        // A fatal failure leaves the whole test function, so the rows after this one are not run.
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_TRUE (te::json::check (c.text.data(), c.text.size()).wasOk());
        EXPECT_EQ (juce::JSON::toString (value, true).toStdString(), c.expected);
        // For an array of one item the kind is that of the item: [5] counts as "int". An item that
        // is itself an array is not unwrapped, so the row of 256 levels gives "array", and an
        // object at the top gives "object".
        const auto& inner = value.isArray() && value.size() == 1 && ! value[0].isArray() ? value[0] : value;
        EXPECT_EQ (kindOf (inner), c.kind);

        // No stored number is ever NaN or infinite.
        if (inner.isDouble())
            EXPECT_TRUE (std::isfinite ((double) inner));
    }
}

// Here a bare value may stand at the top, unlike in the table above, where 42 is refused. What
// follows the value is passed over, so "true and more" gives true. "1e" gives 1.0, although the
// same characters inside brackets are refused.
TEST (EngineJsonReader, AnyValueAtTheTopAsJuceFromStringReadsIt)
{
    struct Case { const char* text; const char* expected; };
    const Case cases[] = {
        { "42", "42" }, { "-7.5", "-7.5" }, { "\"x\"", "\"x\"" }, { "'y'", "\"y\"" }, { "true", "true" },
        { "null", "null" }, { "1e", "1.0" }, { "true and more", "true" }, { "[1, 2]", "[1, 2]" },
    };

    for (const auto& c : cases)
    {
        // Both readers are held to the same written text. If JUCE's own answer changed, the second
        // expectation would show it separately from a change in this reader.
        EXPECT_EQ (juce::JSON::toString (te::safeParseJsonValue (c.text), true), c.expected) << c.text;
        EXPECT_EQ (juce::JSON::toString (juce::JSON::fromString (c.text), true), c.expected) << c.text;
    }

    // A refusal shows here as a void value, which is also what the text "null" gives. A caller
    // that must tell the two apart needs a function that returns a result.
    for (const char* refused : { "", "   ", "nul", "-", "\"open", "[1,", "{\"a\":}" })
        EXPECT_TRUE (te::safeParseJsonValue (refused).isVoid()) << refused;
}

TEST (EngineJsonReader, ReadsTheValuesJuceReadsFromEveryFileTheProgramWrites)
{
    qtest::ScopedTempHome home;
    // Asking for a sibling that does not exist yet keeps the files apart from those of an earlier
    // or a parallel run.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("json-corpus").getNonexistentSibling();
    folder.createDirectory();

    struct Text { std::string what; juce::String text; };
    // Each text is kept under a name, which the trace below prints when that text reads
    // differently.
    std::vector<Text> corpus;

    // Preferences, as saved.
    {
        dawprefs::Prefs p;
        // Seventeen significant digits, one more than the writer gives, so the saved text is
        // already rounded. That does not matter here: the two readers are compared with each other
        // on the same text, not with the number set here.
        p.recordAdjustmentMs = -12.345678901234567;
        p.exportNormaliseDb = -0.1;
        p.projectFolder = juce::String::fromUTF8 ("/home/me/M\xc3\xbasica \xf0\x9f\x8e\xb9");
        p.midiInputsOff.add ("Keys \"A\"");
        const auto file = folder.getChildFile ("prefs.json");
        ASSERT_TRUE (dawprefs::save (file, p));
        corpus.push_back ({ "prefs", file.loadFileAsString() });
    }

    // The interface state, as saved.
    {
        dawui::UiState s;
        s.x = -1920; s.y = 40; s.w = 1600; s.h = 900; s.engineerW = 420;
        // This puts U+2028, a line separator, into a member name and not just into a value.
        s.mixerHistByProject[juce::String::fromUTF8 ("/p/\xe2\x80\xa8 song")] = "a,b";
        s.panelsByProject["/p/two"] = {};
        const auto file = folder.getChildFile ("ui-state.json");
        ASSERT_TRUE (dawui::save (file, s));
        corpus.push_back ({ "ui state", file.loadFileAsString() });
    }

    // A chat session index, as saved.
    {
        const auto brain = folder.getChildFile ("brain");
        chatsessions::List list;
        chatsessions::Meta a;
        a.id = "s1700000000000";
        a.title = juce::String::fromUTF8 ("Mix the \xf0\x9f\xa5\x81 drums");
        // Too large for an int, which ends at 2147483647.
        a.updated = 1700000000123;
        a.count = 3;
        // The sum is 0.30000000000000004 and not 0.3, a double whose shortest exact text needs
        // seventeen digits.
        a.spendUsd = 0.1 + 0.2;
        list.add (a);
        chatsessions::Meta b = a;
        b.id = "s1700000000001";
        b.editId = "1/2";
        b.editName = "Other \\ edit";
        list.add (b);
        ASSERT_TRUE (chatsessions::save (brain, list, a.id));
        corpus.push_back ({ "chat index", brain.getChildFile ("chats/index.json").loadFileAsString() });
    }

    // Brain lines, as the client writes them.
    {
        // The cast applies before the shift, so the 1 is moved by 50 places in 64 bits; a plain
        // int could not hold the result. The largest double is included because JUCE's reader
        // makes its written digits infinite, the first of the two mends that sameTree allows.
        const auto line = BrainClient::toLine (BrainClient::object ({
            { "id", 12 }, { "method", "turn" },
            { "params", BrainClient::object ({ { "text", juce::String::fromUTF8 ("pan \xe2\x86\x90 left \xf0\x9f\x98\x80") },
                                               { "gain", -3.0103 }, { "big", (juce::int64) 1 << 50 }, { "max", dblMax } }) } }));
        corpus.push_back ({ "brain line", line });
    }

    // Everything the writer writes: random values, on one line and laid out.
    juce::Random random (179);
    // The seed is fixed, so a failing text comes back when the same build is run again.
    for (int i = 0; i < 300; ++i)
    {
        // The outer list gives each text an array at the top, which both parse calls below
        // require. Even values of i are written on one line and odd ones laid out.
        juce::Array<juce::var> list { randomValue (random, 0), randomValue (random, 0) };
        corpus.push_back ({ "random " + std::to_string (i), te::json::toString (list, i % 2 == 0) });
    }

    // Counts the texts that pass without any mend. The corpus holds four saved texts and 300
    // random ones; 304 * 8 / 10 is 243 in integer arithmetic, so at least 244 must read bit for
    // bit alike.
    int identical = 0;

    for (const auto& c : corpus)
    {
        SCOPED_TRACE (c.what);
        // JUCE's reader leaves a surrogate pair as two code points: joined, as the program
        // has always joined them after it.
        juce::var theirs;
        ASSERT_TRUE (juce::JSON::parse (c.text, theirs).wasOk());
        te::surrogates::joinIn (theirs);
        juce::var ours;
        // No joining step follows on this side, so the reader itself must turn a surrogate pair
        // into one character to match the joined tree.
        const auto result = te::safeParseJson (c.text, ours);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

        // The first comparison allows the mends and decides whether the text passes. The strict
        // one after it can fail without failing the test, as it merely feeds the count.
        std::string where;
        EXPECT_TRUE (sameTree (ours, theirs, where, true)) << where << "\n" << c.text;
        if (sameTree (ours, theirs, where, false))
            ++identical;
    }

    // The mends are rare: nearly every text reads as the very same tree.
    EXPECT_GT (identical, (int) corpus.size() * 8 / 10);

    folder.deleteRecursively();
}

// Each number goes through the writer and back inside a one-item array. The double just below the
// largest is written with the same sixteen digits as the largest and comes back as the largest,
// one step away, which the tolerance of one part in 10^15 permits. For the largest itself the test
// demands equality.
TEST (EngineJsonReader, TheLargestDoublesComeBackFromASaveAsThemselves)
{
    // JUCE's writer gives sixteen digits, and the largest doubles' sixteen digits lie past
    // the range: the reader reads them back as the largest double, not as infinity (which
    // the writer would then have written as null).
    for (const double d : { dblMax, -dblMax, std::nextafter (dblMax, 0.0), 1.0e308, -0.0, 0.1 + 0.2, 1.0e-300 })
    {
        const auto text = te::json::toString (juce::Array<juce::var> { d }, true);
        juce::var back;
        ASSERT_TRUE (te::safeParseJson (text, back).wasOk()) << text;
        // A whole number must keep its decimal point or exponent in the text; written as a bare -0
        // or 1 it could come back as an integer.
        ASSERT_TRUE (back[0].isDouble()) << text;
        const double read = back[0];
        EXPECT_TRUE (std::isfinite (read)) << text;
        // Sixteen significant digits: within one part in 10^15, the sign kept.
        EXPECT_NEAR (read, d, std::abs (d) * 1.0e-15) << text;
        // For -0.0 the tolerance above is zero, yet 0.0 would still satisfy it, because the two
        // compare as equal. The sign bit is what tells them apart.
        EXPECT_EQ (std::signbit (read), std::signbit (d)) << text;
        if (std::abs (d) == dblMax)
            EXPECT_EQ (read, d) << text;
    }

    // The writer writes no NaN or infinity: they are null, which reads as an empty value.
    for (const double d : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity() })
    {
        const auto text = te::json::toString (juce::Array<juce::var> { d }, true);
        EXPECT_EQ (text, "[null]");
        EXPECT_TRUE (te::safeParseJson (text)[0].isVoid());
    }
}

// Covers reading chosen members of a top-level object without keeping the rest: a wanted member
// can ask for its value, for whether it is an object, or for both, with nullptr for what is not
// needed.
TEST (EngineJsonReader, ReadTopMembersBuildsOnlyWhatIsWanted)
{
    // The description appears twice, and the last one must win, as in parse. The patch and the
    // unwanted member hold nested values that have to be read past correctly to reach what follows
    // them.
    const std::string text = R"({"description": "first", "patch": {"knobs": [1, 2, {"x": "\ud83c\udfb9"}]}, "tags": ["a", 'b'],
                                 "other": [[[[]]]], "description": "last"})";
    juce::var description, tags;
    // Each flag starts as the opposite of the expected answer, so the checks below fail if the
    // call does not write it.
    bool patchIsObject = false, tagsIsObject = true;
    te::json::WantedMember wanted[] = { { "description", &description, nullptr }, { "tags", &tags, &tagsIsObject },
                                        { "patch", nullptr, &patchIsObject } };

    ASSERT_TRUE (te::json::readTopMembers (text.data(), text.size(), wanted, 3).wasOk());
    EXPECT_EQ (description.toString(), "last");
    EXPECT_EQ (juce::JSON::toString (tags, true), "[\"a\", \"b\"]");
    EXPECT_TRUE (patchIsObject);
    EXPECT_FALSE (tagsIsObject);

    // What parse refuses, this refuses too, wherever it lies.
    for (const std::string bad : { std::string (R"({"description": "x", "other": [1 2]})"), std::string (R"({"a": )") + repeated ("[", 300),
                                   std::string ("[{\"description\": \"x\"}]"), std::string (R"({"": 1})"), std::string ("{\"a\": \"\\u00\"}") })
    {
        // In the first text the error lies after the wanted member, so a reader that stopped once
        // it had the description would wrongly succeed. The third is well formed but has an array
        // at the top, where there are no members to read.
        juce::var d;
        te::json::WantedMember one[] = { { "description", &d, nullptr } };
        EXPECT_TRUE (te::json::readTopMembers (bad.data(), bad.size(), one, 1).failed()) << bad;
    }
}

TEST (EngineJsonReader, InputsThatCrashedTheOldReadersGiveTheirAnswers)
{
    // The files kept in fuzz/crashes/: what each reads as now.
    struct Case { const char* file; const char* expected; };
    const Case cases[] = {
        { "json/exponent_overflow.json", "[1.797693134862316e308]" },
        { "json/minus_dollar_long_digits.json", "refused: Syntax error in number" },
        { "json/minus_run.json", "refused: Syntax error in number" },
        { "json/digit_byte_b9_overflow.json", "refused: Syntax error in number" },
        { "json/integer_past_int64.json", "[1.0e26, -1.0e26]" },
        // 0xA2 is no quote (JUCE's reader took it for one, and recursed past its stack).
        { "json/stray_quote_hides_nesting.json", "refused: Unexpected EOF in string constant" },
        { "json/lead_byte_at_end.json", "refused: Unexpected EOF in string constant" },
        { "json/cut_unicode_escape.json", "refused: Syntax error in unicode escape sequence" },
        { "brain_line/stray_quote_hides_nesting.jsonl", "refused: Unexpected EOF in string constant" },
        { "brain_line/exponent_overflow.jsonl", "{\"id\": 1.797693134862316e308, \"result\": {\"x\": -1.797693134862316e308}}" },
    };

    const auto crashes = qtest::sourceDir().getChildFile ("fuzz/crashes");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        // The files are loaded as raw bytes. Going through a juce::String would decode them first,
        // and the malformed UTF-8 might not reach the reader as it stands in the file.
        juce::MemoryBlock bytes;
        ASSERT_TRUE (crashes.getChildFile (c.file).loadFileAsData (bytes));
        juce::var value;
        const auto result = te::json::parse (static_cast<const char*> (bytes.getData()), bytes.getSize(), value);
        const std::string expected = c.expected;

        if (expected.rfind ("refused: ", 0) == 0)
            EXPECT_TRUE (result.failed() && result.getErrorMessage().contains (expected.substr (9))) << result.getErrorMessage();
        else
            EXPECT_EQ (juce::JSON::toString (value, true).toStdString(), expected) << result.getErrorMessage();
    }

    // The preset listing's copy of the reader overflowed on the same numbers.
    struct Preset { const char* file; bool listed; };
    // The flag is what readListingFields must return. A number that is refused keeps the preset
    // out of the listing, while an exponent past the range is clamped and the preset is still
    // listed.
    for (const auto& preset : { Preset { "preset/minus_dollar_long_digits.vessom", false },
                                Preset { "preset/digit_byte_b9_overflow.vessom", false },
                                Preset { "preset/exponent_overflow.vessom", true } })
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (crashes.getChildFile (preset.file).loadFileAsData (bytes));
        juce::String description;
        juce::StringArray tags;
        EXPECT_EQ (vessompresets::readListingFields (static_cast<const char*> (bytes.getData()), bytes.getSize(), description, tags),
                   preset.listed) << preset.file;
    }

    // The binary trees: the count that would negate the smallest int is refused, the
    // non-finite doubles are mended.
    juce::MemoryBlock tree;
    ASSERT_TRUE (crashes.getChildFile ("edit_binary/count_negating_int_min.bin").loadFileAsData (tree));
    // A refused tree shows as an invalid ValueTree, as there is no error message to look at here.
    EXPECT_FALSE (te::safeReadTreeData (tree.getData(), tree.getSize()).isValid());
    juce::MemoryBlock doubles;
    ASSERT_TRUE (crashes.getChildFile ("edit_binary/non_finite_doubles.bin").loadFileAsData (doubles));
    const auto mended = te::safeReadTreeData (doubles.getData(), doubles.getSize());
    // Unlike the refused count above, non-finite numbers do not cost the tree: it must stay valid,
    // with finite values in their place.
    ASSERT_TRUE (mended.isValid());
    EXPECT_EQ ((double) mended["gain"], 0.0);
    EXPECT_EQ ((double) mended["length"], -dblMax);
}

TEST (EngineJsonReader, ObjectsAreBoundedSoThatNoTextTakesQuadraticTime)
{
    // Writes members k0, k1 and so on, each with its own index as the value: object (2) is {"k0":
    // 0, "k1": 1}. The names must differ, since a repeated name replaces its earlier value and
    // would not raise the member count.
    const auto object = [] (int members)
    {
        std::string t = "{";
        for (int i = 0; i < members; ++i)
            t += "\"k" + std::to_string (i) + "\": " + std::to_string (i) + (i + 1 < members ? ", " : "");
        return t + "}";
    };

    // One object past the members of one object.
    const auto large = object (te::json::ReadLimits{}.maxMembers + 1);
    juce::var value;
    const auto refused = te::json::parse (large.data(), large.size(), value);
    EXPECT_TRUE (refused.failed() && refused.getErrorMessage().contains ("too many members")) << refused.getErrorMessage();
    // The limit itself is allowed: maxMembers members are read and kept, and one more is refused.
    const auto atTheLimit = object (te::json::ReadLimits{}.maxMembers);
    ASSERT_TRUE (te::json::parse (atTheLimit.data(), atTheLimit.size(), value).wasOk());
    EXPECT_EQ (value.getDynamicObject()->getProperties().size(), te::json::ReadLimits{}.maxMembers);

    // The lookups of all objects built: 40 members cost 780, 50 cost 1225.
    te::json::ReadLimits limits;
    // Adding a member means looking through those already there, so n members cost 0 + 1 + ... +
    // (n - 1) = n(n - 1) / 2 lookups. A bound of 1000 lies between the 780 of forty members and
    // the 1225 of fifty.
    limits.maxMemberLookups = 1000;
    // The budget covers the whole text and not each object: two objects of forty cost 780 each,
    // 1560 together, and are refused although either alone would pass. Otherwise many medium-sized
    // objects could add up to unbounded work.
    const auto forty = "[" + object (40) + "]", fifty = "[" + object (50) + "]", twoForties = "[" + object (40) + ", " + object (40) + "]";
    EXPECT_TRUE (te::json::parse (forty.data(), forty.size(), value, te::json::TopLevel::objectOrArray, limits).wasOk());
    EXPECT_TRUE (te::json::parse (fifty.data(), fifty.size(), value, te::json::TopLevel::objectOrArray, limits).failed());
    EXPECT_TRUE (te::json::parse (twoForties.data(), twoForties.size(), value, te::json::TopLevel::objectOrArray, limits).failed());
    EXPECT_TRUE (te::json::check (fifty.data(), fifty.size(), te::json::TopLevel::objectOrArray, limits).wasOk())
        << "an object passed over is not built and looks nothing up";
}
