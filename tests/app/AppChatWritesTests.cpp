// How the chat's transcripts reach the disk from the window: each feed block's line is the
// one-line JSON of its entry object, byte for byte, and a switch or the window's teardown
// right after a save sees what was saved (the chat store's own writes and reads are the
// core's tests: tests/core/CoreChatStoreTests.cpp).
#include "daw/agent/ChatSessions.h"
#include "daw/agent/panel/EngineerPanel.h"
#include "daw/app/PelvaronDawApplication.h"
#include "daw/window/DawComponent.h"
#include "engine/io/JsonWriter.h"
#include "tests/support/FeedListing.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace chat_writes_tests
{
    using Block = EngineerPanel::FeedView::Block;
    using FeedView = EngineerPanel::FeedView;

    /** Texts that meet every escape the JSON writer knows, and characters past ASCII. */
    juce::String awkwardText()
    {
        return juce::String ("quote \" back \\ slash / tab \t cr \r lf \n bell \a bs \b ff \f unit ") + juce::String::charToString (0x1f)
             + " del " + juce::String::charToString (0x7f) + juce::String::fromUTF8 (" \xc3\xa9t\xc3\xa9 \xe2\x80\x94 \xe2\x9a\xa0 \xf0\x9f\x8e\xb8 end");
    }

    /** One block of every kind the transcript keeps, and those it leaves out. */
    std::vector<Block> everyKind()
    {
        const auto odd = awkwardText();
        std::vector<Block> blocks;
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
        blocks.push_back (Block::move (m, 0));
        blocks.push_back (Block::plan ("t2", { "one", odd }, 1, { 0, 2 }, 0));
        return blocks;
    }

    juce::String textOf (const wholefile::Pieces& pieces)
    {
        juce::MemoryOutputStream out;

        for (const auto& piece : pieces)
            out.write (piece->getData(), piece->getSize());

        return out.toString();
    }
}

namespace cwr = chat_writes_tests;

//==============================================================================
TEST (AppChatTranscriptLines, EachLineIsTheOneLineJsonOfItsEntry)
{
    EngineerPanel panel;
    panel.feed.blocks = cwr::everyKind();

    juce::StringArray expected;

    for (const auto& b : panel.feed.blocks)
        if (const auto entry = panel.blockToVar (b); ! entry.isVoid())
            expected.add (tracktion::engine::json::toString (entry, true, 15));   // the one JSON writer: \u0007, never \a

    ASSERT_EQ (expected.size(), (int) panel.feed.blocks.size() - 3) << "an ephemeral status, a verbs row offering \"do it\" and the live row stay out";

    juce::MemoryOutputStream written;
    panel.writeHistoryJson (written);
    const auto text = written.toString();
    EXPECT_EQ (text, "[" + expected.joinIntoString (",\n") + "]\n");
    EXPECT_EQ (juce::JSON::parse (text).size(), expected.size());
    EXPECT_TRUE (text.contains (R"("now": "no result")")) << "a tool still waiting for its result";

    // The pieces a save hands to the writing thread make the same bytes, with a saved head too.
    EXPECT_EQ (cwr::textOf (panel.historyPieces()), text);
    panel.addToSavedHead (juce::JSON::parse (R"({"k": "user", "t": "older"})"));
    panel.savedHead.seal();
    panel.addToSavedHead (juce::JSON::parse (R"({"k": "prose", "t": "not sealed yet"})"));
    juce::MemoryOutputStream withHead;
    panel.writeHistoryJson (withHead);
    EXPECT_TRUE (withHead.toString().startsWith (R"([{"k": "user", "t": "older"},)" "\n" R"({"k": "prose", "t": "not sealed yet"},)" "\n"))
        << withHead.toString();
    EXPECT_EQ (cwr::textOf (panel.historyPieces()), withHead.toString());

    // An empty feed after a head, and nothing at all.
    panel.feed.blocks.clear();
    EXPECT_EQ (cwr::textOf (panel.historyPieces()), R"([{"k": "user", "t": "older"},)" "\n" R"({"k": "prose", "t": "not sealed yet"}])" "\n");
    panel.clearFeed();
    EXPECT_EQ (cwr::textOf (panel.historyPieces()), "[]\n");
}

//==============================================================================
namespace
{
    class AppChatWritesWindow : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> openOn (const juce::File& folder)
        {
            auto w = std::make_unique<DawComponent> (folder);
            w->stopSessionTimer();
            return w;
        }
    };
}

TEST_F (AppChatWritesWindow, TheLastBlockSurvivesATeardownOrSigtermRightAfterASave)
{
    enum class End { teardown, sigterm };
    struct Case { const char* name; const char* folder; bool periodicSaveFirst; End end; };
    const Case cases[] = { { "a periodic save, then the teardown", "Saved", true, End::teardown },
                           { "only the teardown's save", "Torn", false, End::teardown },
                           { "a periodic save, then the SIGTERM save", "Termed", true, End::sigterm } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = folderInHome (c.folder);
        auto w = openOn (folder);
        const auto id = w->chatSessionId;
        auto& panel = *w->engineerPanel;

        for (int i = 0; i < 300; ++i)
            panel.userLine ("message " + juce::String (i) + " " + juce::String (c.name));

        if (c.periodicSaveFirst)
            w->saveChatHistory (false);

        panel.chatReply ("the last block of " + juce::String (c.name));

        if (c.end == End::sigterm)
            PelvaronDawApplication::sigtermSaveWindow (*w);
        else
            w.reset();

        // Read as any other program would, without waiting for the store.
        const auto entries = juce::JSON::parse (chatsessions::file (folder, id).loadFileAsString());
        ASSERT_TRUE (entries.isArray());
        ASSERT_EQ (entries.size(), 301);
        EXPECT_EQ (entries[300]["t"].toString(), "the last block of " + juce::String (c.name));
        const auto index = juce::JSON::parse (folder.getChildFile ("chats/index.json"));
        EXPECT_EQ ((int) index["sessions"][0]["count"], 300);
        w.reset();
    }
}

TEST_F (AppChatWritesWindow, ASwitchRightAfterASaveReadsAndKeepsWhatWasSaved)
{
    const auto folder = folderInHome ("Song");
    auto w = openOn (folder);
    auto& panel = *w->engineerPanel;
    const auto first = w->chatSessionId;

    panel.userLine ("in the first session");
    w->saveChatHistory (false);
    panel.onNewSession();
    const auto second = w->chatSessionId;
    ASSERT_NE (second, first);
    panel.userLine ("in the second session");
    w->saveChatHistory (false);

    // Back to the first: its transcript is read as saved, the second's is on disk.
    panel.onOpenSession (first);
    EXPECT_EQ (qtest::feedTexts (panel), juce::StringArray ("in the first session"));
    EXPECT_TRUE (chatsessions::file (folder, second).loadFileAsString().contains ("in the second session"));

    // A search right after a save finds the saved words.
    panel.userLine ("zebraquartz now");
    w->saveChatHistory (false);
    const auto hits = w->searchSessions ("zebraquartz");
    ASSERT_EQ (hits.size(), 1);
    EXPECT_EQ (hits[0]["id"].toString(), first);
}
