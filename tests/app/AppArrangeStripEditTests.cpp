// The strips above the lanes as things to edit: the overview's navigation, section and
// marker drags, section resizing, the fit-width state, the chord, section, marker and
// ruler menus with their renames, and the tempo lane's points.
#include "tests/app/AppArrangeGestureFixture.h"
#include "tests/support/X11.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawHarmony.h"

#include "engine/model/Edit.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/clips/MarkerClip.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"

namespace app_arrange_strip_edit_tests
{
    using arrange_gesture_support::Pointer;

    // Tests here work in two ways: they send pointer gestures to the view, or they call its menu
    // handlers directly with the number of the chosen item. Both then read the result back from
    // the edit and from the undo names, whose entry 0 is the newest step.
    class AppArrangeStripEdit : public AppArrangeGestureFixture
    {
    protected:
        // The tempo is set because the expected numbers rest on it: at 120 BPM a beat lasts 0.5 s,
        // a chord of four beats 2 s, and the quarter bar that limits a section's length 0.5 s.
        void SetUp() override
        {
            AppArrangeGestureFixture::SetUp();
            setTrackCount (2);
            setBpm (120.0);
        }

        // ensureArrangerTrack makes the arranger track if the edit has none, so the first call
        // also brings the section row into the view. The returned pointer is not owned by the
        // caller: it is good while the clip stays in the edit, and an undo and redo of the
        // insertion leaves a different object in its place.
        te::Clip* addSection (double start, double end, const juce::String& name = "A")
        {
            auto* arranger = edit().ensureArrangerTrack();
            return arranger->insertNewClip (te::TrackItem::Type::arranger, name,
                                            te::TimeRange (te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end)));
        }

        // The smart pointer from createMarker goes away on return, so the raw pointer handed back
        // relies on the edit still holding the marker. Tests that delete a marker keep its itemID
        // and look it up again.
        te::Clip* addMarker (double t, const juce::String& name)
        {
            auto m = edit().getMarkerManager().createMarker (-1, te::TimePosition::fromSeconds (t), te::TimeDuration::fromSeconds (1.0), nullptr);
            m->setName (name);
            return m.get();
        }

        double playhead()   { return edit().getTransport().getPosition().inSeconds(); }

        // Flattens a menu to strings so that one comparison checks wording, order and enabled
        // state together: a disabled item reads "Add marker here (off)". Separators are left out,
        // and the entries inside a submenu are not walked.
        static juce::StringArray itemsOf (const juce::PopupMenu& menu)
        {
            juce::StringArray names;
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                if (! it.getItem().isSeparator)
                    names.add (it.getItem().text + (it.getItem().isEnabled ? "" : " (off)"));
            return names;
        }

        double timeOf (te::Clip* c) const    { return c->getPosition().getStart().inSeconds(); }
    };

    //==============================================================================
    TEST_F (AppArrangeStripEdit, TheFirstSectionMovesTheRulerAndLoopStripDown)
    {
        auto& v = gestureView();
        using R = ArrangeView::Region;
        // The section row is 18 px high, so with a section each lower strip answers 18 px further
        // down: y 69 then gives what y 51 gave before (markers), and y 83 what y 65 gave (loop).
        // The overview at y 20 lies above the row and does not move.
        const struct { int y; R without, with; } rows[] = {
            { 20, R::overview, R::overview }, { 40, R::markers, R::sections }, { 51, R::markers, R::markers },
            { 55, R::loop, R::markers }, { 65, R::loop, R::markers }, { 69, R::none, R::markers }, { 71, R::none, R::loop }, { 83, R::none, R::loop },
        };
        // Below the strips a point may already lie in the lanes. The table is about the strips
        // alone, so lanes and none are folded into one value before comparing.
        for (auto& r : rows)
            EXPECT_EQ (v.regionAt ({ 300, r.y }) == R::lanes ? R::none : v.regionAt ({ 300, r.y }), r.without) << r.y;
        // No rebuild or layout call follows, so regionAt has to take account of the new section by
        // itself.
        addSection (0.0, 4.0);
        for (auto& r : rows)
            EXPECT_EQ (v.regionAt ({ 300, r.y }) == R::lanes ? R::none : v.regionAt ({ 300, r.y }), r.with) << r.y;
    }

    TEST_F (AppArrangeStripEdit, TheOverviewBoxResizesFromItsEdgesAndCentresAndZoomsInTheMiddle)
    {
        auto& v = gestureView();
        v.zoom = 4.0;
        v.viewStart = 2.0;
        auto p = pointer();
        auto box = v.overviewBox();
        // Three pixels inside the left edge still counts as that edge, so the press starts an edge
        // drag (mode 2) instead of centring the view.
        p.press ({ box.getX() + 3, 18 });
        EXPECT_EQ (v.overviewDragMode, 2);
        // Past the right edge: the shortest span, never a negative one.
        p.drag ({ box.getRight() + 200, 18 });
        // The lower limit on the span is what the highest zoom for a 20 s timeline shows, or 0.05
        // s if that is longer. Dragging the start 200 px past the end has to stop there.
        EXPECT_NEAR (v.visibleSeconds(), std::max (20.0 / ArrangeView::zMax (20.0), 0.05), 1e-9);
        p.release ({ box.getRight() + 200, 18 });

        // The edge drag changed both zoom and start, so they are set again, and the box is fetched
        // anew because the earlier rectangle belongs to the old view.
        v.zoom = 4.0;
        v.viewStart = 2.0;
        box = v.overviewBox();
        const int cx = box.getCentreX() + 10;
        // The time the whole overview stands for: one and a half timelines plus 8 s, unless the
        // visible span is longer. Here that is max (38, 20 / 4 = 5, 1) = 38 s.
        const double span = std::max ({ 1.5 * 20.0 + 8.0, v.visibleSeconds(), 1.0 });
        p.press ({ cx, 18 });
        EXPECT_EQ (v.overviewDragMode, 4);
        // The press alone centres the view on the time under the pointer, counted from 4 px in. A
        // press at x 154 would give 150 / 1200 * 38 = 4.75 s, and with 5 s visible the view would
        // start at 2.25 s.
        EXPECT_NEAR (v.viewStart + v.visibleSeconds() / 2.0, (cx - 4) / 1200.0 * span, 1e-6);
        p.drag ({ cx, 28 });
        // Moving down zooms in by a factor of 1.025 a pixel, so the steps multiply: 10 px turn a
        // zoom of 4 into about 5.12.
        EXPECT_NEAR (v.zoom, 4.0 * std::pow (1.025, 10.0), 1e-9);
        p.release ({ cx, 28 });
    }

    TEST_F (AppArrangeStripEdit, MarkersMoveThePlayheadAndDragFreelyWithAltStoppingAtZero)
    {
        auto* m = addMarker (4.0, "Verse");
        auto& v = gestureView();
        // Snap has to be on, or the alt drag below would prove nothing about leaving the grid.
        v.snapOn = true;
        const auto undoBefore = undoNames();
        auto p = pointer();
        const juce::Point<int> onMarker { x (4.0) + 2, 40 };
        p.press (onMarker);
        p.release (onMarker);
        // The press was 2 px to the right of the marker, about 0.03 s later, yet the playhead
        // takes the marker's own time and not the time under the pointer.
        EXPECT_DOUBLE_EQ (playhead(), 4.0);
        EXPECT_EQ (undoNames(), undoBefore) << "a click leaves no step";

        // At 60 px a second, 7 px are about 0.117 s, so the marker ends at about 4.117 s, a place
        // that the half-second beats would not give.
        p.gesture (onMarker, { onMarker + juce::Point<int> (7, 0) }, juce::ModifierKeys::altModifier);
        EXPECT_NEAR (timeOf (m), 4.0 + 7.0 / 60.0, 1e-9) << "alt: free of the grid";
        EXPECT_EQ (undoNames()[0], "move marker");

        // The start point is worked out from the marker's present time, since the alt drag has
        // moved it. The drag then goes 200 px left of the view, where the time under the pointer
        // is negative, and the marker has to stop at 0.
        p.gesture ({ x (timeOf (m)) + 2, 40 }, { { 0, 40 }, { -200, 40 } });
        EXPECT_DOUBLE_EQ (timeOf (m), 0.0);
        EXPECT_EQ (undoNames()[0], "move marker");

        // Of two overlapping label boxes the later marker is hit.
        auto* later = addMarker (0.1, "Chorus");
        // The point lies about 3 px right of the first marker and 3 px left of the second, so a
        // label box also catches presses a little before its marker's time.
        EXPECT_EQ (v.markerAtX (x (0.05)), later);
    }

    TEST_F (AppArrangeStripEdit, SectionsMoveAndResizeWithinAQuarterBarInOneStep)
    {
        auto* s = addSection (2.0, 6.0);
        auto& v = gestureView();
        auto p = pointer();
        // With a section in the edit, y 40 is in the section row, which covers y 32 to 49; without
        // one the same y belongs to the markers.
        const int y = 40;
        // Pulls the end edge from 6 s to 1 s, which is before the section's start at 2 s. The end
        // stops a quarter bar after the start, at 2.5 s, so the section cannot turn over or become
        // empty.
        p.gesture ({ x (6.0), y }, { { x (1.0), y } });
        EXPECT_NEAR (s->getPosition().getEnd().inSeconds(), 2.0 + 0.5, 1e-9) << "a quarter bar at 120 BPM";
        EXPECT_EQ (undoNames()[0], "resize section");

        // The section is now exactly as short as allowed (2 to 2.5 s), so the latest start is 2.5
        // - 0.5 = 2 s and the drag to 9 s leaves both edges where they are.
        p.gesture ({ x (2.0), y }, { { x (9.0), y } });
        EXPECT_NEAR (timeOf (s), 2.0, 1e-9) << "a start edge stops a quarter bar before the end";
        EXPECT_NEAR (s->getPosition().getEnd().inSeconds(), 2.5, 1e-9);

        // The end is put back directly in the model so that the section is 4 s long again and a
        // press at 4 s is far from both edges. That press moves the section: one second right
        // takes the start from 2 to 3 s.
        s->setEnd (te::TimePosition::fromSeconds (6.0), false);
        p.gesture ({ x (4.0), y }, { { x (5.0), y } });
        EXPECT_NEAR (timeOf (s), 3.0, 1e-6);
        EXPECT_EQ (undoNames()[0], "move section");
    }

    TEST_F (AppArrangeStripEdit, WhileRecordingStripPressesKeepThePlayheadButStillDrag)
    {
        addSection (2.0, 6.0);
        addMarker (8.0, "M");
        auto& v = gestureView();
        // takeHold asks this function whether the edit is recording, so the test needs no audio
        // device or real take. The report function below collects the message that a refused
        // playhead move gives.
        v.takeHold.isRecording = [] (te::Edit&) { return true; };
        v.takeHold.report = [this] (const juce::String& s) { statuses.add (s); };
        // Puts the playhead away from both the section and the marker, so a press that moved it
        // would show at the end of the test.
        edit().getTransport().setPosition (te::TimePosition::fromSeconds (1.0));
        auto p = pointer();
        p.press ({ x (4.0), 40 });
        // The refusal concerns the playhead alone: the press still takes hold of the section, as
        // the marker press below takes hold of its marker.
        EXPECT_NE (v.sectionMoveClip, nullptr);
        p.release ({ x (4.0), 40 });
        // The section has pushed the marker row down by 18 px, so markers are pressed at y 60 here
        // and not at y 40.
        p.press ({ x (8.0) + 2, 60 });
        EXPECT_TRUE (v.markerDragId.isValid());
        p.release ({ x (8.0) + 2, 60 });
        EXPECT_DOUBLE_EQ (playhead(), 1.0);
        ASSERT_FALSE (statuses.isEmpty());
        EXPECT_EQ (statuses[0], dawsession::TakeHold::playheadRefusal());
    }

    TEST_F (AppArrangeStripEdit, AnUndoneSectionEndsItsMoveAndScrolledViewsAreNotFitted)
    {
        auto& um = edit().getUndoManager();
        // The insertion gets an undo step of its own, and the empty beginNewTransaction after it
        // closes that step, so the drag cannot join it and the two can be undone one after the
        // other.
        um.beginNewTransaction ("section");
        auto* s = addSection (2.0, 6.0);
        um.beginNewTransaction();
        auto& v = gestureView();
        auto p = pointer();
        p.press ({ x (4.0), 40 });
        p.drag ({ x (5.0), 40 });
        ASSERT_NE (v.sectionMoveClip, nullptr);
        // The section's own step undone and redone: a new clip object stands for it.
        ASSERT_TRUE (um.undo());
        // Undo goes backwards: the first call took back the drag so far, and this one takes back
        // the section itself. The two redos then bring both back in the middle of the gesture,
        // with the mouse button still down.
        ASSERT_TRUE (um.undo());
        ASSERT_TRUE (um.redo());
        ASSERT_TRUE (um.redo());
        ASSERT_EQ (edit().getArrangerTrack()->getClips().size(), 1);
        // The row holds one section again, so counting clips would find nothing wrong. The clip
        // that the drag remembers is not the one now in the edit, and sectionAlive has to tell
        // them apart.
        EXPECT_FALSE (v.sectionAlive (v.sectionMoveClip.get()));
        // The next drag event is where the view finds out and lets go of the clip. The release
        // after it then has nothing left to move.
        p.drag ({ x (6.0), 40 });
        EXPECT_EQ (v.sectionMoveClip, nullptr);
        p.release ({ x (6.0), 40 });
        juce::ignoreUnused (s);

        v.fitWidth();
        EXPECT_TRUE (v.fitWidthActive());
        // Nothing tells the view about this change, so fitWidthActive has to judge by the present
        // scroll position and not by an earlier call of fitWidth.
        v.viewStart = 0.5;
        EXPECT_FALSE (v.fitWidthActive());
    }

    //==============================================================================
    TEST_F (AppArrangeStripEdit, SectionMenusAddRecolourAndRenameSections)
    {
        auto& v = gestureView();
        // Item 1 with an empty id adds a section at the given time. It becomes 4 s long (10 to 14
        // s), and its rename field opens at once, so the user can type over the default name.
        v.sectionMenuChosen (1, {}, 10.0);
        auto* arranger = edit().getArrangerTrack();
        ASSERT_NE (arranger, nullptr);
        ASSERT_EQ (arranger->getClips().size(), 1);
        auto* s = arranger->getClips()[0];
        EXPECT_DOUBLE_EQ (timeOf (s), 10.0);
        EXPECT_NEAR (s->getPosition().getEnd().inSeconds(), 14.0, 1e-9);
        EXPECT_EQ (s->getName(), "Section");
        EXPECT_EQ (undoNames()[0], "add section");
        ASSERT_NE (v.renameField(), nullptr);
        EXPECT_EQ (v.renamingSection, s);

        v.sectionMenuChosen (112, s->itemID, 0.0);
        EXPECT_EQ (s->getColour(), juce::Colour (0xffdae6ed));
        EXPECT_EQ (undoNames()[0], "recolour section");
        v.sectionMenuChosen (99, s->itemID, 0.0);
        // Clearing the colour removes the property instead of writing a default into it. The
        // section then gets its colour from its place in the row again, as sectionColour does for
        // a clip without one.
        EXPECT_FALSE (s->state.hasProperty (te::IDs::colour));
        EXPECT_EQ (undoNames()[0], "recolour section");

        // The playhead, when the selection is too short.
        edit().getTransport().setPosition (te::TimePosition::fromSeconds (20.0));
        // The selection is 5 ms long. That is more than the 1 ms up to which a selection holds no
        // point, so adding a section asks for a longer one before using it and otherwise starts at
        // the playhead.
        v.timeSelection = { true, 3.0, 3.005, 0, 0 };
        v.addSectionFromContext();
        ASSERT_EQ (arranger->getClips().size(), 2);
        auto* second = arranger->getClips()[1];
        EXPECT_DOUBLE_EQ (timeOf (second), 20.0);
        EXPECT_NEAR (second->getPosition().getEnd().inSeconds(), 24.0, 1e-9);

        // A choice whose section went meanwhile does nothing.
        const auto id = second->itemID;
        second->removeFromParent();
        const auto before = undoNames();
        v.sectionMenuChosen (3, id, 0.0);
        v.sectionMenuChosen (105, id, 0.0);
        EXPECT_EQ (undoNames(), before);
    }

    TEST_F (AppArrangeStripEdit, RulerAndMarkerMenusSetTheOriginAddAndRenameMarkers)
    {
        auto& v = gestureView();
        juce::PopupMenu ruler;
        v.buildRulerMenu (ruler);
        EXPECT_EQ (itemsOf (ruler), juce::StringArray ({ "Set 1.1.1 here", "Reset 1.1.1 (origin = start) (off)",
                                                       "Add section (selection / playhead)", "Add marker here (off)" }));
        // The two times differ on purpose. Setting the origin takes the first one, 3.2171 s,
        // unrounded; adding a marker below takes the second, 3.0 s. Swapping them would fail one
        // of the two checks.
        v.rulerMenuChosen (1, 3.2171, 3.0);
        EXPECT_DOUBLE_EQ (v.layout.gridOriginS, 3.2171);
        juce::PopupMenu again;
        v.buildRulerMenu (again);
        EXPECT_EQ (itemsOf (again)[1], "Reset 1.1.1 (origin = start)");

        juce::Array<double> asked;
        // The view does not create the marker itself but asks through this callback. The marker
        // has to exist when the callback returns, because the view then looks for it and opens its
        // rename field.
        v.onAddMarker = [&] (double t) { asked.add (t); addMarker (t, "New"); };
        v.rulerMenuChosen (4, 3.2171, 3.0);
        EXPECT_EQ (asked, juce::Array<double> ({ 3.0 }));
        auto markers = edit().getMarkerManager().getMarkers();
        ASSERT_EQ (markers.size(), 1);
        EXPECT_EQ (v.renamingMarkerId, markers[0]->itemID);
        ASSERT_NE (v.renameField(), nullptr);

        // Its own name or blanks: no step; a new name: one.
        auto* m = markers[0].get();
        const auto before = undoNames();
        // The marker is already called "New", so committing that name changes nothing and must
        // leave no undo step. The field is opened again before the next commit, which tries
        // blanks.
        v.renameField()->commitAction ("New");
        v.startRenameMarker (m);
        v.renameField()->commitAction ("   ");
        EXPECT_EQ (undoNames(), before);
        v.startRenameMarker (m);
        v.renameField()->commitAction ("Bridge");
        EXPECT_EQ (m->getName(), "Bridge");
        EXPECT_EQ (undoNames()[0], "rename marker");

        // Deleting the marker under an open rename closes it at the next tick; no name lands.
        v.startRenameMarker (m);
        ASSERT_NE (v.renameField(), nullptr);
        // Kept by value because the next line deletes the marker, after which m must not be read.
        // The later checks go through the id.
        const auto id = m->itemID;
        v.markerMenuChosen (2, id);
        EXPECT_EQ (v.markerById (id), nullptr);
        // The tick is called by hand so that the test need not wait for the timer. It is the tick
        // that notices the missing marker and closes the field.
        v.timerCallback();
        EXPECT_EQ (v.renameField(), nullptr);
        EXPECT_FALSE (v.renamingMarkerId.isValid());
        const auto after = undoNames();
        v.markerMenuChosen (1, id);
        v.markerMenuChosen (2, id);
        EXPECT_EQ (undoNames(), after) << "a choice whose marker went does nothing";
    }

    TEST_F (AppArrangeStripEdit, ChordMenusClearAndRenameChordsThatAreStillThere)
    {
        auto& v = gestureView();
        int edited = 0;
        v.onChordsEdited = [&] { ++edited; };
        const auto before = undoNames();
        // Clearing when there are no chords must neither call onChordsEdited nor add an undo step.
        // The counter below therefore goes up once for the rename and once for the real clear.
        v.chordMenuChosen (2, 0);
        EXPECT_EQ (edited, 0);
        EXPECT_EQ (undoNames(), before);

        // Four beats a chord at 120 BPM give C from 0 to 2 s and Am from 2 to 4 s. The later
        // probes at 1, 3 and 10 s are thus in C, in Am and in no chord.
        ASSERT_EQ (dawsession::setChordProgression (edit(), { "C", "Am" }, 4.0), 2);
        // The chords were written straight into the edit, so the view is laid out again before its
        // chord strip is asked for a hit.
        v.resized();
        const auto hit = v.chordAtX (x (1.0));
        ASSERT_TRUE (hit.has_value());
        EXPECT_EQ (hit->name, "C");
        juce::PopupMenu over, gap;
        v.buildChordMenu (over, true);
        v.buildChordMenu (gap, v.chordAtX (x (10.0)).has_value());
        EXPECT_EQ (itemsOf (over)[0], juce::String::fromUTF8 ("Rename chord\xe2\x80\xa6"));
        EXPECT_EQ (itemsOf (gap)[0], juce::String::fromUTF8 ("Rename chord\xe2\x80\xa6 (off)"));

        // The rename is given a pixel position and not an id. At 3 s that is Am, so Am must become
        // Dm7 while C keeps its name.
        v.chordMenuChosen (1, x (3.0));
        ASSERT_NE (v.renameField(), nullptr);
        // The tick closes a rename whose marker is gone. A chord rename has no marker behind it
        // and must not be taken for such a case.
        v.timerCallback();
        v.timerCallback();
        ASSERT_NE (v.renameField(), nullptr) << "a chord rename stays open across ticks";
        v.viewLen = 20.0;      // the tick fits the timeline to the edit; the test's pixels are of 20 s
        v.zoom = 1.0;
        v.viewStart = 0.0;
        v.renameField()->commitAction ("Dm7");
        EXPECT_EQ (v.chordAtX (x (3.0))->name, "Dm7");
        EXPECT_EQ (v.chordAtX (x (1.0))->name, "C");
        EXPECT_EQ (undoNames()[0], "rename chord");
        EXPECT_EQ (edited, 1);

        v.chordMenuChosen (2, 0);
        EXPECT_EQ (undoNames()[0], "clear chords");
        EXPECT_EQ (edited, 2);
        EXPECT_FALSE (v.chordAtX (x (1.0)).has_value());
    }

    //==============================================================================
    TEST_F (AppArrangeStripEdit, APressOnTheTempoLineAddsAPointAndItsDragIsOneStep)
    {
        auto& v = gestureView();
        v.setTempoLaneShown (true);
        v.resized();
        auto& seq = edit().tempoSequence;
        auto p = pointer();
        // tempoLineYAt returns an optional that is read here without a check, so the tempo lane
        // has to be shown and laid out before this is called.
        const auto lineY = [&] (double t) { return *v.tempoLineYAt (x (t)); };
        const juce::Point<int> onLine { x (4.0), lineY (4.0) };
        p.press (onLine);
        // The press alone adds the point, on the line and so at the 120 BPM already in force
        // there. The count is asserted because the next lines read tempo 1.
        ASSERT_EQ (seq.getNumTempos(), 2);
        EXPECT_DOUBLE_EQ (seq.getTempo (1)->getBpm(), 120.0);
        // The lane keeps 6 px free at its top and bottom, so its bpm range is spread over its
        // height less 12 px.
        const double inner = v.tempoLane().getHeight() - 12;
        p.drag (onLine + juce::Point<int> (0, -(int) inner));
        // Dragging by the full inner height changes the tempo by the full range. With 120 BPM
        // alone the lane shows 110 to 130, so the point goes to 140, above the lane's top, as the
        // range stays fixed until the drag ends.
        EXPECT_NEAR (seq.getTempo (1)->getBpm(), 120.0 + (v.tempoLaneMaxBpm - v.tempoLaneMinBpm), 1e-9);
        p.release (onLine + juce::Point<int> (0, -(int) inner));
        EXPECT_EQ (undoNames()[0], "add tempo change");
        // A single undo removes the point together with its dragged tempo, so the press and the
        // drag share one step.
        ASSERT_TRUE (edit().getUndoManager().undo());
        EXPECT_EQ (seq.getNumTempos(), 1);
        EXPECT_DOUBLE_EQ (seq.getTempo (0)->getBpm(), 120.0);
    }

    TEST_F (AppArrangeStripEdit, TempoDragsKeepTheFirstPointsTimeStopShortOfNeighboursAndClamp)
    {
        auto& seq = edit().tempoSequence;
        seq.insertTempo (te::BeatPosition::fromBeats (8.0), 120.0, 0.0f);
        seq.insertTempo (te::BeatPosition::fromBeats (16.0), 120.0, 0.0f);
        auto& v = gestureView();
        v.setTempoLaneShown (true);
        v.snapOn = false;
        auto p = pointer();
        // The lane's range follows the tempos, so the same bpm is drawn at another height after
        // every change. The range is brought up to date first, and the tests call this again
        // before each gesture instead of keeping an old point.
        const auto pointOf = [&] (int i)
        {
            v.updateTempoLaneRange();
            return juce::Point<int> (x (seq.getTempo (i)->getStartTime().inSeconds()), (int) v.tempoYOf (seq.getTempo (i)->getBpm()));
        };

        // The first point: tempo only.
        auto first = pointOf (0);
        // The pointer also goes 120 px, or 2 s, to the right, but the first point has to stay at
        // beat 0: the edit needs a tempo from its very start.
        p.gesture (first, { first + juce::Point<int> (120, -5) });
        EXPECT_DOUBLE_EQ (seq.getTempo (0)->getStartBeat().inBeats(), 0.0);
        EXPECT_GT (seq.getTempo (0)->getBpm(), 120.0);
        EXPECT_EQ (undoNames()[0], "change tempo");

        // Fine with shift: 15 % of the range for the inner height; never past 300.
        v.updateTempoLaneRange();
        // Read before the gesture, since the drag changes the tempo from which the range is worked
        // out. With shift the full inner height is worth 15 % of it: a range of 20 BPM would give
        // 3 BPM.
        const double range = v.tempoLaneMaxBpm - v.tempoLaneMinBpm;
        const double startBpm = seq.getTempo (1)->getBpm();
        const int inner = v.tempoLane().getHeight() - 12;
        auto second = pointOf (1);
        p.gesture (second, { second + juce::Point<int> (0, -inner) }, juce::ModifierKeys::shiftModifier);
        EXPECT_NEAR (seq.getTempo (1)->getBpm(), startBpm + 0.15 * range, 1e-6);
        second = pointOf (1);
        p.gesture (second, { second + juce::Point<int> (0, -100 * inner) });
        EXPECT_DOUBLE_EQ (seq.getTempo (1)->getBpm(), 300.0);
        second = pointOf (1);
        p.gesture (second, { second + juce::Point<int> (0, 100 * inner) });
        EXPECT_DOUBLE_EQ (seq.getTempo (1)->getBpm(), 20.0);

        // Onto its neighbour: a quarter beat before it.
        seq.getTempo (1)->setBpm (120.0);
        second = pointOf (1);
        // The pointer ends 40 px beyond the next point, but the order of the points must not
        // change, so this one stops at beat 15.75, a quarter beat before beat 16.
        p.gesture (second, { { x (seq.getTempo (2)->getStartTime().inSeconds()) + 40, second.y } });
        EXPECT_NEAR (seq.getTempo (1)->getStartBeat().inBeats(), 16.0 - 0.25, 1e-6);

        // With a constant tempo before it, it lands on the snapped time.
        seq.getTempo (0)->setBpm (120.0);
        // The first drag had raised this tempo. At 120 BPM again, the stretch before point 1 is
        // even, so its beat 15.75 lies at 7.875 s and the beat grid has a line every half second.
        v.snapOn = true;
        v.gridFixed = true;
        v.fixedGridIndex = 5;   // a beat
        second = pointOf (1);
        // 62 px are about 1.03 s, which would put the point near 6.84 s, off the grid. Landing on
        // a half second therefore shows the snap, and the limit of 7.8 s rules out the grid line
        // at 8 s next to where it started.
        p.gesture (second, { second + juce::Point<int> (-62, 0) });
        const double landed = seq.getTempo (1)->getStartTime().inSeconds();
        EXPECT_NEAR (landed, std::round (landed * 2.0) / 2.0, 1e-5);
        EXPECT_LT (landed, 7.8);
    }

    TEST_F (AppArrangeStripEdit, TheTempoMenuAddsAndRemovesPointsStillThere)
    {
        auto& seq = edit().tempoSequence;
        seq.insertTempo (te::BeatPosition::fromBeats (8.0), 100.0, 0.0f);
        auto& v = gestureView();
        v.setTempoLaneShown (true);
        juce::PopupMenu firstMenu, secondMenu;
        v.buildTempoMenu (firstMenu, 0);
        v.buildTempoMenu (secondMenu, 1);
        const auto typeTempo = [] (const char* bpm) { return "Type tempo (" + juce::String (bpm) + juce::String::fromUTF8 (" BPM)\xe2\x80\xa6"); };
        EXPECT_EQ (itemsOf (firstMenu).joinIntoString ("|"), "Add tempo change here|" + typeTempo ("120"));
        // The remove item appears for the second point but not for the first, which the edit
        // cannot do without. Index -1 stands for the line between points and offers the add item
        // alone.
        EXPECT_EQ (itemsOf (secondMenu).joinIntoString ("|"), "Add tempo change here|" + typeTempo ("100") + "|Remove tempo change");
        juce::PopupMenu lineMenu;
        v.buildTempoMenu (lineMenu, -1);
        EXPECT_EQ (itemsOf (lineMenu), juce::StringArray ("Add tempo change here"));

        // A point's tempo typed: one undo step, refused outside 20 ... 300 BPM.
        ArrangeView::TempoMenuTarget typed { 1, seq.getTempo (1) };
        EXPECT_TRUE (v.setTypedTempo (typed, 96.5));
        EXPECT_NEAR (seq.getTempo (1)->getBpm(), 96.5, 1e-9);
        EXPECT_EQ (undoNames()[0], "change tempo");
        EXPECT_FALSE (v.setTypedTempo (typed, 400.0));
        EXPECT_NEAR (seq.getTempo (1)->getBpm(), 96.5, 1e-9);
        // Emptied because the check below compares the whole list, which should hold the one
        // message from the second removal.
        statuses.clear();

        ArrangeView::TempoMenuTarget target { 1, seq.getTempo (1) };
        v.tempoMenuChosen (2, target, 0.0);
        EXPECT_EQ (seq.getNumTempos(), 1);
        EXPECT_EQ (undoNames()[0], "remove tempo change");

        v.tempoMenuChosen (2, target, 0.0);
        EXPECT_EQ (statuses, juce::StringArray ("that tempo change is no longer there"));

        // Adding first tells the audio clips how to follow (an unwarped clip keeps its seconds).
        auto* clip = addAudio (0, 9.0, 10.0);
        // Set to follow bars and beats first, so that the switch to absolute time made by adding
        // the point can be seen.
        clip->setSyncType (te::Clip::syncBarsBeats);
        v.tempoMenuChosen (1, {}, 6.0);
        EXPECT_EQ (seq.getNumTempos(), 2);
        EXPECT_NEAR (seq.getTempo (1)->getStartTime().inSeconds(), 6.0, 1e-9);
        EXPECT_EQ (undoNames()[0], "add tempo change");
        EXPECT_EQ (clip->getSyncType(), te::Clip::syncAbsolute);

        // Removing leaves the clips to the engine's remap: a clip on bars and beats keeps its beat.
        seq.getTempo (1)->setBpm (60.0);
        clip->setSyncType (te::Clip::syncBarsBeats);
        // The beat is read before the removal, while tempo 1 still counts. Afterwards the whole
        // edit runs at 120 BPM, so a beat is half a second and a clip on beat 15 would lie at 7.5
        // s.
        const double beat = seq.toBeats (clip->getPosition().getStart()).inBeats();
        v.tempoMenuChosen (2, { 1, seq.getTempo (1) }, 0.0);
        EXPECT_EQ (undoNames()[0], "remove tempo change");
        EXPECT_EQ (clip->getSyncType(), te::Clip::syncBarsBeats) << "removing sets no sync types";
        EXPECT_NEAR (clip->getPosition().getStart().inSeconds(), beat * 0.5, 1e-6);
    }

    //==============================================================================
    TEST_F (AppArrangeStripEdit, ScreenshotOfAutomationAndTheStrips)
    {
        setTrackCount (3);
        auto& first = track (0);
        te::DeviceChainPlugin* chain = nullptr;
        // The first device chain already on the track is used, and one is inserted when there is
        // none, so the test does not depend on what a new track comes with.
        for (auto* p : first.pluginList)
            if (auto* c = dynamic_cast<te::DeviceChainPlugin*> (p); c != nullptr && chain == nullptr)
                chain = c;
        if (chain == nullptr)
            chain = dynamic_cast<te::DeviceChainPlugin*> (first.pluginList.insertPlugin (
                juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::DeviceChainPlugin::xmlTypeName, nullptr), 0).get());
        ASSERT_NE (chain, nullptr);
        juce::Array<juce::var> ramp;
        // The first entry alone names std::tuple and thereby fixes the element type of the list.
        // The values are time in seconds, gain and curve; points with a curve of 0 are written
        // without that property.
        for (auto [t, value, curve] : { std::tuple { 1.0, -30.0, 0.6 }, { 6.0, 0.0, -0.5 }, { 11.0, -18.0, 0.0 }, { 16.0, -6.0, 0.0 } })
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("t_s", t);
            o->setProperty ("value", value);
            if (curve != 0.0)
                o->setProperty ("curve", curve);
            // The var takes over the reference-counted object made with new above, so nothing has
            // to delete it.
            ramp.add (juce::var (o));
        }
        ASSERT_TRUE (chain->writeAutomation ("gain.gain_db", ramp, te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, true));
        addSection (0.0, 8.0, "Intro");
        addSection (8.0, 16.0, "Verse");
        ASSERT_EQ (dawsession::setChordProgression (edit(), { "C", "Am", "F", "G" }, 4.0), 4);
        addMarker (2.0, "Drop");
        addMarker (9.0, "Build");
        addMarker (14.0, "Break");
        edit().tempoSequence.insertTempo (te::BeatPosition::fromBeats (16.0), 128.0, 0.0f);
        edit().tempoSequence.insertTempo (te::BeatPosition::fromBeats (40.0), 110.0, 0.0f);

        w->setSize (1480, 880);
        // The screenshot is read from the display and not painted into an image, so the component
        // needs a real desktop window.
        w->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        w->setVisible (true);
        auto& v = view();
        v.rebuildClips();
        v.setTempoLaneShown (true);
        // There is a toggle and no setter, so it is called just when automation editing is off;
        // otherwise it would hide what the picture should show.
        if (! v.automationEdit)
            v.toggleAutomationEdit();
        v.showSpanFrom (20.0, 0.0);

        juce::Image shot;
        // Counts clearly red pixels, the sign that the automation line was drawn. It looks at
        // every second pixel both ways, a quarter of the image, so a count of 40 stands for
        // roughly 160 real pixels.
        const auto red = [] (const juce::Image& image)
        {
            int count = 0;
            for (int y = 0; y < image.getHeight(); y += 2)
                for (int x = 0; x < image.getWidth(); x += 2)
                    if (const auto c = image.getPixelAt (x, y); c.getRed() > 200 && c.getGreen() < 110 && c.getBlue() < 110)
                        ++count;
            return count;
        };
        // The window may not be on the display at the first try, so each round asks for a repaint
        // and takes a new picture, for up to 15 s. The last picture stays on disk.
        const bool shown = qtest::pumpUntil ([&]
        {
            v.repaint();
            shot = qtest::x11::saveScreenshot (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}), "arrangement-4-automation-strips.png");
            return shot.isValid() && red (shot) > 40;
        }, 15000);
        // An expectation and not an assertion, so that a failure still goes on to take the window
        // off the desktop.
        EXPECT_TRUE (shown) << "the display shows no automation line";
        w->removeFromDesktop();
    }
}
