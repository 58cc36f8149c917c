// How the chat's transcripts reach the disk from the window: a switch or the window's teardown
// right after a save sees what was saved (each feed block's line, the one-line JSON of its entry,
// is the panel's alone: tests/daw/DawFeedTranscriptTests.cpp; the chat store's own writes and
// reads are the core's tests: tests/core/CoreChatStoreTests.cpp).
#include "daw/agent/ChatSessions.h"
#include "daw/agent/panel/EngineerPanel.h"
#include "daw/app/PelvaronDawApplication.h"
#include "daw/window/DawComponent.h"
#include "tests/support/FeedListing.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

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
