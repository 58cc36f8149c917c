// The session window's status line: postings, warnings and the chat feed.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/look/TextScale.h"
#include "daw/transport/TransportBar.h"
#include "daw/window/DawComponent.h"
#include "daw/window/StatusLineFit.h"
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
        // The pointers lead into the panel's own blocks and hold only until the feed changes, so
        // callers fetch the list again after a posting. Leaving out the live row keeps an open run
        // from disturbing the counts.
        std::vector<const EngineerPanel::FeedView::Block*> shown;

        for (const auto& b : panel.feed.blocks)
            if (b.kind != EngineerPanel::FeedView::live)
                shown.push_back (&b);

        return shown;
    }

    // Windows are opened fully settled, so that a status line seen later comes from the test and
    // not from the opening.
    class AppSessionStatusLine : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> open()
        {
            auto w = std::make_unique<DawComponent> (folderInHome ("Song"));
            EXPECT_TRUE (qtest::pumpUntil ([&w] { return w->armed; }, 5000)); // the settle call and the opening's own postings ran
            return w;
        }

        // The warning sign is written as UTF-8 bytes, which the plain juce::String constructor
        // does not decode.
        static juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }
    };
}

TEST_F (AppSessionStatusLine, WarningsGoToAFeedThatHasLines)
{
    // One call of setStatus with the state of the feed before it and what must be there after it.
    // The three inputs after the text are the two arguments and the thread the call comes from.
    struct Case
    {
        const char* text;
        bool offerRetry, asWarning, fromWorker, feedHasLines, liveTurn;
        int linesAdded;            // to the feed
        Kind kind;                 // of the first line added
        bool turnStaysOpen;
    };

    // The rows come in contrasts. "no audio input" counts as a warning, "No audio input" does not;
    // a warning is not added to an empty feed; the retry offer adds its second line only to a
    // warning, so "all good" adds nothing. During a live run a plain text passed as a warning
    // stays inside the run, while "render failed" closes it.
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
        // The opening may have left lines of its own; the case decides whether the feed is empty.
        panel.clearFeed();

        if (c.feedHasLines)
            panel.append ("hello");

        if (c.liveTurn)
            panel.beginRun ("working");

        // Counted after the setup, so it is also the index of the first line the posting adds.
        const auto before = shownBlocks (panel).size();
        // Filled in so that the check below can see the posting empty it.
        w->workingDetail = "detail";

        if (c.fromWorker)
        {
            // Joining at once keeps the captured references valid and ensures the call has been
            // made before the checks. The posting itself still waits for the message loop, which
            // this thread has not run yet.
            std::thread worker ([&] { w->setStatus (text, c.offerRetry, c.asWarning); });
            worker.join();
        }
        else
        {
            w->setStatus (text, c.offerRetry, c.asWarning);
        }

        EXPECT_NE (w->statusText, text) << "nothing changes before the message loop runs: " << c.text;
        EXPECT_TRUE (qtest::pumpUntil ([&] { return w->statusText == text; }, 5000)) << c.text;

        EXPECT_EQ (w->statusText, text) << c.text;
        EXPECT_NE (w->statusAt, 0u) << c.text;
        EXPECT_TRUE (w->workingDetail.isEmpty()) << c.text;
        const auto shown = shownBlocks (panel);
        // Must be an ASSERT: the indices before and before + 1 used below exist only if the count
        // is right.
        ASSERT_EQ (shown.size(), before + (size_t) c.linesAdded) << c.text;

        if (c.linesAdded > 0)
        {
            EXPECT_EQ (shown[before]->kind, EngineerPanel::FeedView::status) << c.text;
            EXPECT_TRUE (shown[before]->ephemeral) << c.text;
            EXPECT_EQ (shown[before]->text, text) << c.text;
            EXPECT_NE (c.kind, Kind::plain) << c.text;
        }

        // With a retry offer the warning is followed by a separate block that carries the offer,
        // directly behind the status line.
        if (c.linesAdded == 2)
        {
            EXPECT_EQ (shown[before + 1]->kind, EngineerPanel::FeedView::verbs);
            EXPECT_TRUE (shown[before + 1]->offerRetry);
            EXPECT_EQ (shown[before + 1]->retryText, "make the vocal sit in the mix");
        }

        // Cases that never began a run expect false as well; only the mid-turn line leaves a run
        // open.
        EXPECT_EQ (panel.isLive(), c.turnStaysOpen) << c.text;
    }
}

TEST_F (AppSessionStatusLine, WarningWordsAreCaseSensitive)
{
    struct Case { const char* text; bool warning; };
    // Matching looks for lower-case fragments: "export failed" is a warning and "Failed" is not.
    // "no take" is one while "nothing" is not, so the letters "no" alone do not count.
    const Case cases[] = {
        { "export failed", true }, { "Failed", false }, { "rejected by the brain", true }, { "an error", true },
        { "couldn't save", true }, { "can't switch edits", true }, { "refused", true }, { "no take", true },
        { "nothing", false }, { "No take", false }, { "\xe2\x9a\xa0 x", true }, { "idle", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DawComponent::isWarningStatus (u8 (c.text), false), c.warning) << c.text;

    // The second argument decides by itself, whatever the text says.
    EXPECT_TRUE (DawComponent::isWarningStatus ("idle", true));
}

TEST_F (AppSessionStatusLine, EngineWarningsShowWithTheSignAndKeepTheClock)
{
    auto w = open();
    w->stopSessionTimer();   // its freshness step would retire the old stamp
    // A warning is not added to an empty feed, so the feed gets a line first; otherwise the check
    // of the last block would have nothing to find.
    w->engineerPanel->append ("hello");
    // A recognisable stamp: had the warning restarted the clock, this value would be gone.
    w->statusAt = 12345;

    w->getEngine().getUIBehaviour().showWarningMessage ("the disk is slow");
    const auto line = u8 ("\xe2\x9a\xa0 the disk is slow");
    EXPECT_TRUE (qtest::pumpUntil ([&] { return w->statusText == line; }, 5000));

    EXPECT_EQ (w->statusText, line);
    EXPECT_EQ (w->engineerPanel->feed.blocks.back().text, line);
    EXPECT_EQ (w->statusAt, 12345u) << "the freshness clock is not restarted";
}

TEST_F (AppSessionStatusLine, PostingsRunInOrderAndAGoneWindowIgnoresThem)
{
    auto w = open();
    w->setStatus ("first");
    w->setStatus ("second");
    // Messages run in the order they were posted, so once this empty call has run, both postings
    // before it have too.
    ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "the two postings ahead of this one ran";
    EXPECT_EQ (w->statusText, "second");

    w->setStatus ("late");
    // The window is destroyed while its posting is still queued. The posting must notice that when
    // it runs and touch nothing of the window; the empty call below makes sure it has had its
    // turn.
    w.reset();
    EXPECT_TRUE (qtest::runOnMessageThread ([] {})) << "the late posting ran ahead of this one, on nothing";
}

TEST_F (AppSessionStatusLine, TheLineAfterAddingAMidiTrackReadsWholeInTheBand)
{
    struct Case { const char* args; const char* says; };
    // The instrument argument selects the ending and the long name stretches the line, so short
    // and long texts are tried with both endings.
    const Case cases[] = {
        { R"({})",                                              "double-click the lane to add notes" },
        { R"({"instrument":"none"})",                           "drop an instrument on it to hear them" },
        { R"({"name":"Strings and Pads 12"})",                  "double-click the lane to add notes" },
        { R"({"name":"Strings and Pads 12","instrument":"none"})", "drop an instrument on it to hear them" },
    };

    // The steps are percentages, hence the division by 100; the normal size and the largest step
    // are the two ends tried.
    for (const float factor : { 1.0f, textscale::steps().getLast() / 100.0f })
    {
        // The scale is shared by the whole process, so it is set before the windows open and put
        // back to 1 at the end of the test.
        textscale::set (factor);

        for (const int width : { 1920, 1600 })
        {
            // Counts the texts that outgrow the display's part, for this width and scale. It must
            // end above 0, or the branch for a widened box would go untested.
            int grown = 0;

            for (const auto& c : cases)
            {
                auto w = open();
                w->setSize (width, 1000);
                const auto where = juce::String (c.args) + " at " + juce::String (width) + " px, text x" + juce::String (factor);

                const auto reply = w->invokeChecked (dawcmd::idForKey ("track.add_midi"), juce::JSON::parse (c.args));
                ASSERT_TRUE ((bool) reply["ok"]) << where << ": " << juce::JSON::toString (reply);
                // Both ends of the text are awaited, since the track's name in between is not
                // fixed here.
                EXPECT_TRUE (qtest::pumpUntil ([&w, &c] { return w->statusText.startsWith ("added MIDI track \"") && w->statusText.endsWith (c.says); }, 5000))
                    << where;

                const auto text = w->statusText;
                EXPECT_TRUE (text.startsWith ("added MIDI track \"")) << where << ": " << text;
                EXPECT_TRUE (text.endsWith (c.says)) << where << ": " << text;

                const auto font = dawui::statusLineFont();
                const auto part = dawui::statusLinePart (w->lcdArea);
                // The part is the place the display reserves for the line; the box is where this
                // text really goes, widened to the left when the part is too small.
                const auto box = dawui::statusLineBoxOf (*w, text);
                EXPECT_TRUE (dawui::statusLineReadsWhole (text, font, box)) << where << ": " << text << " in " << box.toString();
                const bool grows = ! dawui::statusLineReadsWhole (text, font, part);
                grown += grows ? 1 : 0;

                // Inside the band, right of the transport, ending where the display's part ends.
                ASSERT_NE (w->transportBar, nullptr);
                // The box may grow only as far as the transport bar. Its right edge stays fixed,
                // so any extra width comes from the left.
                const int transportRight = w->transportBar->getRight();
                EXPECT_GE (box.getY(), 0) << where;
                EXPECT_LE (box.getBottom(), 38) << where;
                EXPECT_EQ (box.getRight(), part.getRight()) << where;
                EXPECT_GE (box.getX(), transportRight) << where;

                // Painted as the band is: a line that needs more than its part reaches left of it,
                // and nothing is drawn between the transport and the box.
                juce::Image image (juce::Image::ARGB, width, 38, true);
                {
                    juce::Graphics g (image);
                    w->paintTopBar (g);
                }

                // Counts amber pixels in rows 3 to 34 and columns x0 up to but not including x1.
                // Red must exceed 0x90 (144) and lie more than 0x50 (80) above blue: red 200 with
                // blue 100 counts, white does not, because its red and blue are equal.
                auto amberIn = [&image] (int x0, int x1)
                {
                    int n = 0;
                    for (int y = 3; y < 35; ++y)
                        for (int x = std::max (0, x0); x < x1; ++x)
                            if (const auto p = image.getPixelAt (x, y); p.getRed() > 0x90 && p.getRed() > p.getBlue() + 0x50)
                                ++n;
                    return n;
                };

                // Amber left of the part shows that the widened box was really painted and not
                // just computed.
                if (grows)
                    EXPECT_GT (amberIn (box.getX(), part.getX()), 0) << where;
                else
                    EXPECT_EQ (box, part) << where << ": a line that reads whole in its part stays there";

                EXPECT_EQ (amberIn (transportRight, box.getX()), 0) << where;

                // Each of its lines fits the box's width and the lines fit its height.
                const auto layout = dawui::statusLineLayout (text, font, (float) box.getWidth());
                // The layout wraps at the box's width, so a longer text shows as more lines; the
                // band has room for two.
                EXPECT_LE (layout.getNumLines(), 2) << where;

                // The half pixel allows for fractions in the measured line widths.
                for (int i = 0; i < layout.getNumLines(); ++i)
                    EXPECT_LE (layout.getLine (i).getLineBoundsX().getLength(), (float) box.getWidth() + 0.5f) << where;
            }

            EXPECT_GT (grown, 0) << "the longer lines need more than the display's part at " << width << " px";
        }
    }

    textscale::set (1.0f);
}
