// An export started while the song plays says that it stopped playback, on the status line
// and in the feed, and an export while stopped says nothing of it.

#include "tests/app/AppLivePlaybackFixture.h"
#include "tests/support/FeedListing.h"

class AppExportWhilePlaying : public AppLivePlayback
{
};

TEST_F (AppExportWhilePlaying, AnExportWhilePlayingSaysItStoppedPlayback)
{
    addTwoPlayingTracks();
    ASSERT_NE (w->engineerPanel, nullptr);
    const auto said = [this]
    {
        for (const auto& line : qtest::feedTexts (*w->engineerPanel))
            if (line.contains ("playback stopped for the export"))
                return true;
        return false;
    };

    struct Case { bool playing; const char* file; };
    for (const auto& c : { Case { false, "stopped.wav" }, Case { true, "playing.wav" } })
    {
        SCOPED_TRACE (c.file);
        if (c.playing)
        {
            playFrom (0.0);
            ASSERT_TRUE (transport().isPlaying());
        }

        const auto target = home().getChildFile (c.file);
        runOk ("session.export", R"({"format": "wav", "file": ")" + path (target) + R"("})");
        EXPECT_EQ (w->statusText.contains ("playback stopped for the export"), c.playing) << w->statusText;
        ASSERT_TRUE (qtest::pumpUntil ([&] { return ! w->exportThread.isThreadRunning() && target.existsAsFile(); }, 60000));
        EXPECT_EQ (said(), c.playing) << "the feed keeps it";
    }
}
