// The arrangement's clip cache in the session window: the lanes and boxes of the cache with
// its resync and its key, a drag that survives an undo underneath, the lane area left for the
// bands, and the clip commands enabled with the view. (The state-tree order sortClipsNow
// keeps, the edge cases of placing clips, drops into new tracks and the key and take-guard
// helpers are tested headless: tests/core/CoreClipOrderTests.cpp.)
#include "tests/app/AppClipFixture.h"

#include "daw/session/DawFreezeRefusal.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/clips/ChordClip.h"
#include "engine/model/clips/PatternGenerator.h"

class AppClipOrder : public AppClipFixture
{
protected:
    /** A wave clip added without rebuilding the view (as another part of the program would). */
    te::Clip* addRaw (int trackIndex, double start, double end, const juce::String& name)
    {
        const te::ClipPosition where { { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) }, {} };
        return track (trackIndex).insertWaveClip (name, wav, where, te::DeleteExistingClips::no).get();
    }

    ArrangeView::ClipBox* boxOf (const te::Clip* clip)
    {
        for (auto* box : view().clipBoxes)
            if (box->clip == clip)
                return box;

        return nullptr;
    }
};

TEST_F (AppClipOrder, TheCacheFollowsTracksLanesAndClips)
{
    setTrackCount (0);
    EXPECT_EQ (view().laneTracks.size(), 0);
    EXPECT_EQ (view().clipBoxes.size(), 0);
    EXPECT_EQ (view().returnLaneCount, 0);
    EXPECT_EQ (ArrangeView::quickFingerprint (edit()), 0u);

    // New lanes: 120 px for a track, 44 for a return; older lanes keep the user's heights.
    setTrackCount (2);
    w->laneLayout.setHeight (0, 200);
    edit().ensureNumberOfAudioTracks (3);
    track (2).setName ("Audio 3");
    view().rebuildClips();
    ASSERT_EQ (view().laneTracks.size(), 3);
    EXPECT_EQ (w->laneLayout.heights, (std::vector<int> { 200, 120, 120 }));

    edit().ensureNumberOfAudioTracks (4);
    track (3).setName ("return:A");
    view().rebuildClips();
    EXPECT_EQ (view().returnLaneCount, 1);
    EXPECT_EQ (view().laneNames.joinIntoString (","), "Audio 1,Audio 2,Audio 3,return:A");
    EXPECT_EQ (w->laneLayout.heights, (std::vector<int> { 200, 120, 120, 44 }));
    EXPECT_EQ (w->laneLayout.pinnedCount, 1);

    // A clip moved to another track, the count unchanged: the signature sees it.
    auto* clip = addRaw (0, 0.0, 1.0, "x");
    view().resyncIfEditChanged();
    ASSERT_EQ (view().clipBoxes.size(), 1);
    EXPECT_EQ (view().clipBoxes[0]->lane, 0);
    ASSERT_TRUE (clip->moveTo (track (1)));
    view().resyncIfEditChanged();
    ASSERT_EQ (view().clipBoxes.size(), 1);
    EXPECT_EQ (view().clipBoxes[0]->lane, 1);
    EXPECT_EQ (view().clipBoxes[0]->file, wav);
    EXPECT_NE (view().clipBoxes[0]->thumbnail, nullptr);

    // Nothing changed: the resync keeps the boxes it has; what it keeps of each track
    // gives the same marks as reading every clip afresh.
    auto* before = view().clipBoxes[0];
    view().resyncIfEditChanged();
    EXPECT_EQ (view().clipBoxes[0], before);
    EXPECT_EQ (view().trackClipHash, ArrangeView::quickFingerprint (edit()));
    EXPECT_EQ (view().clipIdSignatureAtRebuild, view().clipIdSignature());
    addRaw (2, 3.0, 4.0, "y");
    view().resyncIfEditChanged();
    EXPECT_EQ (view().trackClipHash, ArrangeView::quickFingerprint (edit()));
    EXPECT_EQ (view().clipIdSignatureAtRebuild, view().clipIdSignature());
    EXPECT_EQ (view().clipBoxes.size(), 2);

    // The cache's key names the edit.
    const auto key = view().editKey();
    EXPECT_TRUE (key.startsWith (edit().getProjectItemID().toString() + "@")) << key;
}

TEST_F (AppClipOrder, ADragSurvivesAnUndoUnderneathAndPutsOffWhatItDoesNotNeed)
{
    auto& undo = edit().getUndoManager();
    undo.beginNewTransaction ("two clips");
    auto* a = addRaw (0, 0.0, 1.0, "a");
    addRaw (0, 4.0, 5.0, "c");
    undo.beginNewTransaction ("one more");
    auto* b = addRaw (0, 2.0, 3.0, "b");
    view().rebuildClips();

    view().pressedBox = boxOf (a);
    view().pressMode = ArrangeView::Mode::move;
    view().groupSibs = { { a, 0.0, 0, 1.0 }, { b, 2.0, 0, 3.0 } };

    // Undo takes b away while a is dragged: rebuilt at once, the drag goes on without b.
    undo.undo();
    view().resyncIfEditChanged();
    EXPECT_EQ (view().clipBoxes.size(), 2);
    ASSERT_NE (view().pressedBox, nullptr);
    EXPECT_EQ (view().pressedBox->clip, a);
    EXPECT_EQ (view().pressMode, ArrangeView::Mode::move);
    ASSERT_EQ (view().groupSibs.size(), 1u);
    EXPECT_EQ (view().groupSibs[0].clip, a);

    // A clip added during the drag waits for the gesture's end.
    addRaw (1, 0.0, 1.0, "new");
    view().resyncIfEditChanged();
    EXPECT_EQ (view().clipBoxes.size(), 2);
    EXPECT_TRUE (view().resyncPending);

    view().mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                      &view(), &view(), juce::Time(), {}, juce::Time(), 1, false));
    EXPECT_FALSE (view().gestureUnderway());
    view().resyncIfEditChanged();
    EXPECT_EQ (view().clipBoxes.size(), 3);
    EXPECT_FALSE (view().resyncPending);
}

TEST_F (AppClipOrder, TheLaneAreaLeavesRoomForTheBands)
{
    view().setSize (1000, 900);
    view().bottomRulerShown = false;   // the window shows it by default (the time-ruler preference)
    auto r = view().laneArea();
    EXPECT_EQ (r.getY(), 4 + 62);
    EXPECT_EQ (r.getHeight(), 892 - 62);
    EXPECT_EQ (view().sectionH(), 0);

    auto* section = edit().ensureArrangerTrack()->insertNewClip (te::TrackItem::Type::arranger, "Verse",
                                                                 { te::TimePosition(), te::TimePosition::fromSeconds (4.0) });
    ASSERT_NE (section, nullptr);
    auto* chord = dynamic_cast<te::ChordClip*> (edit().ensureChordTrack()->insertNewClip (
        te::TrackItem::Type::chord, "Chords", { te::TimePosition(), te::TimePosition::fromSeconds (4.0) }));
    ASSERT_NE (chord, nullptr);
    EXPECT_EQ (view().sectionH(), 18) << "a chord clip without chords draws no band";
    chord->getPatternGenerator()->setChordProgressionFromChordNames ({ "C", "Am" });
    view().tempoLaneShown = true;
    view().bottomRulerShown = true;

    r = view().laneArea();
    EXPECT_EQ (r.getY(), 138);
    EXPECT_EQ (r.getHeight(), 736);
    EXPECT_EQ (r.getX(), 4);
    EXPECT_EQ (r.getWidth(), 992);

    view().resized();
    EXPECT_EQ (w->laneLayout.lanesTop, 138);
    EXPECT_EQ (w->laneLayout.lanesBottom, 138 + 736 - w->laneLayout.masterHeight) << "the master strip closes the lane area";
}

TEST_F (AppClipOrder, CommandsAreEnabledWithTheViewAndFrozenSelectionsAreRefused)
{
    const int split = dawcmd::idForKey ("clip.split"), takeSelect = dawcmd::idForKey ("take.select");
    EXPECT_TRUE (w->commandEnabled (split));
    EXPECT_TRUE (w->commandEnabled (takeSelect));

    addWave (0, 0.0, 4.0);
    view().reselect (track (0).getClips()[0]);
    view().setFrozenPlayhead (2.0);
    track (0).setFrozen (true, te::FreezeType::individualFreeze);
    w->statusText = "before";

    const auto expected = dawsession::frozenRefusal (track (0), "an edit of its clips");
    ASSERT_TRUE (expected.isNotEmpty());
    EXPECT_EQ (errorOf (run ("clip.split")), expected);
    EXPECT_EQ (w->statusText, expected);
    EXPECT_EQ (spans (0), "0.000-4.000");

    // Nothing selected: the focused track answers.
    view().clearClipSelection();
    w->focusedNode = "Audio 1";
    EXPECT_EQ (errorOf (run ("clip.delete")), dawsession::frozenRefusal (track (0), "an edit of its clips or devices"));
    track (0).setFrozen (false, te::FreezeType::individualFreeze);

    w->arrangeView.reset();
    EXPECT_FALSE (w->commandEnabled (split));
    // A named clip is found from the edit, view or none; the bare form needs the view's selection.
    expectOk (run ("clip.move", R"({"track":"Audio 1","clip":0,"start_s":1})"));
    EXPECT_EQ (spans (0), "1.000-5.000");
    EXPECT_EQ (errorOf (run ("clip.split")), "no arrange view");
}
