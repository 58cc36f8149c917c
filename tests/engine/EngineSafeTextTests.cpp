// The guarded JSON and XML readers and the one JSON and XML writers: nesting past the limit
// and declared entities are refused before any parse, surrogate pairs read back as one
// character, control characters are written as escapes every JSON reader accepts, and
// everything else is written byte for byte as JUCE writes it.
#include "engine/io/JsonWriter.h"
#include "engine/io/SafeParse.h"
#include "engine/io/XmlWriter.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

namespace te = tracktion::engine;

namespace safe_text_tests
{
    juce::String repeated (const char* piece, int times)
    {
        juce::String s;
        // Takes the room for the whole text once, with a byte for the terminator, so a hundred
        // thousand appends don't each have to grow the string.
        s.preallocateBytes ((size_t) times * std::strlen (piece) + 1);
        for (int i = 0; i < times; ++i)
            s << piece;
        return s;
    }

    // The innermost array is empty, so a depth of 2 gives "[[]]".
    juce::String nestedJson (int depth)   { return repeated ("[", depth) + repeated ("]", depth); }

    // Each element carries a quoted attribute, so the nesting check has to step over quotes at
    // every level as well.
    juce::String nestedXml (int depth)
    {
        return "<?xml version=\"1.0\"?>" + repeated ("<a x=\"1\">", depth) + repeated ("</a>", depth);
    }

    // The character sits between two letters, so it can't be lost or trimmed at an end of the
    // text.
    juce::String withChar (juce::juce_wchar c)
    {
        juce::String s ("a");
        s += juce::String::charToString (c);
        return s + "b";
    }
}

using namespace safe_text_tests;

TEST (EngineSafeParse, JsonNestingPastTheLimitIsRefusedBeforeParsing)
{
    struct Case { const char* what; juce::String text; bool accepted; };
    // The unclosed arrays must be refused for their depth, not for the missing brackets. The
    // siblings go three deep at most, however many there are, so a count of opening brackets alone
    // would wrongly refuse them.
    const Case cases[] = {
        { "at the limit", nestedJson (te::maxNestingDepth), true },
        { "one past the limit", nestedJson (te::maxNestingDepth + 1), false },
        { "100 000 arrays", nestedJson (100000), false },
        { "100 000 open arrays, never closed", repeated ("[", 100000), false },
        { "100 000 objects", repeated ("{\"a\":", 100000) + "1" + repeated ("}", 100000), false },
        { "brackets inside double-quoted strings", "[\"" + repeated ("[", 1000) + "\"]", true },
        { "brackets inside single-quoted strings", "['" + repeated ("{", 1000) + "']", true },
        { "escaped quotes keep the string open", "[\"\\\"" + repeated ("[", 1000) + "\"]", true },
        { "siblings do not add up", "[" + repeated ("[[]],", 1000) + "[]]", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The check alone and the reader must agree on every text.
        EXPECT_EQ (te::checkJsonNesting (c.text).wasOk(), c.accepted);

        // Starts void and must still be void after a refusal: nothing of the text may have reached
        // it.
        juce::var parsed;
        const auto result = te::safeParseJson (c.text, parsed);
        EXPECT_EQ (result.wasOk(), c.accepted) << result.getErrorMessage();
        if (! c.accepted)
        {
            EXPECT_TRUE (result.getErrorMessage().contains ("nests deeper")) << result.getErrorMessage();
            EXPECT_TRUE (parsed.isVoid());
            // These two readers return the value itself and have no error text to give, so a void
            // value is how a refusal shows.
            EXPECT_TRUE (te::safeParseJson (c.text).isVoid());
            EXPECT_TRUE (te::safeParseJsonValue (c.text).isVoid());
        }
    }
}

TEST (EngineSafeParse, XmlNestingAndEntitiesAreRefusedBeforeParsing)
{
    // A thousand opening tags without an end. Wherever they are only text they must count neither
    // as depth nor as unclosed elements.
    const auto inside = repeated ("<b>", 1000);
    struct Case { const char* what; juce::String text; bool accepted; };
    const Case cases[] = {
        { "at the limit", nestedXml (te::maxNestingDepth), true },
        { "one past the limit", nestedXml (te::maxNestingDepth + 1), false },
        { "60 000 elements", nestedXml (60000), false },
        { "30 000 open elements, never closed", repeated ("<a>", 30000), false },
        { "self-closed siblings do not nest", "<r>" + repeated ("<a x=\"1\"/>", 5000) + "</r>", true },
        { "tags inside a comment", "<r><!--" + inside + "--></r>", true },
        { "tags inside CDATA", "<r><![CDATA[" + inside + "]]></r>", true },
        { "tags inside a processing instruction", "<r><?pi " + inside + "?></r>", true },
        { "tags inside quoted attributes", "<r a=\"" + juce::String (inside).replace ("<", "&lt;") + "\" b='>" + juce::String (inside).replace ("<", "&lt;") + "'/>", true },
        { "a raw '<' inside an attribute is no XML", "<r b='>" + inside + "'/>", false },
        { "a closing bracket inside an attribute", "<r a=\"/>\">" + repeated ("<a b='x>y'>", 300) + "</r>", false },
        { "a document type without entities", "<!DOCTYPE r [ <!ELEMENT r ANY> ]><r/>", true },
        { "an internal entity", "<!DOCTYPE r [ <!ENTITY e \"xxxxxxxxxx\"> ]><r a=\"&e;&e;\"/>", false },
        { "an entity in lower case", "<!DOCTYPE r [ <!entity e \"x\"> ]><r/>", false },
        { "a parameter entity", "<!DOCTYPE r [ <!ENTITY % p \"x\"> %p; ]><r/>", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (te::checkXmlText (c.text).wasOk(), c.accepted);

        juce::String error;
        auto xml = te::safeParseXml (c.text, &error);
        EXPECT_EQ (xml != nullptr, c.accepted) << error;
        // The refused texts break different rules, so one of three messages will do; a refusal
        // without a reason won't.
        if (! c.accepted)
            EXPECT_TRUE (error.contains ("nests deeper") || error.contains ("entities") || error.contains ("not well-formed")) << error;
    }
}

TEST (EngineSafeParse, TheEntityFileIsRefusedAtOnce)
{
    // Ten thousand uses of an entity that itself grows: refused before it is expanded.
    juce::String text ("<!DOCTYPE p [ <!ENTITY a \"");
    // The entity is a hundred characters long, so expanding its ten thousand uses would give a
    // million.
    text << repeated ("aaaaaaaaaa", 10) << "\"> ]><p n=\"" << repeated ("&a;", 10000) << "\"/>";

    juce::String error;
    EXPECT_EQ (te::safeParseXml (text, &error), nullptr);
    // The exact text shows that the entity rule refused it, and not a later failure of the parser.
    EXPECT_EQ (error, "the document declares entities");
    EXPECT_FALSE (te::safeParseValueTree (text).isValid());
}

TEST (EngineSafeParse, SurrogatePairsReadBackAsOneCharacter)
{
    // The pair for this character is worked out from 0x1F3B9 - 0x10000 = 0xF3B9. Its top bits,
    // 0x3C, give 0xD83C and its low ten, 0x3B9, give 0xDFB9: 55356 and 57273 in decimal. As one
    // reference it is 127929.
    const auto keys = juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9 Keys");   // U+1F3B9

    struct Case { const char* what; juce::String xml; };
    const Case xmlCases[] = {
        { "decimal pair, as earlier versions wrote it", "<T name=\"&#55356;&#57273; Keys\"/>" },
        { "hexadecimal pair", "<T name=\"&#xD83C;&#xdfb9; Keys\"/>" },
        { "one reference", "<T name=\"&#127929; Keys\"/>" },
        { "UTF-8", juce::String::fromUTF8 ("<T name=\"\xf0\x9f\x8e\xb9 Keys\"/>") },
    };

    for (const auto& c : xmlCases)
    {
        SCOPED_TRACE (c.what);
        auto xml = te::safeParseXml (c.xml);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("name"), keys);
        // The tree reader must join the pair just as the plain XML reader does.
        EXPECT_EQ (te::safeParseValueTree (c.xml)["name"].toString(), keys);
    }

    // Once as a property and once inside an array, with the hex digits in lower and in upper case.
    const auto json = te::safeParseJson ("{\"name\": \"\\ud83c\\udfb9 Keys\", \"list\": [\"\\uD83C\\uDFB9 Keys\"]}");
    EXPECT_EQ (json["name"].toString(), keys);
    EXPECT_EQ (json["list"][0].toString(), keys);
    EXPECT_EQ (te::safeParseJsonValue ("\"\\ud83c\\udfb9 Keys\"").toString(), keys);

    // An unpaired surrogate is no character: it reads as U+FFFD.
    EXPECT_EQ (te::safeParseJson ("[\"a\\ud83cb\"]")[0].toString(), juce::String::fromUTF8 ("a\xef\xbf\xbd" "b"));
}

TEST (EngineJsonWriter, ControlCharactersAreWrittenAsJsonEscapes)
{
    // Starts at 1, since a zero character would end the string.
    for (juce::juce_wchar c = 1; c < 0x20; ++c)
    {
        SCOPED_TRACE ((int) c);
        const auto written = te::json::toString (juce::var (withChar (c)), true);
        juce::String expected;
        switch (c)
        {
            case '\b': expected = "\\b"; break;
            case '\f': expected = "\\f"; break;
            case '\t': expected = "\\t"; break;
            case '\n': expected = "\\n"; break;
            case '\r': expected = "\\r"; break;
            default:   expected = "\\u00" + juce::String::toHexString ((int) c).paddedLeft ('0', 2); break;
        }
        EXPECT_EQ (written, "\"a" + expected + "b\"");
        // The escape must also read back as the character it stands for.
        EXPECT_EQ (te::safeParseJsonValue (written).toString(), withChar (c));
    }

    // JSON allows these two separators unescaped, but older JavaScript takes them for line ends
    // inside a string literal.
    EXPECT_EQ (te::json::toString (juce::var (withChar (0x2028)), true), "\"a\\u2028b\"");
    EXPECT_EQ (te::json::toString (juce::var (withChar (0x2029)), true), "\"a\\u2029b\"");
    // Gives the escaped text alone, without the quotes around it.
    EXPECT_EQ (te::json::escapeString (withChar (7)), "a\\u0007b");
}

TEST (EngineJsonWriter, WritesWhatJuceWritesWhereNoControlCharacterOccurs)
{
    // A reference-counted object: the var made from it for the list below takes it over, so
    // nothing here deletes it.
    auto* inner = new juce::DynamicObject();
    inner->setProperty ("name", juce::String::fromUTF8 ("K\xc3\xa9ys \xf0\x9f\x8e\xb9 \"q\" \\ / \xe2\x80\xa8"));
    // Tabs and line breaks are control characters too, but ones for which JUCE writes the short
    // escapes, so both writers must agree on them, in a name as well as in a value.
    inner->setProperty ("tab\tkey", "line\nbreak\r\n");
    inner->setProperty ("int", 42);
    // 2 to the power of 40, too large for a 32-bit integer.
    inner->setProperty ("int64", (juce::int64) 1 << 40);
    inner->setProperty ("double", 0.1);
    inner->setProperty ("whole", 3.0);
    // JSON has no literal for NaN or for an undefined value, so the only measure for them is what
    // JUCE writes.
    inner->setProperty ("nan", std::numeric_limits<double>::quiet_NaN());
    inner->setProperty ("yes", true);
    inner->setProperty ("none", juce::var());
    inner->setProperty ("undefined", juce::var::undefined());
    inner->setProperty ("empty_list", juce::Array<juce::var>());
    inner->setProperty ("empty_object", juce::var (new juce::DynamicObject()));
    inner->setProperty ("del", juce::String::charToString (0x7f));

    juce::Array<juce::var> list { juce::var (inner), 1, "two", juce::Array<juce::var> { 3, 4.5 } };
    const juce::var value (list);

    for (const bool oneLine : { true, false })
    {
        SCOPED_TRACE (oneLine);
        EXPECT_EQ (te::json::toString (value, oneLine, 15), juce::JSON::toString (value, oneLine, 15));

        juce::MemoryOutputStream ours, theirs;
        // Both streams get the same line ending, so the comparison doesn't rest on either stream's
        // default.
        ours.setNewLineString ("\n");
        theirs.setNewLineString ("\n");
        // The stream writer is compared as well as the string one, here with the default number of
        // decimal places.
        te::json::writeToStream (ours, value, oneLine);
        juce::JSON::writeToStream (theirs, value, oneLine);
        EXPECT_EQ (ours.toString(), theirs.toString());
    }
}

TEST (EngineJsonWriter, EveryNumberIsWrittenAsJuceWritesIt)
{
    // Whole numbers in and around the range written with one decimal, the edges of JUCE's own
    // ranges, signed zeros, fractions, and a spread of others; each written twice (the second
    // time from the texts of values written before).
    std::vector<double> values { 0.0, -0.0, 1.0, -1.0, 3.0, -120.0, 1000.0, 999999.0, -999999.0, 1.0e6, -1.0e6,
                                 1.0e6 + 1.0, 2147483647.0, -2147483648.0, 1.0e15, 1.0e-5, -1.0e-5, 1.0e-6, 2.0e-5,
                                 0.1, -0.1, 0.5, 1.5, -3.4, 0.707, 12.345678901234567, 99.99, 1.0e5 + 0.5,
                                 std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                                 std::numeric_limits<double>::denorm_min() };
    // A fixed seed, so a failing value turns up again on the next run.
    juce::Random random (173);

    for (int i = 0; i < 2000; ++i)
    {
        // The upper end of the range is left out, so the scales run from 1e-8 to 1e8.
        const double scale = std::pow (10.0, random.nextInt ({ -8, 9 }));
        values.push_back ((random.nextDouble() * 2.0 - 1.0) * scale);
        // At the small scales this rounds to zero, with the sign kept, so both 0.0 and -0.0 come
        // up often.
        values.push_back (std::round ((random.nextDouble() * 2.0 - 1.0) * scale));
        // Numbers with one decimal, up to 1000 either way: 0.12344 becomes 1234 and then 123.4.
        values.push_back (std::round ((random.nextDouble() * 2.0 - 1.0) * 1.0e4) / 10.0);
    }

    for (int round = 0; round < 2; ++round)
        for (const double d : values)
            ASSERT_EQ (te::json::toString (juce::var (d), true), juce::JSON::toString (juce::var (d), true))
                << "round " << round << ": " << juce::String (d, 20);
}

TEST (EngineXmlWriter, CharactersOutsideTheBasicPlaneAreWrittenAsOneReference)
{
    // A name as JUCE's readers leave "\ud83c\udfb9": two surrogate code points.
    const auto split = juce::JSON::parse ("[\"\\ud83c\\udfb9 Keys\"]")[0].toString();
    // The rest means something only if the name really holds two separate halves; had the reader
    // joined them, there would be nothing left for the writer to mend.
    ASSERT_TRUE (juce::String (split).containsChar ((juce::juce_wchar) 0xd83c));

    juce::ValueTree tree ("EDIT");
    tree.setProperty ("name", split, nullptr);
    juce::ValueTree track ("TRACK");
    // A low half with no high half before it: no character can be made of it, so U+FFFD, 65533 in
    // decimal, must be written in its place.
    track.setProperty ("name", "lone " + juce::String::charToString ((juce::juce_wchar) 0xdc00), nullptr);
    tree.appendChild (track, nullptr);

    const auto text = te::xml::toString (tree);
    EXPECT_TRUE (text.contains ("name=\"&#127929; Keys\"")) << text;
    EXPECT_TRUE (text.contains ("name=\"lone &#65533;\"")) << text;
    EXPECT_FALSE (text.contains ("&#55356;")) << text;

    // Everything else as JUCE writes it.
    juce::ValueTree plain ("EDIT");
    // An accent, markup characters, quotes and a line break, each of which needs care in an
    // attribute, but no surrogates.
    plain.setProperty ("name", juce::String::fromUTF8 ("Caf\xc3\xa9 <&> \"x\"\nline"), nullptr);
    EXPECT_EQ (te::xml::toString (plain), plain.toXmlString());

    const auto file = juce::File::createTempFile (".xml");
    ASSERT_TRUE (te::xml::writeTo (tree, file));
    // The whole way round: two halves in memory, one reference in the file, one character when
    // read back.
    EXPECT_EQ (te::safeParseValueTree (file)["name"].toString(), juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9 Keys"));
    file.deleteFile();
}

TEST (EngineSafeParse, BinaryTreesNestedPastTheLimitOrCountingMoreThanTheyHoldAreRefused)
{
    // A root with the given number of descendants, one inside the other, so the tree is one level
    // deeper than the number passed. That is why the limit less one is accepted below and the
    // limit itself refused.
    const auto chain = [] (int depth)
    {
        juce::ValueTree root ("EDIT"), at = root;
        root.setProperty ("name", "x", nullptr);
        for (int i = 0; i < depth; ++i)
        {
            juce::ValueTree child ("TRACK");
            child.setProperty ("id", i, nullptr);
            at.appendChild (child, nullptr);
            // A ValueTree refers to shared data, so moving on to the child leaves the root holding
            // the whole chain.
            at = child;
        }
        juce::MemoryOutputStream out;
        root.writeToStream (out);
        return out.getMemoryBlock();
    };

    const auto arrays = [] (int depth)
    {
        juce::var value (1);
        // Each turn wraps the value so far in a new array beside a text, so the depth lies inside
        // one property and not in the tree's nodes.
        for (int i = 0; i < depth; ++i)
            value = juce::Array<juce::var> { value, "item" };
        juce::ValueTree root ("EDIT");
        root.setProperty ("list", value, nullptr);
        juce::MemoryOutputStream out;
        root.writeToStream (out);
        return out.getMemoryBlock();
    };

    // A tree that claims two billion children: JUCE's reader would reserve room for them.
    juce::MemoryOutputStream claims;
    // A node is written as its type, the number of its properties, the properties, the number of
    // its children and the children. This one has no properties and ends right after its count of
    // children.
    claims.writeString ("EDIT");
    claims.writeCompressedInt (0);
    claims.writeCompressedInt (2000000000);

    // A node naming one property twice, each an empty block (which JUCE's reader compares by
    // a memcmp of null); a child may reuse its parent's names.
    const auto namesTwice = [] (bool inChild)
    {
        juce::MemoryOutputStream out;
        // The value's length of 1 covers the type byte alone, so the block has no data of its own.
        const auto emptyBlock = [&out] (const char* name) { out.writeString (name); out.writeCompressedInt (1); out.writeByte (8); };
        out.writeString ("EDIT");
        // The count has to match the blocks that follow: two in the one node, or one here and one
        // in the child.
        out.writeCompressedInt (inChild ? 1 : 2);
        emptyBlock ("a");
        if (! inChild)
            emptyBlock ("a");
        out.writeCompressedInt (inChild ? 1 : 0);
        if (inChild)
        {
            out.writeString ("TRACK");
            out.writeCompressedInt (1);
            emptyBlock ("a");
            out.writeCompressedInt (0);
        }
        return out.getMemoryBlock();
    };

    struct Case { const char* what; juce::MemoryBlock data; bool accepted; };
    const Case cases[] = {
        { "a property named twice in one node", namesTwice (false), false },
        { "a child naming its parent's property", namesTwice (true), true },
        { "trees at the limit", chain (te::maxNestingDepth - 1), true },
        { "trees past the limit", chain (te::maxNestingDepth), false },
        { "arrays within the limit", arrays (100), true },
        { "arrays past the limit", arrays (1000), false },
        { "more children than bytes", claims.getMemoryBlock(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = te::checkTreeData (c.data.getData(), c.data.getSize());
        // The check and the reader must give the same verdict, here on data that may be refused
        // before any tree is built.
        EXPECT_EQ (result.wasOk(), c.accepted) << result.getErrorMessage();
        const auto tree = te::safeReadTreeData (c.data.getData(), c.data.getSize());
        EXPECT_EQ (tree.isValid(), c.accepted);
        // Being accepted is not enough: the tree must be the one JUCE's own reader makes of the
        // same bytes.
        if (c.accepted)
            EXPECT_TRUE (tree.isEquivalentTo (juce::ValueTree::readFromData (c.data.getData(), c.data.getSize())));
    }

    // Every cut of a real tree is refused, or read as JUCE's reader reads it.
    const auto whole = chain (20);
    // Begins with no bytes at all and stops one short of the whole. Some cuts may be accepted, but
    // none may read differently from JUCE.
    for (size_t cut = 0; cut < whole.getSize(); ++cut)
        if (te::checkTreeData (whole.getData(), cut).wasOk())
            EXPECT_TRUE (te::safeReadTreeData (whole.getData(), cut).isEquivalentTo (juce::ValueTree::readFromData (whole.getData(), cut))) << cut;
}

TEST (EngineSafeParse, ABinaryTreeIsWholeOnlyWhenEveryChildItCountsIsReadToItsEnd)
{
    juce::ValueTree root ("EDIT");
    root.setProperty ("name", "Song", nullptr);
    root.setProperty ("points", juce::Array<juce::var> { 1, 2.5, "three" }, nullptr);
    for (int i = 0; i < 4; ++i)
    {
        juce::ValueTree track ("TRACK");
        track.setProperty ("index", i, nullptr);
        // setProperty returns the tree it was called on, so the clip can be filled in and added in
        // one expression.
        track.appendChild (juce::ValueTree ("CLIP").setProperty ("start", i * 1.5, nullptr), nullptr);
        root.appendChild (track, nullptr);
    }

    auto bytesOf = [] (const juce::ValueTree& t)
    {
        juce::MemoryOutputStream out;
        t.writeToStream (out);
        return out.getMemoryBlock();
    };

    const auto whole = bytesOf (root);
    te::TreeDataExtent extent;
    // The extent is an extra answer beside the result: it tells how far the data was read and
    // whether every counted child was there.
    ASSERT_TRUE (te::checkTreeData (whole.getData(), whole.getSize(), &extent).wasOk());
    EXPECT_TRUE (extent.whole);
    EXPECT_EQ (extent.bytesRead, whole.getSize());

    // Every cut is short of a whole tree, the cuts at a child's edge included (which the
    // framework's reader takes for a tree of fewer children).
    for (size_t cut = 0; cut < whole.getSize(); ++cut)
    {
        te::TreeDataExtent e;
        // The result is left aside on purpose: a cut at a child's edge passes the check, and only
        // the extent tells that something is missing.
        te::checkTreeData (whole.getData(), cut, &e);
        EXPECT_FALSE (e.isAllOf (cut)) << cut;
    }

    auto firstTwo = root.createCopy();
    // The later child goes first, so the other's index doesn't shift.
    firstTwo.removeChild (3, nullptr);
    firstTwo.removeChild (2, nullptr);
    // The size of the two-child tree is also the place in the full data where the second child
    // ends. Everything before it is the same but for the count of children, and 2 and 4 take the
    // same number of bytes.
    const auto edge = bytesOf (firstTwo).getSize();
    // Makes sure the cut really falls on an edge, where the framework's reader sees two children
    // and no fault.
    ASSERT_EQ (juce::ValueTree::readFromData (whole.getData(), edge).getNumChildren(), 2);
    te::TreeDataExtent atEdge;
    EXPECT_TRUE (te::checkTreeData (whole.getData(), edge, &atEdge).wasOk());
    EXPECT_FALSE (atEdge.whole);

    // Bytes after a whole tree: the tree is whole, and ends before the data does.
    juce::MemoryBlock followed (whole);
    followed.append ("\x01\x02\x03", 3);
    te::TreeDataExtent after;
    ASSERT_TRUE (te::checkTreeData (followed.getData(), followed.getSize(), &after).wasOk());
    EXPECT_TRUE (after.whole);
    EXPECT_EQ (after.bytesRead, whole.getSize());
    // A whole tree is not enough for this answer: it must also end exactly where the data does.
    EXPECT_FALSE (after.isAllOf (followed.getSize()));
}

TEST (EngineSafeParse, NumbersPastTheSixtyFourBitRangeReadAsDoubles)
{
    // The largest int64 is no number past the range: it reads as itself.
    const auto largest = te::safeParseJson (juce::String ("[9223372036854775807]"));
    ASSERT_TRUE (largest[0].isInt64());
    EXPECT_EQ ((juce::int64) largest[0], std::numeric_limits<juce::int64>::max());

    struct Case { const char* text; double expected; };
    // The first is 2 to the power of 63, one more than the largest int64, and the third is one
    // below the smallest. Others add a fraction or an exponent to too many digits. The long last
    // one must read as the largest finite double, not as infinity.
    const Case cases[] = {
        { "[9223372036854775808]",                        9223372036854775808.0 },
        { "[18446744073709551616]",                       18446744073709551616.0 },
        { "[-9223372036854775809]",                       -9223372036854775809.0 },
        { "[123456789012345678901234567890.5]",           123456789012345678901234567890.5 },
        { "[1234567890123456789012e3]",                   1234567890123456789012e3 },
        { "[100000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000]",
                                                          std::numeric_limits<double>::max() },
    };

    for (const auto& c : cases)
    {
        const auto parsed = te::safeParseJson (juce::String (c.text));
        ASSERT_TRUE (parsed.isArray()) << c.text;
        ASSERT_EQ (parsed.size(), 1) << c.text;
        // The type is checked too, as a number forced into an integer would have wrapped round.
        EXPECT_TRUE (parsed[0].isDouble()) << c.text;
        EXPECT_DOUBLE_EQ ((double) parsed[0], c.expected) << c.text;
        // Drops the outer brackets, so the same number is also read as a value standing alone.
        EXPECT_DOUBLE_EQ ((double) te::safeParseJsonValue (juce::String (c.text).fromFirstOccurrenceOf ("[", false, false)
                                                                                 .upToLastOccurrenceOf ("]", false, false)), c.expected) << c.text;
    }

    // Digits inside strings and numbers that fit stay as they are.
    const auto mixed = te::safeParseJson (juce::String (R"({"id": "12345678901234567890123", "b": ["98765432109876543210"], "n": 42, "big": 99999999999999999999})"));
    // The same kind of long digits between quotes are text and must keep every digit, which a
    // double could not hold.
    EXPECT_EQ (mixed["id"].toString(), "12345678901234567890123");
    EXPECT_EQ (mixed["b"][0].toString(), "98765432109876543210");
    // Either integer type will do; what matters is that a small number is not made a double
    // because a large one stands in the same text.
    EXPECT_TRUE (mixed["n"].isInt() || mixed["n"].isInt64());
    EXPECT_EQ ((int) mixed["n"], 42);
    EXPECT_DOUBLE_EQ ((double) mixed["big"], 99999999999999999999.0);
}

TEST (EngineSafeParse, BinaryTreesHoldingTheSmallestCountOrNonFiniteDoublesAreMendedOrRefused)
{
    // A count written as "negative 2^31": JUCE's reader negates the smallest int, which
    // overflows; such data is refused before it gets there.
    juce::MemoryOutputStream smallest;
    smallest.writeString ("EDIT");
    // In JUCE's compressed form the first byte tells how many bytes follow, with its top bit set
    // for a negative number: 0x84 means four bytes, negated.
    smallest.writeByte ((char) 0x84);
    smallest.writeInt (std::numeric_limits<int>::min());
    const auto refused = te::checkTreeData (smallest.getData(), smallest.getDataSize());
    EXPECT_TRUE (refused.failed());
    EXPECT_TRUE (refused.getErrorMessage().contains ("out of range")) << refused.getErrorMessage();
    EXPECT_FALSE (te::safeReadTreeData (smallest.getData(), smallest.getDataSize()).isValid());

    // Negative counts JUCE reads without overflow still read as JUCE reads them.
    juce::MemoryOutputStream negative;
    negative.writeString ("EDIT");
    // The data ends after this count of properties, so there is little to read beyond the type,
    // and the result has to match JUCE's.
    negative.writeCompressedInt (-5);
    EXPECT_TRUE (te::checkTreeData (negative.getData(), negative.getDataSize()).wasOk());
    EXPECT_TRUE (te::safeReadTreeData (negative.getData(), negative.getDataSize())
                   .isEquivalentTo (juce::ValueTree::readFromData (negative.getData(), negative.getDataSize())));

    // NaN and the infinities, in properties and in arrays, become numbers a stored double
    // may hold; everything else is read as JUCE reads it.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    juce::ValueTree root ("EDIT"), track ("TRACK");
    root.setProperty ("gain", nan, nullptr);
    root.setProperty ("name", "x", nullptr);
    track.setProperty ("length", -inf, nullptr);
    // The infinity lies in the array itself and the NaN in an array within it, so mending only the
    // top level would miss one.
    track.setProperty ("points", juce::Array<juce::var> { 1.5, inf, juce::Array<juce::var> { nan } }, nullptr);
    track.setProperty ("start", 2.5, nullptr);
    root.appendChild (track, nullptr);
    juce::MemoryOutputStream out;
    root.writeToStream (out);

    // Numbers that are not finite are no reason to refuse the data: the check passes them and the
    // reader replaces them.
    ASSERT_TRUE (te::checkTreeData (out.getData(), out.getDataSize()).wasOk());
    const auto read = te::safeReadTreeData (out.getData(), out.getDataSize());
    ASSERT_TRUE (read.isValid());
    EXPECT_EQ ((double) read["gain"], 0.0);
    EXPECT_EQ (read["name"].toString(), "x");
    const auto readTrack = read.getChild (0);
    // An infinity becomes the largest finite double of its own sign, while NaN becomes zero.
    EXPECT_EQ ((double) readTrack["length"], -std::numeric_limits<double>::max());
    EXPECT_EQ ((double) readTrack["start"], 2.5);
    // Compared as text, so that one line covers the order, the nesting and both mended numbers;
    // the finite 1.5 is untouched.
    EXPECT_EQ (juce::JSON::toString (readTrack["points"], true), "[1.5, 1.797693134862316e308, [0.0]]");

    // Written out again as XML, each double is a number that reads back.
    EXPECT_FALSE (read.toXmlString().containsIgnoreCase ("nan"));
    // No type or property name in this tree contains "nan" or "inf", so a match could only come
    // from a value.
    EXPECT_FALSE (read.toXmlString().containsIgnoreCase ("inf"));
}

TEST (EngineSafeParse, BinaryTreesWhoseNamesOrTextsAreNotWellFormedUtf8AreRefused)
{
    // A tree written by the framework, then one byte run at a time made malformed: in a type,
    // a property's name, a text value, an array's text and a child's type.
    juce::ValueTree root ("EDITQQ"), track ("TRACKQQ");
    // Each text ends in two plain letters that are overwritten below, so the lengths stored in the
    // data stay right and the encoding is the only fault.
    root.setProperty ("nameQQ", "valueQQ", nullptr);
    track.setProperty ("items", juce::Array<juce::var> { juce::var ("listQQ"), juce::var (1) }, nullptr);
    track.setProperty ("emoji", juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9 \xef\xbf\xbe"), nullptr);   // kept: a noncharacter is no fault
    root.appendChild (track, nullptr);
    juce::MemoryOutputStream out;
    root.writeToStream (out);
    const juce::MemoryBlock written (out.getData(), out.getDataSize());
    ASSERT_TRUE (te::checkTreeData (written.getData(), written.getSize()).wasOk());
    // The unchanged data must read back as the tree it was written from, or the refusals below
    // would prove nothing.
    EXPECT_TRUE (te::safeReadTreeData (written.getData(), written.getSize()).isEquivalentTo (root));

    struct Case { const char* where; const char* bytes; };
    // Five ways to break UTF-8: a three-byte sequence cut short, an overlong form, the start of a
    // surrogate, a continuation byte with no lead, and a value above U+10FFFF.
    const Case cases[] { { "EDITQQ", "\xe1\x87" }, { "nameQQ", "\xc0\xaf" }, { "valueQQ", "\xed\xa0" },
                         { "listQQ", "\xbc\x80" }, { "TRACKQQ", "\xf4\x90" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        // A fresh copy for each case, so only one place is malformed at a time.
        auto bytes = written;
        auto* data = static_cast<char*> (bytes.getData());
        // The data holds zero bytes, at which a plain string search would stop, so the search goes
        // by length.
        auto* at = static_cast<char*> (memmem (data, bytes.getSize(), c.where, std::strlen (c.where)));
        ASSERT_NE (at, nullptr);
        // Overwrites the last two letters and leaves the terminator: for "EDITQQ" these are the
        // bytes at offsets 4 and 5.
        std::memcpy (at + std::strlen (c.where) - 2, c.bytes, 2);

        const auto refused = te::checkTreeData (bytes.getData(), bytes.getSize());
        EXPECT_TRUE (refused.failed());
        EXPECT_TRUE (refused.getErrorMessage().contains ("UTF-8")) << refused.getErrorMessage();
        EXPECT_FALSE (te::safeReadTreeData (bytes.getData(), bytes.getSize()).isValid());
    }
}
