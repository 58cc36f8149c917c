// The project's XML reader (libexpat): well-formed documents read into the trees JUCE's
// reader made of them; the inputs that hung JUCE's reader, overflowed its stack or made it
// read past its text are answered at once; an edit holding an instruction opens; names the
// program holds that XML cannot hold survive a save and a load of an edit; a DAWproject
// description is refused while it unpacks, in bounded memory; media paths are checked in
// one pass however long they are.
#include "engine/io/OutsideText.h"
#include "engine/io/SafeParse.h"
#include "engine/io/XmlNames.h"
#include "engine/io/XmlReader.h"
#include "engine/io/XmlWriter.h"
#include "engine/io/dawproject/DAWproject.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <fstream>
#include <string>
#include <vector>

namespace te = tracktion::engine;

namespace xml_reader_tests
{
    // Builds on std::string rather than juce::String because some pieces are malformed UTF-8 and
    // must reach the reader byte for byte. The size is reserved up front, as callers ask for up to
    // a million repeats.
    std::string repeatedBytes (const std::string& piece, int times)
    {
        std::string s;
        s.reserve (piece.size() * (size_t) times);
        for (int i = 0; i < times; ++i)
            s += piece;
        return s;
    }

    /** Reads exactly these bytes (no terminator after them, so an over-read is a read past
        the block). */
    std::unique_ptr<juce::XmlElement> readBytes (const std::string& bytes, juce::String* error = nullptr)
    {
        // A std::string keeps a terminator after its last byte and a vector does not, so the copy
        // is what makes the block end with the text. For an empty text data() may be null, with a
        // size of 0.
        std::vector<char> exact (bytes.begin(), bytes.end());
        return te::readXml (exact.data(), exact.size(), error);
    }

    /** The five ways the old nesting guard was walked past, each nesting `n` elements as
        JUCE's reader saw them. */
    struct Bypass { const char* what; std::string text; };

    // Each entry repeats one opening piece n times and never closes the elements, so the texts are
    // not well-formed and a correct reader refuses them. The last one opens its tags with the lone
    // byte 0xBC: without its top bit that is 0x3C, the code of '<'. Entries that need a prefix get
    // it once, before the repeats.
    std::vector<Bypass> bypasses (int n)
    {
        return {
            { "a comment inside a tag hides a '/>'", repeatedBytes ("<TRACK <!-- /> -->", n) },
            { "an instruction inside a tag hides a '/>'", repeatedBytes ("<TRACK <?x />?>", n) },
            { "an unknown entity reaches into a comment", "&e<!--;" + repeatedBytes ("<TRACK>", n) + "-->" },
            { "a stray quote in a tag", repeatedBytes ("<TRACK a=\"1\"\" b=\">", n) },
            { "'<!x' in content", "<!x>" + repeatedBytes ("<TRACK>", n) },
            { "malformed UTF-8 JUCE read as '<'", repeatedBytes ("\xbcTRACK>", n) },
        };
    }

    /** The 90 KB edit: all five, one after the other, inside an edit's root element. */
    std::string editWithTheFiveBypasses()
    {
        // The root is closed properly at the end, so whatever makes the text unreadable lies in
        // the pieces between.
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDIT appVersion=\"Quorvel\" projectID=\"1/1\">\n";
        for (const auto& b : bypasses (1250))
            text += b.text;
        return text + "\n</EDIT>\n";
    }

    void writeBytes (const juce::File& file, const std::string& bytes)
    {
        // Written as raw bytes, so malformed sequences arrive in the file unchanged. A failed
        // ASSERT leaves only this helper: the calling test carries on.
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    }

    /** The peak resident size of this process since the last reset, in kilobytes. */
    juce::int64 peakResidentKb()
    {
        // Looks for the line that starts with "VmHWM:". Those are 6 characters, so substr (6)
        // leaves blanks, the number and its unit; stoll skips the blanks and stops at the unit.
        std::ifstream status ("/proc/self/status");
        for (std::string line; std::getline (status, line);)
            if (line.rfind ("VmHWM:", 0) == 0)
                return std::stoll (line.substr (6));
        // Reached when the file cannot be opened or holds no such line. Callers must check for a
        // positive value before taking differences.
        return -1;
    }

    // Writing 5 to clear_refs makes Linux set the peak back to the current resident size. Returns
    // false where the file cannot be opened.
    bool resetPeakResident()
    {
        std::ofstream clear ("/proc/self/clear_refs");
        clear << "5";
        return clear.good();
    }
}

using namespace xml_reader_tests;

// Uses JUCE's own reader as the reference: each text is parsed by both, and the two trees must
// agree in structure and in their printed form. Every text here must therefore be one that JUCE
// reads correctly and without hanging; the others belong in the next test.
TEST (EngineXmlReader, WellFormedDocumentsReadAsJucesReaderReadThem)
{
    juce::ValueTree edit ("EDIT");
    edit.setProperty ("appVersion", "Quorvel", nullptr);
    edit.setProperty ("data", juce::var (juce::MemoryBlock ("\x01\x02\x03", 3)), nullptr);
    for (int t = 0; t < 20; ++t)
    {
        juce::ValueTree track ("TRACK");
        // The name mixes a two-byte letter, markup characters, quotes and a line end, so it
        // survives only if the writer escapes and the reader restores each of them.
        track.setProperty ("name", juce::String::fromUTF8 ("Caf\xc3\xa9 <lead> & \"take\"\n") + juce::String (t), nullptr);
        track.setProperty ("colour", "ff8040c0", nullptr);
        // "z" is set before "a", so a reader or writer that sorted attributes would show up in the
        // comparison.
        track.setProperty ("z", 1, nullptr);
        track.setProperty ("a", 2.5, nullptr);
        for (int c = 0; c < 5; ++c)
            track.appendChild (juce::ValueTree ("CLIP", { { "start", c * 2.0 }, { "name", "clip" } }), nullptr);
        edit.appendChild (track, nullptr);
    }

    struct Case { const char* what; juce::String text; };
    const Case cases[] = {
        { "an edit as the program writes it", te::xml::toString (edit) },
        { "attributes in their order", "<r z=\"1\" a=\"2\" m=\"3\"/>" },
        { "text around elements, white space kept", "<a>  x  <b/>\n  y\n</a>" },
        { "white space alone is no text", "<a>\n  <b/>\n  <c/>\n</a>" },
        { "a comment inside text joins its two sides", "<a>x<!-- c -->y<b/></a>" },
        { "comments between elements", "<a><!--c--><b/><!-- d --></a>" },
        { "CDATA as a text of its own", "<a>x<![CDATA[<y> & ]]>z</a>" },
        { "the five named entities", "<a v=\"&lt;&amp;&gt;&quot;&apos;\">&lt;t&gt; &amp; &quot;q&quot;</a>" },
        { "character references", "<a v=\"&#10;&#x41;&#9;\">&#x263A;&#65;</a>" },
        { "UTF-8", juce::String::fromUTF8 ("<a n=\"\xe6\x97\xa5\xe6\x9c\xac\">\xc3\xa9t\xc3\xa9</a>") },
        { "a document type without entities", "<!DOCTYPE r [ <!ELEMENT r ANY> ]><r a=\"1\"/>" },
        { "a document type's default attributes are not added", "<!DOCTYPE r [ <!ATTLIST r d CDATA \"x\"> ]><r a=\"1\"/>" },
        { "line ends", "<a>one\r\ntwo\rthree\n</a>" },
        { "an instruction before the root", "<?xml version=\"1.0\"?><?style x?><a/>" },
        { "an instruction before an element", "<a><?pi?><b/></a>" },
        { "names with colons", "<a:b c:d=\"1\" base64:e=\"AQID\"/>" },
        { "what follows the root is not read", "<a><b/></a><c/>" },
        { "white space before the declaration", "\n  <?xml version=\"1.0\"?>\n<a x=\"1\"/>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto theirs = juce::parseXML (c.text);
        ASSERT_NE (theirs, nullptr);

        juce::String error;
        const auto ours = te::safeParseXml (c.text, &error);
        ASSERT_NE (ours, nullptr) << error;
        // false means that the order of attributes is not ignored: the same attributes in another
        // order count as a difference.
        EXPECT_TRUE (ours->isEquivalentTo (theirs.get(), false));
        EXPECT_EQ (ours->toString(), theirs->toString());

        // With true as the last argument only the outermost element is read, so the comparison is
        // with JUCE's getDocumentElement (true), which does the same.
        const auto outer = te::safeParseXml (c.text, nullptr, true);
        const auto theirOuter = juce::XmlDocument (c.text).getDocumentElement (true);
        ASSERT_NE (outer, nullptr);
        EXPECT_TRUE (outer->isEquivalentTo (theirOuter.get(), false));
    }

    // Trees read as JUCE read them, binary properties included.
    const auto tree = te::safeParseValueTree (te::xml::toString (edit));
    // Properties read from XML are text, while the tree built above holds numbers. The comparison
    // still works because a juce::var holding 1 equals one holding "1".
    EXPECT_TRUE (tree.isEquivalentTo (edit));
    EXPECT_TRUE (tree["data"].isBinaryData());
}

// Feeds each text through readBytes and expects either the tree that readAs describes or a refusal
// with an error. There is no timer: a reader that hung or overflowed its stack would stop the
// whole run rather than fail one check. Texts are std::string because several hold bytes that are
// not valid UTF-8.
TEST (EngineXmlReader, InputsThatHungOrBrokeJucesReaderAreAnsweredAtOnce)
{
    // Each answered (refused, or read as below) at once, with no stack overflow and no read
    // past the bytes given.
    struct Case { const char* what; std::string text; const char* readAs; const char* refusal; };
    // readAs is a plain text that JUCE's reader can parse, given where the input should be read;
    // where it is null, the input must be refused and refusal is a text the error has to contain.
    std::vector<Case> cases = {
        { "an instruction followed by text (13 bytes)", "<a><?b?>c</a>", "<a>c</a>", nullptr },
        { "a character reference cut short", "<a>&#x", nullptr, "" },
        { "a decimal reference cut short", "<a>&#1", nullptr, "" },
        { "an entity cut short", "<a>&am", nullptr, "" },
        { "a million levels", repeatedBytes ("<a>", 1000000), nullptr, "nests deeper" },
        { "a hundred thousand levels, closed", repeatedBytes ("<a>", 100000) + repeatedBytes ("</a>", 100000), nullptr, "nests deeper" },
        { "a name of malformed UTF-8", "<EDIT><\xe1\x87\xc2 a=\"1\"/></EDIT>", nullptr, "" },
        { "malformed UTF-8 in a value", "<a v=\"\xc3\"/>", nullptr, "" },
        { "an empty text", "", nullptr, "" },
        { "an external entity", "<!DOCTYPE r [ <!ENTITY e SYSTEM \"file:///etc/passwd\"> ]><r>&e;</r>", nullptr, "entities" },
        { "an unknown entity", "<r>&e;</r>", nullptr, "" },
    };

    // With 20000 repeats the longest of these texts is about 360,000 bytes. Each stands alone
    // inside a closed root, so one that is refused early cannot hide another.
    for (auto& b : bypasses (20000))
        cases.push_back ({ b.what, "<EDIT>" + b.text + "</EDIT>", nullptr, "" });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::String error;
        // The error is declared afresh for each case, so a message left by an earlier refusal
        // cannot satisfy the checks below.
        const auto xml = readBytes (c.text, &error);

        if (c.readAs != nullptr)
        {
            ASSERT_NE (xml, nullptr) << error;
            const auto expected = juce::parseXML (juce::String (c.readAs));
            EXPECT_TRUE (xml->isEquivalentTo (expected.get(), false)) << xml->toString();
        }
        else
        {
            EXPECT_EQ (xml, nullptr);
            EXPECT_TRUE (error.isNotEmpty());
            EXPECT_TRUE (error.contains (c.refusal)) << error;
            // checkXmlText must come to the same verdict as the reader on the same bytes: a text
            // one refuses and the other passes would let callers disagree.
            EXPECT_TRUE (te::checkXmlText (c.text.data(), c.text.size()).failed());
        }
    }

    // The instruction's two sides are two texts, as JUCE read each run of text.
    const auto two = te::safeParseXml ("<a>x<?b?>y</a>");
    ASSERT_NE (two, nullptr);
    // This differs from a comment, which joins the text on its two sides: x<!-- c -->y is one text
    // element, x<?b?>y is two.
    ASSERT_EQ (two->getNumChildElements(), 2);
    EXPECT_EQ (two->getChildElement (0)->getText(), "x");
    EXPECT_EQ (two->getChildElement (1)->getText(), "y");
}

// Reads one text whole and again in pieces of several sizes, and expects equal trees. The second
// half sets limits on elements and on attributes and checks that a refusal comes with its reason.
TEST (EngineXmlReader, PiecesReadAsTheWholeDoes)
{
    // A reference, a surrogate pair or a name cut by the end of a piece reads as in one piece.
    const std::string text = "<r n=\"&#55356;&#57273; &#xD83C;&#xDFB9;\" c=\"&#1;\" _-6120623=\"x\">&#x263A; k&amp;t<b/>"
                             + repeatedBytes ("<c v=\"&#127929;\"/>", 50) + "</r>";
    const auto whole = readBytes (text);
    ASSERT_NE (whole, nullptr);

    // U+1F3B9 as UTF-8. The text writes it three ways: as the decimal pair 55356 and 57273, as the
    // same pair in hexadecimal (D83C, DFB9), and as the single reference 127929. For the pair,
    // 0x10000 + (0x3C << 10) + 0x3B9 = 0x1F3B9, so the reader has to join two references into one
    // character.
    const auto keys = juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9");
    EXPECT_EQ (whole->getStringAttribute ("n"), keys + " " + keys);
    EXPECT_EQ (whole->getStringAttribute ("c"), " ");   // a control XML forbids reads as a space
    EXPECT_EQ (whole->getAttributeName (2), "_-6120623");   // an odd count of digits is no encoded name

    // At size 1 every byte arrives alone, so each reference, name and tag is cut at every possible
    // place and the reader must carry the unfinished part over to the next call. The larger sizes
    // move the cuts to other places and leave a shorter last piece.
    for (size_t pieceSize : { (size_t) 1, (size_t) 2, (size_t) 3, (size_t) 7, (size_t) 16 })
    {
        SCOPED_TRACE (pieceSize);
        te::XmlReader reader;
        for (size_t at = 0; at < text.size(); at += pieceSize)
            reader.read (text.data() + at, std::min (pieceSize, text.size() - at));

        juce::String error;
        // finish() is called once, after the last piece; only then is there a tree to hand over.
        const auto pieced = reader.finish (&error);
        ASSERT_NE (pieced, nullptr) << error;
        EXPECT_TRUE (pieced->isEquivalentTo (whole.get(), false));
    }

    // Limits are met while reading: the element past the budget refuses the rest.
    te::XmlReadLimits limits;
    // The text below holds 100,001 elements with its root. It goes in with a single read() call,
    // so that call itself must stop at the limit and return false. getLimitPassed() then names the
    // limit, and finish() gives no tree.
    limits.maxElements = 1000;
    te::XmlReader counted (limits);
    const auto many = "<r>" + repeatedBytes ("<a/>", 100000) + "</r>";
    EXPECT_FALSE (counted.read (many.data(), many.size()));
    EXPECT_EQ (counted.getLimitPassed(), te::XmlLimitPassed::elements);
    EXPECT_EQ (counted.finish(), nullptr);

    // An element of many attributes costs the square of their count to build: a document of
    // such elements is refused before that work, one of them is read.
    auto elementOf = [] (int attributes)
    {
        // The names are numbered because XML forbids the same attribute twice in one element; a
        // repeated name would be refused for that and not for the count.
        std::string e = "<a";
        for (int i = 0; i < attributes; ++i)
            e += " n" + std::to_string (i) + "=\"\"";
        return e + "/>";
    };

    juce::String error;
    // 20 elements of 50,000 attributes cost 20 x 50,000² = 50 billion steps. The 20 elements of
    // 3,000 below cost 180 million, under a two-hundredth of that, and must be read. A limit
    // changed in the reader has to stay between the two.
    EXPECT_EQ (readBytes ("<r>" + repeatedBytes (elementOf (50000), 20) + "</r>", &error), nullptr);
    EXPECT_TRUE (error.contains ("too many attributes")) << error;

    const auto thousands = readBytes ("<r>" + repeatedBytes (elementOf (3000), 20) + "</r>", &error);
    ASSERT_NE (thousands, nullptr) << error;
    // Child 19 is the last of the twenty, so this also shows that reading went on to the end.
    EXPECT_EQ (thousands->getChildElement (19)->getNumAttributes(), 3000);
}

// First a round trip through JUCE's own writer, then blocks put together by hand whose header and
// text do not agree. Plugin states come from outside the program, so the length in the header must
// not decide how far the reader goes.
TEST (EngineXmlReader, PluginStatesInJucesBinaryFormReadAsJuceWroteThem)
{
    juce::XmlElement state ("STATE");
    state.setAttribute ("file", "/samples/kick.wav");
    state.createNewChildElement ("CHILD")->addTextElement ("text");

    juce::MemoryBlock written;
    juce::AudioProcessor::copyXmlToBinary (state, written);
    const auto read = te::readXmlFromBinary (written.getData(), written.getSize());
    ASSERT_NE (read, nullptr);
    EXPECT_TRUE (read->isEquivalentTo (&state, false));

    // Lays out the block by hand: the magic number, the length as claimed, then the text without a
    // terminator. The length is an argument of its own, so that it can differ from the real size.
    auto withText = [] (const std::string& text, juce::uint32 length, juce::uint32 magic = 0x21324356)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) magic);
        out.writeInt ((int) length);
        out.write (text.data(), text.size());
        return out.getMemoryBlock();
    };

    struct Case { const char* what; juce::MemoryBlock data; bool read; };
    // A claimed length larger than the data is cut down to what is there: the 4 bytes of <a/> are
    // read although the header says 1,000,000. A shorter one is obeyed: 5 bytes of <a b="1"/>
    // leave "<a b=", which is no document.
    const Case cases[] = {
        { "an instruction followed by text", withText ("<a><?b?>c</a>", 13), true },
        { "a length past the data", withText ("<a/>", 1000000), true },
        { "a length cutting the text short", withText ("<a b=\"1\"/>", 5), false },
        { "another magic number", withText ("<a/>", 4, 0x12345678), false },
        { "a length of zero", withText ("<a/>", 0), false },
        { "malformed UTF-8 JUCE read as '<'", withText ("<a>¼" "b></a>", 8), false },
        { "only the header", withText ("", 0), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (te::readXmlFromBinary (c.data.getData(), c.data.getSize()) != nullptr, c.read);
    }

    EXPECT_EQ (te::readXmlFromBinary (nullptr, 0), nullptr);
}

// Compares the reader with itself, so no expected tree is needed for texts that nobody wrote by
// hand. Both ways must agree on whether a text reads at all and, if it does, on the tree.
TEST (EngineXmlReader, MutatedDocumentsReadTheSameWholeAndInPieces)
{
    // Bytes changed, cut out and repeated at random (a fixed seed): whatever each reads as,
    // it reads the same in one piece and in pieces of any size.
    const std::string seed = "<?xml version=\"1.0\"?>\n<EDIT a=\"&#55356;&#57273;\" b=\"&#x41;&amp;\"><TRACK n=\"x\">t&#10;<?p q?>u"
                             "<![CDATA[c]]><!-- k --></TRACK><_-41 _-=\"&#1;\"/>&#xD83C;&#xDFB9;</EDIT>";
    // A list of characters and not a string literal, so sizeof gives exactly the 15 choices with
    // no terminator among them. The byte 0xED opens a three-byte UTF-8 sequence and 0xBC can only
    // continue one, so placing either alone makes malformed text.
    const char pieces[] = { '<', '>', '&', '#', ';', 'x', '1', '"', '/', '?', '!', '-', '\xbc', '\xed', ' ' };
    // The same generator draws the changes and the piece sizes. One more or one fewer draw
    // anywhere in the loop shifts every later round, and a failing round then no longer comes up
    // at the same place.
    juce::Random random (179);
    int read = 0;

    for (int round = 0; round < 3000; ++round)
    {
        auto text = seed;
        // The end of a juce::Range is not included, so this makes 1 to 3 changes.
        for (int m = random.nextInt ({ 1, 4 }); --m >= 0;)
        {
            // nextInt needs a positive bound. That holds because the seed is over 100 bytes long
            // and three changes cut out at most 3 x 7 = 21 of them.
            const auto at = (size_t) random.nextInt ((int) text.size());
            switch (random.nextInt (3))
            {
                case 0:  text[at] = pieces[random.nextInt ((int) sizeof (pieces))]; break;
                case 1:  text.erase (at, (size_t) random.nextInt ({ 1, 8 })); break;
                // Repeats the 1 to 11 bytes that begin at this position. substr, like erase above,
                // stops at the end of the text by itself, so a position near the end needs no
                // check.
                default: text.insert (at, text.substr (at, (size_t) random.nextInt ({ 1, 12 }))); break;
            }
        }

        juce::String wholeError;
        const auto whole = readBytes (text, &wholeError);
        read += whole != nullptr ? 1 : 0;

        te::XmlReader reader;
        for (size_t at = 0; at < text.size();)
        {
            // Pieces of 1 to 8 bytes, with the last one limited to what is left, so the loop ends
            // exactly at the end of the text.
            const auto n = std::min (text.size() - at, (size_t) random.nextInt ({ 1, 9 }));
            reader.read (text.data() + at, n);
            at += n;
        }

        const auto pieced = reader.finish();
        // Stops at the first text on which the two ways differ and prints it, so that it can be
        // tried alone.
        ASSERT_EQ (pieced != nullptr, whole != nullptr) << text << "\n" << wholeError;
        if (whole != nullptr)
            ASSERT_TRUE (pieced->isEquivalentTo (whole.get(), false)) << text;
    }

    // Without this the test would also pass with a reader that refused everything, since two
    // refusals agree.
    EXPECT_GT (read, 100) << "some mutations still read";
}

class EngineXmlReaderFiles : public qtest::TempHomeTest
{
};

// Opens one damaged and one unusual edit file through the calls that load edits, not just through
// the parser. loadEditFromFile given an id returns the state as a tree, and given a role it
// returns a finished Edit; both are tried.
TEST_F (EngineXmlReaderFiles, TheFiveBypassEditAndAnInstructionEditOpenWithoutHangOrCrash)
{
    te::Engine engine ("QuorvelXmlReaderTests");

    // The 90 KB edit is refused, by every way an edit file is read.
    const auto bypassed = home().getChildFile ("bypassed.tracktionedit");
    const auto text = editWithTheFiveBypasses();
    // Guards the size of the sample: one round of the repeated pieces is 72 bytes, and 1250 rounds
    // make 90,000.
    EXPECT_GT (text.size(), (size_t) 85000);
    writeBytes (bypassed, text);

    juce::String error;
    EXPECT_EQ (te::safeParseXml (bypassed, &error), nullptr);
    EXPECT_TRUE (error.isNotEmpty());
    EXPECT_FALSE (te::safeParseValueTree (bypassed).isValid());
    EXPECT_FALSE (te::loadEditFromFile (engine, bypassed, te::ProjectItemID (1, 1)).isValid());
    EXPECT_EQ (te::loadEditFromFile (engine, bypassed, te::Edit::EditRole::forEditing), nullptr);

    // An edit the program wrote, with an instruction and text inside it, opens.
    const te::ProjectItemID id (1, 2);
    auto state = te::Edit::createEmptyEditState (id);
    // A child the engine has no use for, placed after the point where the instruction goes in.
    // Finding it again shows that reading went on past the instruction and dropped nothing.
    state.appendChild (juce::ValueTree ("UNKNOWN_CHILD", { { "kept", "yes" } }), nullptr);
    auto written = te::xml::toString (state);
    const auto afterRoot = written.indexOf ("<EDIT");
    // Finds the end of the root's start tag. With no '>' found, -1 + 1 gives 0 and the check below
    // fails, instead of the text being cut at a wrong place. The instruction and its text then go
    // in as the root's first content.
    const auto rootEnd = written.indexOf (afterRoot, ">") + 1;
    ASSERT_GT (rootEnd, 0);
    written = written.substring (0, rootEnd) + "<?b?>c" + written.substring (rootEnd);

    const auto withInstruction = home().getChildFile ("instruction.tracktionedit");
    ASSERT_TRUE (withInstruction.replaceWithText (written));

    const auto loaded = te::loadEditFromFile (engine, withInstruction, id);
    ASSERT_TRUE (loaded.isValid());
    EXPECT_EQ (loaded.getChildWithName ("UNKNOWN_CHILD")["kept"].toString(), "yes");

    auto edit = te::loadEditFromFile (engine, withInstruction, te::Edit::EditRole::forEditing);
    ASSERT_NE (edit, nullptr);
    // This load was not given the id, so it must have come from the file.
    EXPECT_EQ (edit->getProjectItemID(), id);
}

// Builds one child per case that uses the case's name as its type and as a property name, saves
// the tree, loads it and compares the children in order. Names that XML cannot hold must be
// encoded on the way out and decoded on the way in, while valid ones must stay readable in the
// file.
TEST_F (EngineXmlReaderFiles, EveryNameTheProgramHoldsSurvivesASaveAndALoadOfAnEdit)
{
    te::Engine engine ("QuorvelXmlReaderTests");

    // Made from the raw bytes so that they stay malformed: E1 announces two continuation bytes but
    // only 87 follows, and C2 announces one but the text ends there.
    const auto malformed = juce::String (juce::CharPointer_UTF8 ("\xe1\x87\xc2"));
    struct Case { const char* what; juce::String name; bool usableAsType; bool writtenAsItStands; };
    const Case cases[] = {
        { "a plain name", "plain", true, true },
        { "digits, dots, dashes and colons", "a1.b-c:d", true, true },
        { "with spaces", "my param", true, false },
        { "starting with a digit", "1st", true, false },
        { "starting with a dash", "-x", true, false },
        { "non-ASCII letters", juce::String::fromUTF8 ("caf\xc3\xa9_\xe6\x97\xa5\xe6\x9c\xac"), true, true },
        { "an emoji", juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9 keys"), true, false },
        { "markup characters", "a<b>&\"c\"='d'", true, false },
        { "a tab and a line end", "a\tb\nc", true, false },
        { "the encoded form's own prefix", "_-41", true, false },
        { "a colon alone", ":", true, true },
        { "malformed bytes E1 87 C2", malformed, true, false },
        { "an empty name", juce::String(), false, false },
    };

    const te::ProjectItemID id (1, 3);
    auto state = te::Edit::createEmptyEditState (id);

    for (const auto& c : cases)
    {
        // Where the name cannot serve as a type the child is called NAMED, and the name is tested
        // as a property alone.
        juce::ValueTree child (c.usableAsType ? juce::Identifier (c.name) : juce::Identifier ("NAMED"));
        child.setProperty ("what", c.what, nullptr);
        child.setProperty (juce::Identifier (c.name), "value of " + juce::String (c.what), nullptr);
        // The size is passed because the block begins with a zero byte, at which a plain C string
        // would end. The "bin" suffix gives each case a second name to encode, this time with a
        // binary value.
        child.setProperty (juce::Identifier (c.name + "bin"), juce::var (juce::MemoryBlock ("\x00\x01", 2)), nullptr);
        state.appendChild (child, nullptr);
    }

    const auto file = home().getChildFile ("names.tracktionedit");
    ASSERT_TRUE (te::xml::writeTo (state, file));

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("<plain ")) << "a valid name is written as it stands";
    EXPECT_TRUE (text.contains (" a1.b-c:d=\""));
    // The "what" texts describe the names without repeating this one, so finding it in the file
    // could only mean that it was written without encoding.
    EXPECT_FALSE (text.contains ("my param"));

    const auto loaded = te::loadEditFromFile (engine, file, id);
    ASSERT_TRUE (loaded.isValid());

    int found = 0;
    for (const auto& child : loaded)
    {
        if (! child.hasProperty ("what"))
            continue;

        // Children are matched to cases by position, which relies on saving and loading keeping
        // their order; the check of "what" below stops the test if they do not. Children that the
        // empty edit brings along have no "what" and are passed over without counting.
        const auto& c = cases[found++];
        SCOPED_TRACE (c.what);
        ASSERT_EQ (child["what"].toString(), juce::String (c.what));

        // A malformed name comes back as the text its bytes make (each bad sequence U+FFFD).
        const auto expected = c.name == malformed ? te::textFromOutside (c.name.toRawUTF8(), 3) : c.name;
        if (c.usableAsType)
            EXPECT_EQ (child.getType().toString(), expected);

        EXPECT_EQ (child[juce::Identifier (expected)].toString(), "value of " + juce::String (c.what));
        EXPECT_TRUE (child[juce::Identifier (expected + "bin")].isBinaryData());
        // what, the name itself and the name with "bin": a name read as two properties, or two
        // read as one, would change the count.
        EXPECT_EQ (child.getNumProperties(), 3);

        const std::string_view utf8 (c.name.toRawUTF8());
        EXPECT_EQ (! te::xmlnames::needsEncoding (utf8), c.writtenAsItStands);
    }

    // The loop checks only the children it meets, so this is what notices a case that was lost.
    EXPECT_EQ (found, (int) std::size (cases));

    // And an edit made of it saves and opens again with the same names.
    auto edit = te::loadEditFromFile (engine, file, te::Edit::EditRole::forEditing);
    ASSERT_NE (edit, nullptr);
    EXPECT_TRUE (edit->state.getChildWithName (juce::Identifier ("my param")).isValid());
}

// Reads a small archive whose project.xml unpacks to a huge text, and measures how far the peak
// memory of the process rises while it is refused.
TEST_F (EngineXmlReaderFiles, AProjectXmlOfTwoHundredMegabytesOfElementsIsRefusedEarlyInBoundedMemory)
{
    const auto archive = qtest::sourceDir().getChildFile ("fuzz/crashes/dawproject_archive/project_xml_200mb_of_elements.dawproject");
    ASSERT_TRUE (archive.existsAsFile());
    EXPECT_LT (archive.getSize(), 200 * 1024);

    // The peak covers the whole life of the process. Without the reset, a high peak from an
    // earlier test would already be in "before" and would hide any growth here. The value must be
    // read after the reset and before the archive is opened.
    ASSERT_TRUE (resetPeakResident());
    const auto before = peakResidentKb();
    ASSERT_GT (before, 0);

    juce::String failure;
    {
        juce::ZipFile zip (archive);
        EXPECT_EQ (te::dawproject::readProjectXml (zip, archive, &failure), nullptr);
    }

    // Taken after the zip is closed, which makes no difference: a peak does not fall when memory
    // is given back.
    const auto grownKb = peakResidentKb() - before;
    EXPECT_EQ (failure, "Its project.xml holds more than 2 million elements, far more than any project: it was not read further.");
    // What is built before the refusal (two million elements) and the pieces read: far below
    // the 2.7 GB the whole text once took.
    EXPECT_LT (grownKb, 400 * 1024) << "peak grew by " << grownKb << " KB";
}

// Runs each path through the three functions that turn a path from a project into a file. An empty
// juce::File is their answer for a refused path. Files need not exist: the path of 100 parts is
// accepted although no such folders are made.
TEST_F (EngineXmlReaderFiles, MediaPathsAreCheckedInOnePassHoweverLongTheyAre)
{
    const auto folder = folderInHome ("project");
    const auto audio = folderInHome ("audio");
    ASSERT_TRUE (folder.getChildFile ("sub").createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("sub/kick.wav").replaceWithText ("x"));
    const auto outside = folderInHome ("outside");
    ASSERT_TRUE (outside.getChildFile ("secret.wav").replaceWithText ("x"));
    // Makes project/linked point to the folder outside, so "linked/secret.wav" looks like a path
    // inside the project but leads out of it.
    ASSERT_TRUE (outside.createSymbolicLink (folder.getChildFile ("linked"), true));

    juce::String manyParts;
    // 100,000 parts of two bytes: a check that walked the path again from its start for each part
    // would show here as a very slow test.
    for (int i = 0; i < 100000; ++i)
        manyParts << "a/";
    manyParts << "kick.wav";

    // Beside the project file (links refused), inside an archive (no ".." at all), and the
    // copy's place below the audio folder (the path as followed, links not looked at).
    struct Case { const char* what; juce::String path; bool besideAllowed, archiveAllowed, copyAllowed; };
    // The last two cases enclose the limit on parts: 99 times "c/" and the file name make 100 and
    // pass, 128 and the name make 129 and do not.
    const Case cases[] = {
        { "a plain path", "sub/kick.wav", true, true, true },
        { "a dot part", "sub/./kick.wav", true, true, true },
        { "a climb that stays inside", "sub/../sub/kick.wav", true, false, true },
        { "a climb out", "../outside/secret.wav", false, false, false },
        { "an absolute path", "/etc/passwd", false, false, false },
        { "a home path", "~/x.wav", false, false, false },
        { "through a linked folder", "linked/secret.wav", false, true, true },
        { "a backslash path", "sub\\kick.wav", true, true, true },
        { "two hundred thousand bytes of 'a/' parts", manyParts, false, false, false },
        { "a path of 5000 bytes in one part", juce::String::repeatedString ("b", 5000), false, false, false },
        { "129 parts", juce::String::repeatedString ("c/", 128) + "d.wav", false, false, false },
        { "100 parts", juce::String::repeatedString ("c/", 99) + "d.wav", true, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto beside = te::dawproject::besideProjectTarget (c.path, folder);
        EXPECT_EQ (beside != juce::File(), c.besideAllowed) << beside.getFullPathName();
        // Being accepted is not enough: the file that comes back must also lie below the folder it
        // was resolved against.
        if (beside != juce::File())
            EXPECT_TRUE (beside.isAChildOf (folder));

        const auto inArchive = te::dawproject::archivePathTarget (c.path, audio);
        EXPECT_EQ (inArchive != juce::File(), c.archiveAllowed) << inArchive.getFullPathName();
        if (inArchive != juce::File())
            EXPECT_TRUE (inArchive.isAChildOf (audio));

        EXPECT_EQ (te::dawproject::externalCopyTarget (c.path, audio) != juce::File(), c.copyAllowed);
    }

    // The link check looks at every folder on the way and at the target.
    EXPECT_TRUE (te::dawproject::isLinkOnTheWay (folder.getChildFile ("linked/secret.wav"), folder));
    // The target counts as well as the folders before it, so a link is reported even when it is
    // the last part.
    EXPECT_TRUE (te::dawproject::isLinkOnTheWay (folder.getChildFile ("linked"), folder));
    EXPECT_FALSE (te::dawproject::isLinkOnTheWay (folder.getChildFile ("sub/kick.wav"), folder));
    // The folder that the path is measured from is not itself examined.
    EXPECT_FALSE (te::dawproject::isLinkOnTheWay (folder, folder));
}

// Covers what keepAsideIfRefused does before a settings file reaches JUCE: a good file is left
// alone, one that can be repaired is rewritten in place, and a refused one is moved away. An empty
// juce::File means that the file is still where it was; otherwise the result is the place it was
// moved to. Values stored inside a settings file go through settingsValueToStore and
// settingsValueFromStore, because JUCE parses values as XML when it saves.
TEST_F (EngineXmlReaderFiles, JucesSettingsReaderOnlyEverReadsWhatTheWriterWrote)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;

    // A settings file as JUCE writes it is left as it is.
    const auto written = home().getChildFile ("written.xml");
    {
        juce::PropertiesFile settings (written, options);
        settings.setValue ("volume", "0.5");
        settings.setValue ("layout", "<LAYOUT width=\"10\"/>");
        ASSERT_TRUE (settings.save());
    }
    const auto before = written.loadFileAsString();
    // An old time makes a rewrite visible even when the new text would be the same. Months count
    // from 0 here.
    const juce::Time longAgo (2020, 0, 1, 12, 0);
    ASSERT_TRUE (written.setLastModificationTime (longAgo));
    EXPECT_EQ (te::keepAsideIfRefused (written), juce::File());
    EXPECT_EQ (written.loadFileAsString(), before);
    EXPECT_EQ (written.getLastModificationTime(), longAgo) << "not written again";

    // One holding what hung JUCE's reader (an instruction followed by text) is written anew
    // from what the project's reader read, and then reads as it should.
    const auto hanging = home().getChildFile ("hanging.xml");
    ASSERT_TRUE (hanging.replaceWithText ("<?xml version=\"1.0\"?><PROPERTIES><?b?>c<VALUE name=\"volume\" val=\"0.7\"/>"
                                          "<!-- a comment --><VALUE name=\"layout\"><LAYOUT width=\"3\"><?x?>text</LAYOUT></VALUE></PROPERTIES>"));
    // Also an empty result, although the file was changed: rewriting in place is not moving aside.
    EXPECT_EQ (te::keepAsideIfRefused (hanging), juce::File());
    EXPECT_FALSE (hanging.loadFileAsString().contains ("<?b?>"));
    {
        juce::PropertiesFile settings (hanging, options);
        EXPECT_EQ (settings.getValue ("volume"), "0.7");
        const auto layout = te::safeParseXml (settings.getValue ("layout"));
        ASSERT_NE (layout, nullptr);
        EXPECT_EQ (layout->getIntAttribute ("width"), 3);
        // The text after the inner instruction is kept; only the instruction itself is gone.
        EXPECT_EQ (layout->getAllSubText(), "text");
    }

    // A value JUCE's settings file would read with JUCE's reader when it saves is held so
    // that it never does, and reads back as it was set.
    const auto deep = repeatedBytes ("<a>", 100000);
    // A mixture of plain texts, texts that merely begin like markup, proper XML, XML that must not
    // reach JUCE's reader, and one that looks like an encoded value already. Each must come back
    // exactly, so the stored form has to be told apart from a value that happens to look like it.
    const juce::String values[] = {
        "plain", "", "  <not markup", "<a><?b?>c</a>", "<a><?b?>c", "<LAYOUT width=\"10\"/>", "<a b='1'/>",
        juce::String (deep.c_str()), "base64text:abc", juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9 <keys>"),
    };
    const auto valuesFile = home().getChildFile ("values.xml");
    {
        juce::PropertiesFile settings (valuesFile, options);
        for (int i = 0; i < (int) std::size (values); ++i)
            settings.setValue ("v" + juce::String (i), te::settingsValueToStore (values[i]));
        ASSERT_TRUE (settings.save());
    }
    // Only values that need it are changed for storage. Harmless XML and plain text stay as they
    // are, so files already written keep their meaning.
    EXPECT_EQ (te::settingsValueToStore ("<LAYOUT width=\"10\"/>"), "<LAYOUT width=\"10\"/>") << "an XML value as stored";
    EXPECT_EQ (te::settingsValueToStore ("plain"), "plain");
    EXPECT_EQ (te::keepAsideIfRefused (valuesFile), juce::File());
    {
        juce::PropertiesFile settings (valuesFile, options);
        // Compared inside EXPECT_TRUE, so a mismatch prints the index and not the value, one of
        // which is 300,000 bytes long.
        for (int i = 0; i < (int) std::size (values); ++i)
            EXPECT_TRUE (te::settingsValueFromStore (settings.getValue ("v" + juce::String (i))) == values[i]) << i;
        // Saves again with values that came from the file rather than from setValue, since a load
        // followed by a save must not bring the raw form back.
        settings.setValue ("more", "x");
        ASSERT_TRUE (settings.save());
    }

    // A file holding such a value as it stands (as written before) has it stored safely
    // before JUCE's reader reads the file, so the next save does not hang.
    const auto oldValues = home().getChildFile ("old-values.xml");
    // The attribute holds <a><?b?>c</a> in escaped form. The file itself is therefore well-formed,
    // and the trouble lies one level down, inside the value.
    ASSERT_TRUE (oldValues.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                                            "  <VALUE name=\"v\" val=\"&lt;a&gt;&lt;?b?&gt;c&lt;/a&gt;\"/>\n</PROPERTIES>\n"));
    EXPECT_EQ (te::keepAsideIfRefused (oldValues), juce::File());
    {
        juce::PropertiesFile settings (oldValues, options);
        EXPECT_EQ (te::settingsValueFromStore (settings.getValue ("v")), "<a><?b?>c</a>");
        settings.setValue ("more", "x");
        ASSERT_TRUE (settings.save());
    }

    // One the reader refuses is moved aside, so JUCE's reader starts afresh.
    for (const auto& damaged : { std::string ("<PROPERTIES>") + repeatedBytes ("<a>", 100000),
                                 std::string ("<PROPERTIES><VALUE name=\"\xbc\" val=\"1\"/></PROPERTIES>"),
                                 std::string ("<PROPERTIES><VALUE name=\"a\" val=\"&#x") })
    {
        // All three rounds use the same name, which works because each one leaves no file behind
        // under it.
        const auto file = home().getChildFile ("damaged.xml");
        writeBytes (file, damaged);
        const auto kept = te::keepAsideIfRefused (file);
        EXPECT_TRUE (kept.existsAsFile());
        EXPECT_TRUE (kept.getFileName().endsWith (".damaged"));
        EXPECT_FALSE (file.exists());
        // With the damaged file gone, JUCE finds nothing to read and starts with no settings.
        juce::PropertiesFile settings (file, options);
        EXPECT_EQ (settings.getAllProperties().size(), 0);
        // Clears the way for the next round, which moves its own damaged file aside from the same
        // name.
        kept.deleteFile();
    }
}
