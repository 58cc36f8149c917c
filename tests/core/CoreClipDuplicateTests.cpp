// Duplicating the session's time selection right after itself on a headless session, through
// the bare clip.duplicate: later clips move on, a clip across the span's end is cut there
// unless a piece would be too short, the selection moves onto the copy, and an empty span or
// nothing selected is said. A group on the lanes the view has selected is the window's test
// (tests/app/AppClipDuplicateTests.cpp).
#include "tests/support/CoreClipFixture.h"

class CoreClipDuplicate : public qtest::ClipSessionTest
{
protected:
    dawcore::TimeSelection& timeSelection()  { return session->arrangeSelection().time; }

    juce::String shownStatus() const
    {
        const juce::ScopedLock sl (host.lock);
        return host.lines.isEmpty() ? juce::String() : host.lines[host.lines.size() - 1];
    }
};

TEST_F (CoreClipDuplicate, ASpanDuplicateMovesLaterClipsAndCutsOnesAcrossItsEnd)
{
    setBpm (120.0);
    addWave (0, 5.0, 6.0);
    addWave (1, 3.0, 6.0);
    timeSelection() = { true, 2.0, 4.0, 0, 1 };
    expectOk (run ("clip.duplicate"));
    EXPECT_EQ (undoName(), "duplicate selection");
    EXPECT_EQ (spans (0), "7.000-8.000");
    EXPECT_EQ (sortedSpans (1), "3.000-4.000 5.000-6.000 6.000-8.000")
        << "the left piece stays, the copy of 3..4 fills 5..6 and the right piece moves on";
    EXPECT_NEAR (timeSelection().start, 4.0, 1e-9);
    EXPECT_NEAR (timeSelection().end, 6.0, 1e-9);
    EXPECT_EQ (shownStatus(), "duplicated 1 clip after the selection");

    // One step takes it back.
    edit().getUndoManager().undo();
    EXPECT_EQ (spans (0), "5.000-6.000");
    EXPECT_EQ (sortedSpans (1), "3.000-6.000");
}

TEST_F (CoreClipDuplicate, AClipEndingJustAfterTheSpanIsNeitherCutNorMoved)
{
    setBpm (120.0);
    addWave (0, 3.0, 4.04);
    timeSelection() = { true, 2.0, 4.0, 0, 0 };
    expectOk (run ("clip.duplicate"));
    EXPECT_TRUE (spans (0).startsWith ("3.000-4.040")) << spans (0);
}

TEST_F (CoreClipDuplicate, EmptySpanAndNothingToDuplicate)
{
    timeSelection() = { true, 2.0, 4.0, 0, 1 };
    expectOk (run ("clip.duplicate"));
    EXPECT_EQ (shownStatus(), "duplicated the selection (empty span)");

    timeSelection() = {};
    EXPECT_EQ (juce::JSON::toString (run ("clip.duplicate"), true), R"({"ok": true})");
    EXPECT_EQ (shownStatus(), "nothing to duplicate: select a clip or a track header");
}
