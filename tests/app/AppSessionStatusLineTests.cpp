// The session window's status line: postings, warnings and the chat feed.
#include "daw/window/DawComponent.h"
#include "tests/support/FeedListing.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <thread>

namespace
{
    /** What a status line became in the feed: nothing, a closing error or a line inside the run. */
    enum class Kind { plain, error, midTurn };

    /** The blocks other than the live row. */
    std::vector<const EngineerPanel::FeedView::Block*> shownBlocks (const EngineerPanel& panel)
    {
        std::vector<const EngineerPanel::FeedView::Block*> shown;

        for (const auto& b : panel.feed.blocks)
            if (b.kind != EngineerPanel::FeedView::live)
                shown.push_back (&b);

        return shown;
    }

    class AppSessionStatusLine : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> open()
        {
            auto w = std::make_unique<DawComponent> (folderInHome ("Song"));
            qtest::pumpFor (20); // the settle call and the opening's own postings
            return w;
        }

        static juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }
    };
}

TEST_F (AppSessionStatusLine, WarningsGoToAFeedThatHasLines)
{
    struct Case
    {
        const char* text;
        bool offerRetry, asWarning, fromWorker, feedHasLines, liveTurn;
        int linesAdded;            // to the feed
        Kind kind;                 // of the first line added
        bool turnStaysOpen;
    };

    const Case cases[] = {
        { "render failed",                          false, false, true,  true,  false, 1, Kind::error,   false },
        { "no audio input (grant mic permission)",  false, false, false, true,  false, 1, Kind::error,   false },
        { "No audio input (grant mic permission)",  false, false, false, true,  false, 0, Kind::plain,   false },
        { "render failed",                          false, false, true,  false, false, 0, Kind::plain,   false },
        { "a plain note",                           false, true,  false, true,  true,  1, Kind::midTurn, true  },
        { "render failed",                          false, false, true,  true,  true,  1, Kind::error,   false },
        { "the key was rejected",                   true,  false, true,  true,  false, 2, Kind::error,   false },
        { "all good",                               true,  false, false, true,  false, 0, Kind::plain,   false },
        { "\xe2\x9a\xa0 disk is slow",              false, false, true,  true,  false, 1, Kind::error,   false },
    };

    for (const auto& c : cases)
    {
        auto w = open();
        const auto text = u8 (c.text);
        auto& panel = *w->engineerPanel;
        panel.clearFeed();

        if (c.feedHasLines)
            panel.append ("hello");

        if (c.liveTurn)
            panel.beginRun ("working");

        const auto before = shownBlocks (panel).size();
        w->workingDetail = "detail";

        if (c.fromWorker)
        {
            std::thread worker ([&] { w->setStatus (text, c.offerRetry, c.asWarning); });
            worker.join();
        }
        else
        {
            w->setStatus (text, c.offerRetry, c.asWarning);
        }

        EXPECT_NE (w->statusText, text) << "nothing changes before the message loop runs: " << c.text;
        qtest::pumpFor (20);

        EXPECT_EQ (w->statusText, text) << c.text;
        EXPECT_NE (w->statusAt, 0u) << c.text;
        EXPECT_TRUE (w->workingDetail.isEmpty()) << c.text;
        const auto shown = shownBlocks (panel);
        ASSERT_EQ (shown.size(), before + (size_t) c.linesAdded) << c.text;

        if (c.linesAdded > 0)
        {
            EXPECT_EQ (shown[before]->kind, EngineerPanel::FeedView::status) << c.text;
            EXPECT_TRUE (shown[before]->ephemeral) << c.text;
            EXPECT_EQ (shown[before]->text, text) << c.text;
            EXPECT_NE (c.kind, Kind::plain) << c.text;
        }

        if (c.linesAdded == 2)
        {
            EXPECT_EQ (shown[before + 1]->kind, EngineerPanel::FeedView::verbs);
            EXPECT_TRUE (shown[before + 1]->offerRetry);
            EXPECT_EQ (shown[before + 1]->retryText, "make the vocal sit in the mix");
        }

        EXPECT_EQ (panel.isLive(), c.turnStaysOpen) << c.text;
    }
}

TEST_F (AppSessionStatusLine, WarningWordsAreCaseSensitive)
{
    struct Case { const char* text; bool warning; };
    const Case cases[] = {
        { "export failed", true }, { "Failed", false }, { "rejected by the brain", true }, { "an error", true },
        { "couldn't save", true }, { "can't switch edits", true }, { "refused", true }, { "no take", true },
        { "nothing", false }, { "No take", false }, { "\xe2\x9a\xa0 x", true }, { "idle", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DawComponent::isWarningStatus (u8 (c.text), false), c.warning) << c.text;

    EXPECT_TRUE (DawComponent::isWarningStatus ("idle", true));
}

TEST_F (AppSessionStatusLine, EngineWarningsShowWithTheSignAndKeepTheClock)
{
    auto w = open();
    w->stopSessionTimer();   // its freshness step would retire the old stamp
    w->engineerPanel->append ("hello");
    w->statusAt = 12345;

    w->getEngine().getUIBehaviour().showWarningMessage ("the disk is slow");
    qtest::pumpFor (20);

    const auto line = u8 ("\xe2\x9a\xa0 the disk is slow");
    EXPECT_EQ (w->statusText, line);
    EXPECT_EQ (w->engineerPanel->feed.blocks.back().text, line);
    EXPECT_EQ (w->statusAt, 12345u) << "the freshness clock is not restarted";
}

TEST_F (AppSessionStatusLine, PostingsRunInOrderAndAGoneWindowIgnoresThem)
{
    auto w = open();
    w->setStatus ("first");
    w->setStatus ("second");
    qtest::pumpFor (20);
    EXPECT_EQ (w->statusText, "second");

    w->setStatus ("late");
    w.reset();
    qtest::pumpFor (20); // nothing to run on
}
