// Transcripts of the engineer feed: the entries written from blocks (each line the one-line
// JSON of its entry, byte for byte, control characters included), the saved head and reading a
// transcript back.
#include "daw/agent/panel/EngineerPanel.h"
#include "engine/io/JsonWriter.h"
#include "tests/support/ControlTexts.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

namespace
{
    using Block = EngineerPanel::FeedView::Block;
    using Kind = EngineerPanel::FeedView::Kind;

    juce::String written (const EngineerPanel& panel)
    {
        juce::MemoryOutputStream out;
        panel.writeHistoryJson (out);
        return out.toString();
    }

    // Entry i carries the text "e" followed by i, so a test can tell from the text alone which
    // entry it sees. A firstUser of -1 matches no index and makes every entry prose.
    juce::var entries (int count, int firstUser)
    {
        juce::Array<juce::var> list;

        for (int i = 0; i < count; ++i)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("k", i == firstUser ? "user" : "prose");
            o->setProperty ("t", "e" + juce::String (i));
            // The var takes a counted reference to the object, so nothing here has to delete it.
            list.add (juce::var (o));
        }

        return list;
    }
}

TEST (DawFeedTranscript, EntriesAreOneLineEachAndSkipWhatIsNotKept)
{
    EngineerPanel panel;
    panel.userLine ("hi");
    panel.chatReply ("hello");
    // Entries are joined by a comma and a line break, the brackets share the first and last
    // entry's lines, and one line break ends the file.
    EXPECT_EQ (written (panel), "[{\"k\": \"user\", \"t\": \"hi\"},\n{\"k\": \"prose\", \"t\": \"hello\"}]\n");

    panel.clearFeed();
    EXPECT_EQ (written (panel), "[]\n");
    panel.userLine ("a");
    // From here to the preview, no call leaves an entry: not the passing status, not the status
    // that opens with a warning sign, not the run row and not the question preview. Only the user
    // line before them and the plain status after them are written.
    panel.midTurnStatus ("passing");
    panel.statusLine (juce::String::fromUTF8 ("\xe2\x9a\xa0 warned"));
    panel.beginRun ("working");
    panel.askPreview ({}, {}, true, {}, {});
    panel.statusLine ("kept");
    EXPECT_EQ (written (panel), "[{\"k\": \"user\", \"t\": \"a\"},\n{\"k\": \"status\", \"t\": \"kept\"}]\n");

    // A tool line still waiting, and the order of a tool entry's members.
    panel.clearFeed();
    // No result is ever given for this call, so the writer fills "now" with "no result" and sets
    // "noresult".
    panel.toolCall ("clip.split", "split", "Vox", "before", {}, { "at 2.0 s" }, {});
    const auto text = written (panel);
    EXPECT_EQ (text, "[{\"k\": \"tool\", \"verb\": \"split\", \"target\": \"Vox\", \"was\": \"before\", \"now\": \"no result\", "
                     "\"key\": \"clip.split\", \"failed\": false, \"noresult\": true, \"detail\": \"at 2.0 s\"}]\n");

    EngineerPanel again;
    again.loadHistory (juce::JSON::parse (text));
    ASSERT_EQ (again.feed.blocks.size(), 1u);
    EXPECT_TRUE (again.feed.blocks[0].noResult);
    EXPECT_EQ (again.feed.blocks[0].toolNow, "no result");
    // A row read back waits for nothing, even though it was saved while its call was still open;
    // only noResult keeps the trace of that.
    EXPECT_EQ (again.feed.blocks[0].pendingCall, 0);
}

TEST (DawFeedTranscript, LongTranscriptsKeepTheirHeadAsText)
{
    // The expected cut is the number of entries that go into the saved head instead of becoming
    // blocks. Of 1500 entries at least 300 are cut, and the cut moves on to the user entry that
    // follows: a user entry at 350 gives a head of 350 and 1150 blocks. With no user entry the cut
    // stays at 300.
    struct Case { int firstUser; int cut; };

    for (const auto c : { Case { 300, 300 }, Case { 350, 350 }, Case { -1, 300 } })
    {
        EngineerPanel panel;
        const auto transcript = entries (1500, c.firstUser);
        panel.loadHistory (transcript);
        EXPECT_EQ ((int) panel.feed.blocks.size(), 1500 - c.cut) << c.firstUser;
        EXPECT_EQ (panel.savedHeadEntries, c.cut);
        EXPECT_EQ (panel.feed.blocks[0].text, "e" + juce::String (c.cut));
        // Loading alone must not count as a change that needs saving.
        EXPECT_FALSE (panel.historyDirty);

        // Writing puts the head back in front of the blocks, for example 300 + 1200, so the entry
        // at index c.cut is the first one that came from a block.
        const auto back = juce::JSON::parse (written (panel));
        ASSERT_EQ (back.size(), 1500) << "nothing is lost";
        EXPECT_EQ (back[0]["t"].toString(), "e0");
        EXPECT_EQ (back[c.cut]["t"].toString(), "e" + juce::String (c.cut));
        EXPECT_EQ (back[1499]["t"].toString(), "e1499");
    }

    // The brief is the first non-empty user text; both user entries count.
    EngineerPanel panel;
    auto transcript = entries (1500, -1);
    // Entries 0 and 1 both fall into the head. The empty one is passed over for the brief but
    // still counted, hence "hi" and 2.
    transcript.getArray()->set (0, juce::JSON::parse (R"({"k": "user", "t": ""})"));
    transcript.getArray()->set (1, juce::JSON::parse (R"({"k": "user", "t": "hi"})"));
    panel.loadHistory (transcript);
    EXPECT_EQ (panel.savedHeadBrief, "hi");
    EXPECT_EQ (panel.savedHeadUserEntries, 2);
}

TEST (DawFeedTranscript, MissingMembersLoadWithTheirDefaults)
{
    EngineerPanel panel;
    // Of these six entries four become blocks: the status saying that it failed and the entry of
    // unknown kind are dropped. The user entry therefore sits at index 3, right after the move.
    panel.loadHistory (juce::JSON::parse (R"([
        {"k": "question", "t": "which?", "opts": "a\n\nb"},
        {"k": "plan", "turn": "t", "steps": "one\ntwo\nthree", "done": "0, 2"},
        {"k": "move", "type": "gain", "stem": "Bass", "val": "+1.0 dB"},
        {"k": "user", "t": "look", "img": [{"f": "a.png"}, {"f": ""}, {"f": "b.png", "w": 40, "h": 30}]},
        {"k": "status", "t": "it failed"},
        {"k": "unknown"}
    ])"));

    const auto& b = panel.feed.blocks;
    ASSERT_EQ (b.size(), 4u);
    EXPECT_EQ (b[0].answered, -1);
    // The options are split at line breaks and the blank line between them yields no empty option.
    EXPECT_EQ (b[0].options, juce::StringArray ({ "a", "b" }));
    // The done list is text holding zero-based step numbers, so "0, 2" marks the first and third
    // of the three steps.
    EXPECT_EQ (b[1].doneSteps, juce::Array<int> ({ 0, 2 }));
    EXPECT_EQ (b[1].steps.size(), 3);
    // The entry has no "col", so the move gets this default colour.
    EXPECT_EQ (juce::Colour (b[2].colour).toString(), "ffced3d7");
    EXPECT_EQ (b[2].kind, Kind::move);
    // The picture without a file name is dropped together with its size, which keeps both lists in
    // step: index 1 is "b.png" with 40 by 30. A picture without "w" and "h" gets 0 by 0.
    EXPECT_EQ (b[3].pictureFiles, juce::StringArray ({ "a.png", "b.png" }));
    ASSERT_EQ (b[3].pictureSizes.size(), 2u);
    EXPECT_EQ (b[3].pictureSizes[0], std::make_pair (0, 0));
    EXPECT_EQ (b[3].pictureSizes[1], std::make_pair (40, 30));

    // The move writes back with its members in order.
    EngineerPanel one;
    one.loadHistory (juce::JSON::parse (R"([{"k": "move", "type": "gain", "dev": "GAIN", "stem": "Bass", "track": "Bass",
                                             "col": "ff112233", "val": "+1.0 dB", "why": "w", "pv": true}])"));
    EXPECT_EQ (written (one), "[{\"k\": \"move\", \"type\": \"gain\", \"dev\": \"GAIN\", \"stem\": \"Bass\", \"track\": \"Bass\", "
                              "\"col\": \"ff112233\", \"val\": \"+1.0 dB\", \"why\": \"w\", \"pv\": true}]\n");

    // An empty array changes nothing.
    panel.historyDirty = true;
    panel.loadHistory (juce::var (juce::Array<juce::var>()));
    EXPECT_EQ (panel.feed.blocks.size(), 4u);
    EXPECT_TRUE (panel.historyDirty);
}

namespace feed_transcript_lines
{
    using Block = EngineerPanel::FeedView::Block;
    using FeedView = EngineerPanel::FeedView;

    /** Texts that meet every escape the JSON writer knows, and characters past ASCII. */
    juce::String awkwardText()
    {
        // The two control characters are added by code. The tail goes through fromUTF8 because the
        // plain constructor expects ASCII; its characters take two, three and four bytes.
        return juce::String ("quote \" back \\ slash / tab \t cr \r lf \n bell \a bs \b ff \f unit ") + juce::String::charToString (0x1f)
             + " del " + juce::String::charToString (0x7f) + juce::String::fromUTF8 (" \xc3\xa9t\xc3\xa9 \xe2\x80\x94 \xe2\x9a\xa0 \xf0\x9f\x8e\xb8 end");
    }

    /** One block of every kind the transcript keeps, and those it leaves out. */
    std::vector<Block> everyKind()
    {
        const auto odd = awkwardText();
        std::vector<Block> blocks;
        // Makes a block of the given kind, lets the caller fill in just the members that matter
        // and moves it into the list. Everything else keeps the defaults of Block.
        const auto add = [&blocks] (FeedView::Kind kind, auto&& fill)
        {
            Block b;
            b.kind = kind;
            fill (b);
            blocks.push_back (std::move (b));
        };

        add (FeedView::user, [&] (Block& b) { b.text = odd; });
        add (FeedView::user, [&] (Block& b)
        {
            b.text = "with pictures";
            // Two files but only one size, so the writer also meets a picture whose size is not
            // known.
            b.pictureFiles = { "a.png", odd };
            b.pictureSizes = { { 640, 480 } };
        });
        add (FeedView::status, [&] (Block& b) { b.text = "· reading the mix " + odd; });
        add (FeedView::status, [&] (Block& b) { b.text = "left out"; b.ephemeral = true; });
        add (FeedView::prose, [&] (Block& b) { b.text = odd + "\n\nsecond paragraph"; });
        add (FeedView::delta, [&] (Block& b) { b.was = "-3 dB"; b.now = odd; });
        add (FeedView::meta, [&] (Block& b) { b.text = ""; });
        add (FeedView::verbs, [&] (Block& b) { b.hasMoves = true; b.jumpStem = "Bass"; b.jumpType = "eq"; });
        add (FeedView::verbs, [&] (Block& b) { b.offerDoIt = true; });
        add (FeedView::question, [&] (Block& b) { b.text = "which?"; b.turn = "t1"; b.options = { "a", odd }; b.answered = -1; });
        add (FeedView::tool, [&] (Block& b)
        {
            // The call is pending and toolNow is left empty, which is what makes the "no result"
            // text that the test looks for.
            b.toolVerb = "read"; b.target = "get mix"; b.toolKey = "get_mix"; b.pendingCall = 3;
            b.detail = { "{\"track\":\"Bass\"}", odd };
            b.soundNames = { "kick" }; b.soundNotes = { odd }; b.soundFiles = { "/tmp/k.wav" };
            b.pictureFiles = { "p.png" };
        });
        add (FeedView::tool, [&] (Block& b) { b.toolVerb = "set"; b.toolWas = "1"; b.toolNow = "2"; b.failed = true; });
        add (FeedView::live, [&] (Block& b) { b.text = "working"; });

        EngineerPanel::Move m;
        m.type = "eq"; m.dev = "eq"; m.stem = "Bass"; m.track = odd; m.value = "-2 dB"; m.why = "room"; m.verb = "cut";
        m.colour = 0xff112233; m.preview = true;
        // Moves and plans come from the makers of Block, which set the kind themselves, so they do
        // not go through add.
        blocks.push_back (Block::move (m, 0));
        blocks.push_back (Block::plan ("t2", { "one", odd }, 1, { 0, 2 }, 0));
        return blocks;
    }

    // Joins the pieces with nothing in between, so brackets, commas and line breaks have to be
    // inside the pieces already.
    juce::String textOf (const wholefile::Pieces& pieces)
    {
        juce::MemoryOutputStream out;

        for (const auto& piece : pieces)
            out.write (piece->getData(), piece->getSize());

        return out.toString();
    }
}

namespace ftl = feed_transcript_lines;

//==============================================================================
TEST (DawFeedTranscript, EachLineIsTheOneLineJsonOfItsEntry)
{
    EngineerPanel panel;
    // The blocks are put in directly, past the calls of the panel, so kinds and states that those
    // calls would not leave side by side can be written together.
    panel.feed.blocks = ftl::everyKind();

    juce::StringArray expected;

    for (const auto& b : panel.feed.blocks)
        if (const auto entry = panel.blockToVar (b); ! entry.isVoid())
            expected.add (tracktion::engine::json::toString (entry, true, 15));   // the one JSON writer: \u0007, never \a

    ASSERT_EQ (expected.size(), (int) panel.feed.blocks.size() - 3) << "an ephemeral status, a verbs row offering \"do it\" and the live row stay out";

    juce::MemoryOutputStream written;
    panel.writeHistoryJson (written);
    const auto text = written.toString();
    EXPECT_EQ (text, "[" + expected.joinIntoString (",\n") + "]\n");
    // Parsing the whole text again proves that no line break or quote inside an entry has split it
    // in two.
    EXPECT_EQ (juce::JSON::parse (text).size(), expected.size());
    EXPECT_TRUE (text.contains (R"("now": "no result")")) << "a tool still waiting for its result";

    // The pieces a save hands to the writing thread make the same bytes, with a saved head too.
    EXPECT_EQ (ftl::textOf (panel.historyPieces()), text);
    panel.addToSavedHead (juce::JSON::parse (R"({"k": "user", "t": "older"})"));
    // Sealing between the two additions leaves one entry in the sealed part of the head and one
    // after it, so the joins between sealed, unsealed and feed entries are all met.
    panel.savedHead.seal();
    panel.addToSavedHead (juce::JSON::parse (R"({"k": "prose", "t": "not sealed yet"})"));
    juce::MemoryOutputStream withHead;
    panel.writeHistoryJson (withHead);
    // The line breaks stand in ordinary literals beside the raw ones, since inside a raw string \n
    // would be a backslash and an n.
    EXPECT_TRUE (withHead.toString().startsWith (R"([{"k": "user", "t": "older"},)" "\n" R"({"k": "prose", "t": "not sealed yet"},)" "\n"))
        << withHead.toString();
    EXPECT_EQ (ftl::textOf (panel.historyPieces()), withHead.toString());

    // An empty feed after a head, and nothing at all.
    panel.feed.blocks.clear();
    EXPECT_EQ (ftl::textOf (panel.historyPieces()), R"([{"k": "user", "t": "older"},)" "\n" R"({"k": "prose", "t": "not sealed yet"}])" "\n");
    panel.clearFeed();
    EXPECT_EQ (ftl::textOf (panel.historyPieces()), "[]\n");
}

//==============================================================================
namespace feed_transcript_controls
{
    class DawFeedTranscriptFile : public qtest::TempHomeTest {};
}

using feed_transcript_controls::DawFeedTranscriptFile;

TEST_F (DawFeedTranscriptFile, ATranscriptHoldingControlCharactersIsJson)
{
    EngineerPanel panel;
    EngineerPanel::FeedView::Block said;
    said.kind = EngineerPanel::FeedView::user;
    // The bell is added once more with plain words around it, so its escape is also met in the
    // middle of a text.
    said.text = qtest::controls::everyControl() + " and \a bell";
    panel.feed.blocks.push_back (std::move (said));

    juce::MemoryOutputStream written;
    panel.writeHistoryJson (written);
    const auto transcript = home().getChildFile ("s1.json");
    // The bytes are written as they are, with no text conversion that could change a line ending
    // or a control character.
    ASSERT_TRUE (transcript.replaceWithData (written.getData(), written.getDataSize()));
    EXPECT_FALSE (written.toString().contains ("\\a")) << "\\a is no JSON escape";
    // A second parser, outside this program, reads the file; an empty answer means it had no
    // complaint.
    EXPECT_EQ (qtest::controls::pythonRefuses (transcript, "json"), "");
}
