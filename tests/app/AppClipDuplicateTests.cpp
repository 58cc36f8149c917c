// Duplicating a group of clips on the lanes the window's view has selected right after
// itself, through the bare clip.duplicate: the shift and the pattern repeated presses step.
// A selected span duplicated is tested headless (tests/core/CoreClipDuplicateTests.cpp).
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
