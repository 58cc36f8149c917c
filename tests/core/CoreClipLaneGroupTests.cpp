// The bare clip commands on the lanes of two or more selected tracks on a headless session:
// copy, cut and paste keep the clips' distances and their tracks, a paste of clips from two
// lanes refuses one target track, a cut takes every clip of the lanes in one step, and split
// and delete act on the lanes together. A group duplicated and its pattern are the window's
// tests (tests/app/AppClipDuplicateTests.cpp).
#include "tests/support/CoreClipFixture.h"

class CoreClipLaneGroup : public qtest::ClipboardSessionTest
{
protected:
    dawcore::SessionHost& hostForSession() override { return shown; }

    /** The tracks selected, the first clip of the first track clicked. */
    void selectLanes (const juce::StringArray& names)
    {
        session->selection().selected = names;
        session->arrangeSelection().clips.select (track (0).getClips()[0]);
    }

    juce::String status() const
    {
        const juce::ScopedLock sl (shown.lock);
        return shown.lines.isEmpty() ? juce::String() : shown.lines[shown.lines.size() - 1];
    }

    qtest::PlayheadHost shown;
};

TEST_F (CoreClipLaneGroup, ClipsKeepTheirDistanceAndReturnToTheirTracks)
{
    addWave (0, 10.0, 11.0);
    addWave (0, 12.0, 13.0);
    selectLanes ({ "Audio 1", "Audio 2" });
    expectOk (run ("clip.copy"));
    EXPECT_EQ (dawcore::ClipClipboard::shared().size(), 2u);
    expectOk (run ("clip.paste", R"({"at_s": 30})"));
    EXPECT_EQ (spans (0), "10.000-11.000 12.000-13.000 30.000-31.000 32.000-33.000");
}

TEST_F (CoreClipLaneGroup, ClipsCopiedFromTwoLanesRefuseAPasteOntoOneTrack)
{
    addWave (0, 1.0, 2.0);
    addWave (1, 1.0, 2.0);
    selectLanes ({ "Audio 1", "Audio 2" });
    expectOk (run ("clip.copy"));
    EXPECT_EQ (errorOf (run ("clip.paste", R"({"track": "Audio 1"})")),
               "clip.paste: paste it without `track` - what was copied comes from 2 tracks, and each clip goes back to the "
               "track it was copied from (clip.copy {track, clip} copies one clip to paste anywhere)");
}

TEST_F (CoreClipLaneGroup, CutWithTwoLanesTakesEveryClipOfBothInOneStep)
{
    addWave (0, 1.0, 2.0);
    addWave (0, 3.0, 4.0);
    addWave (1, 1.0, 2.0);

    // No clip clicked: the cut says what it needs and takes nothing.
    session->selection().selected = { "Audio 1", "Audio 2" };
    expectOk (run ("clip.cut"));
    EXPECT_TRUE (shown.saw ("click a clip to cut the selected tracks' clips")) << shown.statusText();
    EXPECT_EQ (spans (0), "1.000-2.000 3.000-4.000");

    selectLanes ({ "Audio 1", "Audio 2" });
    const auto reply = run ("clip.cut");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "cut": "clip", "count": 3})");
    EXPECT_EQ (spans (0), "");
    EXPECT_EQ (spans (1), "");
    EXPECT_EQ (undoName(), "cut clips");
    EXPECT_TRUE (session->arrangeSelection().clips.isEmpty());
}

TEST_F (CoreClipLaneGroup, SelectedLanesSplitAndDeleteTogether)
{
    setBpm (120.0);
    setTrackCount (3);
    addWave (0, 0.0, 4.0);
    addWave (1, 1.0, 3.0);
    addWave (2, 3.0, 4.0);                      // not under the playhead
    shown.playhead = 2.0;
    session->selection().selected = { "Audio 1", "Audio 2", "Audio 3" };
    session->selection().focused = "Audio 2";

    expectOk (run ("clip.split"));
    EXPECT_EQ (undoName(), "split clips");
    EXPECT_EQ (status(), "split 2 clips at 2.00s");
    EXPECT_EQ (sortedSpans (0), "0.000-2.000 2.000-4.000");
    EXPECT_EQ (sortedSpans (1), "1.000-2.000 2.000-3.000");
    auto* picked = session->arrangeSelection().clips.first (edit());
    ASSERT_NE (picked, nullptr);
    EXPECT_EQ (picked->getTrack(), &track (1)) << "the piece on the focused lane is selected";
    edit().getUndoManager().undo();
    EXPECT_EQ (sortedSpans (0), "0.000-4.000") << "one step for all lanes";
    EXPECT_EQ (sortedSpans (1), "1.000-3.000");

    // Two lanes with clips: the delete takes every clip of them.
    selectLanes ({ "Audio 1", "Audio 2" });
    expectOk (run ("clip.delete"));
    EXPECT_EQ (status(), juce::String::fromUTF8 ("deleted 2 clips \xc2\xb7 Ctrl+Z to undo"));
    EXPECT_EQ (spans (0) + "|" + spans (1) + "|" + spans (2), "||3.000-4.000");

    // Two empty lanes selected with a clip elsewhere selected: that clip alone goes.
    session->arrangeSelection().clips.select (track (2).getClips()[0]);
    expectOk (run ("clip.delete"));
    EXPECT_EQ (spans (2), "");
    EXPECT_EQ (undoName(), "delete clip");
}
