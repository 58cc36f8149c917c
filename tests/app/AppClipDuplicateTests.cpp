// Duplicating the window's selection right after itself: a group on several lanes and a
// selected span, through the bare clip.duplicate and the view's operations.
#include "tests/app/AppClipFixture.h"

class AppClipDuplicate : public AppClipFixture
{
protected:
    void selectLanesAndFirstClip()
    {
        view().selectedTracks = { "Audio 1", "Audio 2" };
        view().selectClipBox (view().clipBoxes[0]);
    }

    /** The track's clips as spans, in time order. */
    juce::String sortedSpans (int trackIndex)
    {
        auto pieces = juce::StringArray::fromTokens (spans (trackIndex), " ", "");
        pieces.sortNatural();
        return pieces.joinIntoString (" ");
    }
};

TEST_F (AppClipDuplicate, AGroupShiftsByItsSpanAtLeastFiftyMilliseconds)
{
    addWave (0, 0.0, 0.02);
    addWave (1, 0.0, 0.01);
    selectLanesAndFirstClip();
    expectOk (run ("clip.duplicate"));
    EXPECT_EQ (sortedSpans (0), "0.000-0.020 0.050-0.070");
    EXPECT_EQ (sortedSpans (1), "0.000-0.010 0.050-0.060");
    EXPECT_EQ (undoName(), "duplicate clips");
}

TEST_F (AppClipDuplicate, RepeatedPressesStepThePatternUntilACopyGoes)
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
    view().rebuildClips();
    selectLanesAndFirstClip();
    EXPECT_TRUE (view().liveLastDuplicated().empty());
    expectOk (run ("clip.duplicate"));
    EXPECT_TRUE (spans (0).contains ("16.000-20.000")) << spans (0);
}

TEST_F (AppClipDuplicate, ASpanDuplicateMovesLaterClipsAndCutsOnesAcrossItsEnd)
{
    setBpm (120.0);
    addWave (0, 5.0, 6.0);
    addWave (1, 3.0, 6.0);
    view().timeSelection = { true, 2.0, 4.0, 0, 1 };
    expectOk (run ("clip.duplicate"));
    EXPECT_EQ (undoName(), "duplicate selection");
    EXPECT_EQ (spans (0), "7.000-8.000");
    EXPECT_EQ (sortedSpans (1), "3.000-4.000 5.000-6.000 6.000-8.000")
        << "the left piece stays, the copy of 3..4 fills 5..6 and the right piece moves on";
    EXPECT_NEAR (view().timeSelection.start, 4.0, 1e-9);
    EXPECT_NEAR (view().timeSelection.end, 6.0, 1e-9);
}

TEST_F (AppClipDuplicate, AClipEndingJustAfterTheSpanIsNeitherCutNorMoved)
{
    setBpm (120.0);
    addWave (0, 3.0, 4.04);
    view().timeSelection = { true, 2.0, 4.0, 0, 0 };
    EXPECT_TRUE (view().duplicateSelectionSpan());
    EXPECT_TRUE (spans (0).startsWith ("3.000-4.040")) << spans (0);
}

TEST_F (AppClipDuplicate, EmptySpanAndNothingToDuplicate)
{
    view().timeSelection = { true, 2.0, 4.0, 0, 1 };
    expectOk (run ("clip.duplicate"));
    EXPECT_EQ (w->statusText, "duplicated the selection (empty span)");

    view().timeSelection = {};
    EXPECT_EQ (juce::JSON::toString (run ("clip.duplicate"), true), R"({"ok": true})");
    EXPECT_EQ (w->statusText, "nothing to duplicate: select a clip or a track header");
}
