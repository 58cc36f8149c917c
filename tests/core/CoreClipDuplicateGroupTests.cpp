// Duplicating the clips of two or more selected tracks' lanes right after themselves on a
// headless session, through the bare clip.duplicate: the group shifts by its span, at least
// 50 ms, and repeated presses step the pattern on until one of the copies goes or the lanes
// selected change.
#include "tests/support/CoreClipFixture.h"

class CoreClipDuplicateGroup : public qtest::ClipSessionTest
{
protected:
    void selectLanesAndFirstClip (const juce::StringArray& names = { "Audio 1", "Audio 2" })
    {
        session->selection().selected = names;
        session->arrangeSelection().clips.select (track (0).getClips()[0]);
    }
};

TEST_F (CoreClipDuplicateGroup, AGroupShiftsByItsSpanAtLeastFiftyMilliseconds)
{
    addWave (0, 0.0, 0.02);
    addWave (1, 0.0, 0.01);
    selectLanesAndFirstClip();
    expectOk (run ("clip.duplicate"));
    EXPECT_EQ (sortedSpans (0), "0.000-0.020 0.050-0.070");
    EXPECT_EQ (sortedSpans (1), "0.000-0.010 0.050-0.060");
    EXPECT_EQ (undoName(), "duplicate clips");
    EXPECT_TRUE (host.saw ("duplicated 2 clips")) << host.statusText();

    auto* picked = session->arrangeSelection().clips.first (edit());
    ASSERT_NE (picked, nullptr);
    EXPECT_EQ (picked->getTrack(), &track (0));
    EXPECT_NEAR (picked->getPosition().getStart().inSeconds(), 0.05, 1e-9) << "the clicked clip's copy is selected";
}

TEST_F (CoreClipDuplicateGroup, RepeatedPressesStepThePatternUntilACopyGoes)
{
    addWave (0, 0.0, 4.0);
    addWave (1, 0.0, 4.0);
    selectLanesAndFirstClip();

    for (int press = 0; press < 3; ++press)
        expectOk (run ("clip.duplicate"));

    EXPECT_EQ (sortedSpans (0), "0.000-4.000 4.000-8.000 8.000-12.000 12.000-16.000");
    EXPECT_EQ (sortedSpans (1), "0.000-4.000 4.000-8.000 8.000-12.000 12.000-16.000");

    // Deleting one of the last copies: the next press copies the lanes' clips again.
    track (1).getClips().getLast()->removeFromParent();
    selectLanesAndFirstClip();
    expectOk (run ("clip.duplicate"));
    EXPECT_TRUE (spans (0).contains ("16.000-20.000")) << spans (0);
    EXPECT_EQ (track (0).getClips().size(), 8) << "every clip of the lane was copied";
}

TEST_F (CoreClipDuplicateGroup, OtherLanesSelectedCopyTheirOwnClips)
{
    setTrackCount (3);
    addWave (0, 0.0, 1.0);
    addWave (1, 0.0, 1.0);
    addWave (2, 0.0, 2.0);
    selectLanesAndFirstClip();
    expectOk (run ("clip.duplicate"));
    EXPECT_EQ (sortedSpans (0), "0.000-1.000 1.000-2.000");

    // The last copies are not of the lanes now selected: the new lanes' clips repeat.
    selectLanesAndFirstClip ({ "Audio 1", "Audio 3" });
    expectOk (run ("clip.duplicate"));
    EXPECT_EQ (sortedSpans (0), "0.000-1.000 1.000-2.000 2.000-3.000 3.000-4.000");
    EXPECT_EQ (sortedSpans (1), "0.000-1.000 1.000-2.000") << "a lane no longer selected is left";
    EXPECT_EQ (sortedSpans (2), "0.000-2.000 2.000-4.000");
}

TEST_F (CoreClipDuplicateGroup, SelectAllThenDuplicateRepeatsEveryClipAfterTheWholeOfThem)
{
    addWave (0, 0.0, 1.0);
    addWave (0, 2.0, 3.0);
    addWave (1, 1.0, 4.0);

    expectOk (run ("track.select_all"));
    EXPECT_TRUE (session->arrangeSelection().clips.all);
    EXPECT_TRUE (host.saw ("selected 2 tracks and 3 clips")) << host.statusText();

    expectOk (run ("clip.duplicate"));
    EXPECT_EQ (sortedSpans (0), "0.000-1.000 2.000-3.000 4.000-5.000 6.000-7.000") << "shifted by the whole span, 4 s";
    EXPECT_EQ (sortedSpans (1), "1.000-4.000 5.000-8.000");
    EXPECT_EQ (undoName(), "duplicate clips");
    EXPECT_TRUE (host.saw ("duplicated 3 clips")) << host.statusText();
    EXPECT_FALSE (session->arrangeSelection().clips.all) << "the duplicate ends Select All, as the view's does";

    // With no clip in the edit Select All selects nothing, and a duplicate has nothing to repeat.
    for (int t = 0; t < 2; ++t)
        while (track (t).getClips().size() > 0)
            track (t).getClips().getFirst()->removeFromParent();

    expectOk (run ("track.select_all"));
    EXPECT_FALSE (session->arrangeSelection().clips.all);
    run ("clip.duplicate");
    EXPECT_EQ (track (0).getClips().size() + track (1).getClips().size(), 0);
}
