// The arrangement's navigation commands through the interpreter: the loop, the snap grid,
// zoom and its history, the playhead keys and arrows, draw mode, lane heights, the grid
// preferences and the snapshot's "arrange_view".
#include "tests/app/AppClipFixture.h"

#include "daw/app/Prefs.h"
#include "engine/model/tempo/TimeSigSetting.h"
#include "engine/playback/TransportControl.h"
#include "engine/model/launcher/SceneList.h"
#include "tests/support/LauncherTestSupport.h"
#include "tests/support/ReplyChecks.h"

namespace app_arrange_nav_tests
{
// Drives the arrangement's commands by key, sometimes with JSON arguments, and compares the reply,
// the view's fields, the transport and the window's status text. Many tests first write the view's
// public fields directly (zoom, grid index, time selection), run a command, and read the same
// fields back. Refusals are compared word for word, so a changed message or key order in a reply
// fails here. The live preferences are shared across tests, which is why they go back to their
// defaults after each one.
class AppArrangeNav : public AppClipFixture
{
protected:
    void TearDown() override
    {
        dawprefs::live() = dawprefs::Prefs();
        AppClipFixture::TearDown();
    }

    // Changes the first signature of the tempo sequence in place, so it governs an edit with no
    // later signature. The text has the form "6/8".
    void setTimeSig (const char* text)    { edit().tempoSequence.getTimeSig (0)->setStringTimeSig (text); }

    te::TransportControl& transport()     { return edit().getTransport(); }

    double loopStart()                    { return transport().getLoopRange().getStart().inSeconds(); }
    double loopEnd()                      { return transport().getLoopRange().getEnd().inSeconds(); }

    static juce::StringArray keysOf (const juce::var& object)  { return qtest::replies::keysOf (object); }

    // Sets the zoom from the wanted span: the visible time is the view's length divided by the
    // zoom, so a length of 100 s with 20 s visible needs a zoom of 5. The floor of 1 s matches the
    // one used when asking for the grid step, and keeps an empty view from producing a zoom of
    // zero.
    void setView (double visibleSeconds, int width = 800)
    {
        view().setSize (width, 400);
        view().zoom = std::max (view().viewLen, 1.0) / visibleSeconds;
        view().viewStart = 0.0;
    }
};

//==============================================================================
TEST_F (AppArrangeNav, SelectLoopWhileOffIsRefused)
{
    // The loop's own arguments and refusals run headless (tests/core/CoreViewCommandsTests.cpp).
    transport().looping = false;
    // The agent's refusal names the command that would help, while the user's stops at the reason.
    // Both wordings are fixed here.
    EXPECT_EQ (errorOf (runAsAgent ("arrange.select_loop")),
               "the loop is off - there is no loop material to select (arrange.loop_selection switches it on)");
    EXPECT_EQ (errorOf (run ("arrange.select_loop")), "the loop is off - there is no loop material to select");
}

TEST_F (AppArrangeNav, LoopFromTheTimeSelectionTheSelectedClipAndSelectLoopMaterial)
{
    // The fields are the active flag, start and end in seconds, then the first and last lane.
    view().timeSelection = { true, 2.0, 6.0, 0, 0 };
    auto reply = run ("arrange.loop_selection");
    expectOk (reply);
    EXPECT_TRUE ((bool) reply["loop_on"]);
    EXPECT_DOUBLE_EQ (loopStart(), 2.0);
    EXPECT_DOUBLE_EQ (loopEnd(), 6.0);

    // With the time selection inactive, the selected clip supplies the range instead, and the
    // reply says so in "looped".
    view().timeSelection = {};
    auto* clip = addWave (1, 1.0, 3.5);
    view().reselect (clip);
    reply = run ("arrange.loop_selection");
    expectOk (reply);
    EXPECT_EQ (reply["looped"].toString(), "selected_clip");
    EXPECT_DOUBLE_EQ (loopStart(), 1.0);
    EXPECT_DOUBLE_EQ (loopEnd(), 3.5);

    // The way back: the loop becomes a time selection. It spans lanes 0 to 1 although the clip was
    // added on index 1 alone, so the lanes do not come from the clip.
    reply = run ("arrange.select_loop");
    expectOk (reply);
    EXPECT_DOUBLE_EQ ((double) reply["start_s"], 1.0);
    EXPECT_DOUBLE_EQ ((double) reply["end_s"], 3.5);
    EXPECT_TRUE (view().timeSelection.active);
    EXPECT_EQ (view().timeSelection.firstLane, 0);
    EXPECT_EQ (view().timeSelection.lastLane, 1);
}

TEST_F (AppArrangeNav, SetLoopKeepsTheRangeLongEnoughAndWithinItsLimit)
{
    addWave (0, 0.0, 10.0);
    // Read after the clip is added, because the upper limit on the loop's end is measured from the
    // edit's length.
    const double editEnd = edit().getLength().inSeconds();

    struct Case { double start, end, wantStart, wantEnd; };
    // In order: an empty range is stretched to 10 ms; a negative start is clamped to 0; an end
    // 86400 s past the edit passes unchanged; an end 200000 s past it is cut back to 129600 s past
    // it.
    const Case cases[] = {
        { 5.0, 5.0, 5.0, 5.01 },
        { -3.0, 2.0, 0.0, 2.0 },
        { 1.0, editEnd + 86400.0, 1.0, editEnd + 86400.0 },
        { 1.0, editEnd + 200000.0, 1.0, editEnd + 129600.0 },
    };

    for (const auto& c : cases)
    {
        view().setLoop (c.start, c.end);
        EXPECT_NEAR (loopStart(), c.wantStart, 1e-9) << c.start << " " << c.end;
        EXPECT_NEAR (loopEnd(), c.wantEnd, 1e-9) << c.start << " " << c.end;
    }

    // A take in progress keeps the loop where it is and says why.
    view().takeHold.isRecording = [] (te::Edit&) { return true; };
    view().setLoop (20.0, 30.0);
    // The 1.0 is the start left by the last case of the table, so a case added after it would
    // change this expectation.
    EXPECT_NEAR (loopStart(), 1.0, 1e-9);
    EXPECT_EQ (w->statusText, dawsession::TakeHold::loopRefusal());
}

//==============================================================================
TEST_F (AppArrangeNav, FixedAndTripletGridStepsAndLabels)
{
    // Beats here are counted in the signature's lower number, so in 6/8 a beat is an eighth and a
    // 1/16 step is 0.5.
    struct Case { const char* sig; int fixedIndex; bool triplet; double beats; const char* label; };
    // The index runs from wide to narrow: 0 is 8 bars, 3 one bar, 6 an eighth, 8 a thirty-second.
    // A bar follows the signature, hence 7 beats in 7/8. Triplets take two thirds of the plain
    // step: an eighth in 4/4 is 0.5 beats, and 0.5 * 2/3 is 1/3.
    const Case cases[] = {
        { "6/8", 7, false, 0.5, "1/16" },
        { "7/8", 3, false, 7.0, "1 Bar" },
        { "4/4", 6, true, 1.0 / 3.0, "1/8T" },
        { "4/4", 3, true, 4.0 * 2.0 / 3.0, "1 Bar T" },
        { "4/4", 0, false, 32.0, "8 Bar" },
        { "4/4", 8, false, 0.125, "1/32" },
    };

    for (const auto& c : cases)
    {
        setTimeSig (c.sig);
        view().gridFixed = true;
        view().fixedGridIndex = c.fixedIndex;
        view().tripletGrid = c.triplet;
        EXPECT_NEAR (view().gridBeats (1.0), c.beats, 1e-12) << c.sig << " " << c.fixedIndex;
        EXPECT_EQ (view().gridLabel(), c.label) << c.sig << " " << c.fixedIndex;
    }

    setTimeSig ("6/8");
    view().tripletGrid = false;
    // Index 6 is 1/8, so one step narrower is index 7, 1/16. The whole reply is compared as text,
    // which pins its key order as well.
    view().fixedGridIndex = 6;
    auto reply = run ("grid.narrower");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "grid": "1/16", "grid_mode": "fixed", "snap": true, "triplet": false})");
}

TEST_F (AppArrangeNav, AdaptiveGridFollowsTheZoom)
{
    setBpm (120.0);
    view().gridFixed = false;
    view().adaptiveGridLevel = 3;
    // At 120 BPM the 16 s hold 32 beats, about 25 px each, and level 3 settles on a step of two
    // beats, roughly 50 px.
    setView (16.0);     // eight bars of 4/4 across 800 px
    EXPECT_DOUBLE_EQ (view().gridBeats (std::max (view().viewLen, 1.0)), 2.0);
    EXPECT_EQ (view().gridLabel(), "1/2");

    // With no width, or next to none, there is no useful pixel density to derive a step from; the
    // grid answers four beats instead of dividing by nothing.
    for (int width : { 0, 9 })
    {
        view().setSize (width, 400);
        EXPECT_DOUBLE_EQ (view().gridBeats (1.0), 4.0) << width;
    }

    // Brings back the 800 px width that the loop above left at 9 px. The label is then read before
    // the command because an adaptive label depends on the zoom, and level 0 is the wide end of
    // the scale.
    setView (16.0);
    view().adaptiveGridLevel = 0;
    const auto label = view().gridLabel();
    EXPECT_EQ (errorOf (run ("grid.wider")), "the grid is already as wide as it goes (" + label + ", adaptive)");

    view().gridFixed = true;
    // Index 8, a thirty-second, is the narrow end of the fixed grid, so there is nothing further
    // to step to.
    view().fixedGridIndex = 8;
    EXPECT_EQ (errorOf (run ("grid.narrower")), "the grid is already as narrow as it goes (1/32, fixed)");
}

TEST_F (AppArrangeNav, GridCommandsRaiseTheSnapshotFlagAndReadBack)
{
    // Mode names are matched with their case, and the refusal quotes what it was given.
    EXPECT_EQ (errorOf (run ("grid.toggle_mode", R"({"mode": "Fixed"})")),
               "grid.toggle_mode: mode is \"fixed\" or \"adaptive\" (got \"Fixed\")");

    // Cleared by hand before the command, so that a true value afterwards can only have been
    // raised by it. The same is done again before the next command.
    w->freshSnapshotOwed = false;
    auto reply = run ("grid.toggle_mode", R"({"mode": "fixed"})");
    EXPECT_EQ (reply["grid_mode"].toString(), "fixed");
    EXPECT_TRUE (w->freshSnapshotOwed.load());

    w->freshSnapshotOwed = false;
    // A step to 1/8 means the view started at 1/4, so this relies on the default preferences being
    // in force when the fixture built the view.
    reply = run ("grid.narrower");
    EXPECT_EQ (reply["grid"].toString(), "1/8");
    EXPECT_TRUE (w->freshSnapshotOwed.load());

    reply = run ("grid.toggle_triplet");
    EXPECT_TRUE ((bool) reply["triplet"]);
    // With "on" given the command sets that state; without arguments, as in the calls around it,
    // the command flips what is there.
    reply = run ("grid.toggle_snap", R"({"on": false})");
    EXPECT_FALSE ((bool) reply["snap"]);
    reply = run ("grid.toggle_mode");
    EXPECT_EQ (reply["grid_mode"].toString(), "adaptive");

    const auto arrange = w->buildEditSnapshot (false)["arrange_view"];
    // The joined keys pin both the set and the order of the entries, so a new entry in the
    // snapshot has to be added here too.
    EXPECT_EQ (keysOf (arrange).joinIntoString (","), "start_s,end_s,follow,grid,grid_mode,snap,triplet");
    EXPECT_EQ (arrange["grid"].toString(), view().gridLabel());
    EXPECT_TRUE ((bool) arrange["triplet"]);
    EXPECT_FALSE ((bool) arrange["snap"]);
}

//==============================================================================
TEST_F (AppArrangeNav, ZoomHistoryAndFitWidth)
{
    EXPECT_EQ (errorOf (run ("arrange.zoom_back")), "no earlier zoom to go back to");

    setView (20.0);
    run ("arrange.zoom_in");
    // A step divides the visible time by 1.3, and zooming out multiplies it by the same factor, so
    // the pair returns to 20 s.
    EXPECT_NEAR (view().visibleSeconds(), 20.0 / 1.3, 1e-9);
    run ("arrange.zoom_out");
    EXPECT_NEAR (view().visibleSeconds(), 20.0, 1e-9);
    EXPECT_NEAR (view().viewStart, 0.0, 1e-9);

    // Drops whatever the two steps above recorded, so that the count below starts from nothing.
    view().zoomHistory.clear();
    std::vector<std::pair<double, double>> states;

    // Entry i holds the view as it was just before zoom number i, which is the state that going
    // back from that zoom must restore.
    for (int i = 0; i < 65; ++i)
    {
        states.emplace_back (view().visibleSeconds(), view().viewStart);
        expectOk (run ("arrange.zoom_in"));
    }

    // The history keeps 64 entries. The 65th zoom pushes out the oldest, states[0], so the way
    // back below ends at states[1] and the next attempt is refused.
    EXPECT_EQ (view().zoomHistory.size(), 64u);

    for (int i = 64; i >= 1; --i)
    {
        const auto reply = run ("arrange.zoom_back");
        expectOk (reply);
        // The tolerance scales with the width, since steps of 1.3 shrink it quickly and a fixed
        // tolerance could let a wrong state pass.
        EXPECT_NEAR (view().visibleSeconds(), states[(size_t) i].first, 1e-9 * states[(size_t) i].first) << i;
        EXPECT_NEAR ((double) reply["view_end_s"] - (double) reply["view_start_s"], states[(size_t) i].first, 1e-6) << i;
    }

    EXPECT_EQ (errorOf (run ("arrange.zoom_back")), "no earlier zoom to go back to");

    struct Case { double bpm, seconds; };

    // The fit shows 64 beats, sixteen bars of 4/4, but no less than 8 s. At 120 BPM that is 64 *
    // 0.5 = 32 s, at 300 BPM 12.8 s, and at 600 BPM the 6.4 s are raised to 8.
    for (const auto c : { Case { 120.0, 32.0 }, Case { 300.0, 12.8 }, Case { 600.0, 8.0 } })
    {
        setBpm (c.bpm);
        const auto reply = run ("arrange.fit_width");
        EXPECT_NEAR ((double) reply["view_end_s"] - (double) reply["view_start_s"], c.seconds, 1e-6) << c.bpm;
        EXPECT_DOUBLE_EQ ((double) reply["view_start_s"], 0.0);
    }
}

TEST_F (AppArrangeNav, ZoomAnchorsOnTheSelectionAndZoomToSelectionPads)
{
    setView (20.0);
    view().scrollExtent = 1000.0;
    view().timeSelection = { true, 100.0, 104.0, 0, 0 };
    // The anchor is the selection's middle, (100 + 104) / 2 = 102 s, while the view shows 0 to 20
    // s.
    view().zoomTimeStep (1.3);
    // The anchor lies right of the view: it lands on the view's right edge.
    EXPECT_NEAR (view().viewStart + view().visibleSeconds(), 102.0, 1e-6);

    view().zoomToSelection();
    // The 4 s selection gets 5 % of its length as room on both sides: 0.2 s before 100 gives 99.8,
    // and the width becomes 4.4 s.
    EXPECT_NEAR (view().viewStart, 99.8, 1e-9);
    EXPECT_NEAR (view().visibleSeconds(), 4.4, 1e-9);
}

TEST_F (AppArrangeNav, WithoutAViewOnlyZoomSelectionAndFitHeightSucceed)
{
    w->arrangeView.reset();
    // These two answer with a plain ok when there is no view, unlike the commands in the list
    // below, which refuse.
    EXPECT_EQ (juce::JSON::toString (run ("arrange.zoom_selection"), true), R"({"ok": true})");
    EXPECT_EQ (juce::JSON::toString (run ("arrange.fit_height"), true), R"({"ok": true})");

    for (auto* key : { "arrange.zoom_in", "arrange.zoom_out", "arrange.zoom_back", "arrange.fit_width", "arrange.toggle_follow",
                       "arrange.draw_mode", "grid.narrower", "grid.toggle_mode", "arrange.select_loop" })
        EXPECT_EQ (errorOf (run (key)), "no arrange view") << key;

    // The arrows do not mention the view: with none to walk, they answer as they do for an edit
    // without tracks.
    EXPECT_EQ (errorOf (run ("nav.down")), "there are no tracks to select");
}

//==============================================================================
TEST_F (AppArrangeNav, PlayheadNudgeRoundsToTheGridThenSteps)
{
    setBpm (120.0);         // one beat is half a second
    view().gridFixed = true;
    view().fixedGridIndex = 5;  // 1/4: one beat in 4/4

    struct Case { double fromBeats; int steps; bool byBar; double wantBeats; };
    const Case cases[] = {
        { 2.3, 1, false, 3.0 },
        { 2.7, 1, false, 4.0 },
        { 2.7, -1, false, 2.0 },
        { 5.0, 1, true, 8.0 },
        { 0.0, -1, false, 0.0 },
    };

    for (const auto& c : cases)
    {
        transport().setPosition (te::TimePosition::fromSeconds (c.fromBeats * 0.5));
        view().nudgePlayhead (c.steps, c.byBar);
        EXPECT_NEAR (transport().getPosition().inSeconds(), c.wantBeats * 0.5, 1e-9) << c.fromBeats << " " << c.steps;
    }

    transport().setPosition ({});
    EXPECT_EQ (juce::JSON::toString (run ("arrange.playhead_left"), true), R"({"ok": true, "position_s": 0.0})");

    transport().setPosition (te::TimePosition::fromSeconds (1.15));
    // From 1.15 s, beat 2.3, the step lands on beat 3, 1.5 s. The bar step then starts from there:
    // 0.75 bars round to 1, and one more gives 4 s.
    EXPECT_NEAR ((double) run ("arrange.playhead_right")["position_s"], 1.5, 1e-9);
    EXPECT_NEAR ((double) run ("arrange.playhead_bar_right")["position_s"], 4.0, 1e-9);

    // The clip gives the edit a known end for the playhead to jump to.
    addWave (0, 0.0, 4.0);
    EXPECT_NEAR ((double) run ("arrange.playhead_end")["position_s"], edit().getLength().inSeconds(), 1e-9);
    EXPECT_NEAR ((double) run ("arrange.playhead_home")["position_s"], 0.0, 1e-9);
    EXPECT_TRUE (view().revealPlayheadPending);
}

TEST_F (AppArrangeNav, ArrowsWalkTheLanes)
{
    setTrackCount (3);
    // The master is not one of the lanes: going down from it enters at the first lane, going up
    // enters at the last. At the last lane another step down stays put.
    w->focusedNode = "master";
    EXPECT_EQ (run ("nav.down")["track"].toString(), "Audio 1");
    w->focusedNode = "master";
    EXPECT_EQ (run ("nav.up")["track"].toString(), "Audio 3");
    EXPECT_EQ (run ("nav.down")["track"].toString(), "Audio 3");
    EXPECT_EQ (run ("nav.up")["track"].toString(), "Audio 2");
    // The window's list of names and the view's lane index both record the selection, and they
    // must agree.
    EXPECT_EQ (w->selectedTrackNames, juce::StringArray ("Audio 2"));
    EXPECT_EQ (view().selectedLane, 1);

    setTrackCount (0);
    EXPECT_EQ (errorOf (run ("nav.up")), "there are no tracks to select");
}

TEST_F (AppArrangeNav, TheArrowsWalkTheDecksSelectedPadWhileTheDeckShows)
{
    setTrackCount (2);
    setBpm (120.0);
    view().gridFixed = true;
    view().fixedGridIndex = 5;  // 1/4: half a second
    edit().getSceneList().ensureNumberOfScenes (4);
    // Scene 2 is left empty on purpose: the step to the right from scene 1 must skip it and arrive
    // at 3.
    for (int scene : { 1, 3 })
        launcher_test_support::fillPad (*te::getAudioTracks (edit())[1], scene, "pad " + juce::String (scene));
    transport().setPosition (te::TimePosition::fromSeconds (1.0));

    ASSERT_TRUE ((bool) run ("slot.select", R"({"track": "Audio 2", "scene": 1})")["ok"]);
    ASSERT_TRUE (w->launcherShown) << "selecting a pad shows the deck";
    ASSERT_NE (w->launcherPanel, nullptr);

    auto reply = run ("arrange.playhead_right");
    EXPECT_EQ (reply["moved"].toString(), "deck_selection");
    EXPECT_EQ ((int) reply["deck_selection"]["scene"], 3);
    EXPECT_EQ (w->launcherPanel->keySelSlot, 3) << "the panel shows the session's selection";
    // Moving up changes the deck's track and takes the track selection along, while the transport
    // stays at 1 s.
    EXPECT_EQ (run ("nav.up")["deck_selection"]["track"].toString(), "Audio 1");
    EXPECT_EQ (w->selectedTrackNames, juce::StringArray ("Audio 1"));
    EXPECT_DOUBLE_EQ (transport().getPosition().inSeconds(), 1.0);

    // The deck put away, the arrows are the playhead's and the lanes' again.
    w->getSession().deckSelection().select (edit(), "Audio 2", 1);
    w->launcherShown = false;
    EXPECT_NEAR ((double) run ("arrange.playhead_right")["position_s"], 1.5, 1e-9);
    EXPECT_EQ (w->getSession().deckSelection().slot, 1);
}

TEST_F (AppArrangeNav, DrawModeSwitchesAutomationWithItAndSaysSoToTheUser)
{
    // Starts with automation editing off, so that draw mode has to switch it on itself and
    // therefore takes it away again when it goes off.
    view().automationEdit = false;
    w->statusText = {};
    auto reply = run ("arrange.draw_mode", R"({"on": true})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "on": true, "automation_edit": true})");
    EXPECT_TRUE (w->statusText.startsWith ("Draw Mode on, and Automation Mode with it"));

    reply = run ("arrange.draw_mode");
    EXPECT_FALSE ((bool) reply["on"]);
    EXPECT_FALSE ((bool) reply["automation_edit"]);
    EXPECT_EQ (w->statusText, "Draw Mode off, and Automation Mode with it");

    // With automation editing on already, it stays on.
    view().automationEdit = true;
    // Two runs, on and then off; the second reply is the one that matters.
    run ("arrange.draw_mode");
    reply = run ("arrange.draw_mode");
    EXPECT_TRUE ((bool) reply["automation_edit"]);
    EXPECT_EQ (w->statusText, "Draw Mode off - Automation Mode stays on");

    // A marker text: an agent's command reports through its reply and must leave the user's status
    // line untouched.
    w->statusText = "before";
    runAsAgent ("arrange.draw_mode");
    EXPECT_EQ (w->statusText, "before");

    reply = run ("arrange.toggle_follow");
    EXPECT_FALSE ((bool) reply["on"]);
    reply = run ("arrange.toggle_follow", R"({"on": true})");
    EXPECT_TRUE ((bool) reply["on"]);
}

//==============================================================================
TEST_F (AppArrangeNav, LaneHeightStepsStopAtTheirLimits)
{
    auto& heights = w->laneLayout.heights;
    ASSERT_GE (heights.size(), 2u);
    const auto args = juce::JSON::parse (R"({"track": "Audio 1"})");

    // A step multiplies by 1.12, so 400 would become 448 and is held at 420. At the limit the next
    // step is refused instead of reporting the same height again.
    heights[0] = 400;
    auto reply = w->stepLaneHeight (true, args);
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "track": "Audio 1", "height_px": 420})");
    EXPECT_EQ (errorOf (w->stepLaneHeight (true, args)), "the 'Audio 1' lane is already as tall as it goes (420 px)");

    // Downwards the step divides by 1.12: 26 would become about 23, and the floor of 24 holds.
    heights[0] = 26;
    EXPECT_EQ ((int) w->stepLaneHeight (false, args)["height_px"], 24);
    EXPECT_EQ (errorOf (w->stepLaneHeight (false, args)), "the 'Audio 1' lane is already as short as it goes (24 px)");

    // Without a track: the selected lanes, else all.
    heights[0] = 100;
    heights[1] = 200;
    expectOk (w->stepLaneHeight (true, {}));
    EXPECT_EQ (heights[0], 112);
    EXPECT_EQ (heights[1], 224);
    // The time selection covers lane 1 alone, so 224 goes back to 200 and lane 0 keeps its 112.
    view().timeSelection = { true, 0.0, 1.0, 1, 1 };
    expectOk (w->stepLaneHeight (false, {}));
    EXPECT_EQ (heights[0], 112);
    EXPECT_EQ (heights[1], 200);

    view().laneNames.remove (0);   // as when its group is folded
    EXPECT_EQ (errorOf (w->stepLaneHeight (true, args)),
               "'Audio 1' has no lane of its own right now - its group is folded (track.fold_toggle opens it)");
    // A lane index past the end yields -1 and not an access outside the heights.
    EXPECT_EQ (view().keyHeightZoomLane (5, true), -1);
}

TEST_F (AppArrangeNav, TempoLaneAndBottomRulerTakeRoomFromTheLanes)
{
    view().setSize (800, 600);
    // The bottom ruler is hidden before the height is taken, so the full height is the one without
    // it.
    view().setBottomRulerShown (false);
    const int full = view().laneArea().getHeight();

    w->freshSnapshotOwed = false;
    view().setTempoLaneShown (true);
    EXPECT_EQ (view().laneArea().getHeight(), full - ArrangeView::tempoLaneH);
    EXPECT_TRUE (w->freshSnapshotOwed.load());

    view().setBottomRulerShown (true);
    EXPECT_EQ (view().laneArea().getHeight(), full - ArrangeView::tempoLaneH - ArrangeView::bottomRulerH);

    const auto snapshot = w->buildEditSnapshot (false);
    EXPECT_TRUE ((bool) snapshot["tempo_lane_open"]);
    // The entry exists only while the ruler is hidden; readers have to treat its absence as shown.
    EXPECT_FALSE (snapshot.hasProperty ("time_ruler_hidden"));

    view().setBottomRulerShown (false);
    EXPECT_TRUE ((bool) w->buildEditSnapshot (false)["time_ruler_hidden"]);

    setBpm (120.0);
    // Returns the seconds taken by a number of bars at a given time: two bars at 120 BPM are 4 s.
    // A time before zero is treated as a place with the same tempo, giving 2 s for one bar.
    EXPECT_NEAR (view().barsSecAt (1.0, 2.0), 4.0, 1e-9);
    EXPECT_NEAR (view().barsSecAt (-5.0, 1.0), 2.0, 1e-9);
}

//==============================================================================
TEST_F (AppArrangeNav, GridPreferencesComeFromTheFileAndGoBack)
{
    auto file = home().getChildFile ("prefs-grid.json");
    // Two settings are given and the others keep their defaults, among them snapping, which is on,
    // as the toggle below shows by turning it off.
    ASSERT_TRUE (file.replaceWithText (R"({"gridMode": 1, "fixedIndex": 7})"));
    dawprefs::live() = dawprefs::load (file);
    // The view takes its grid settings from the live preferences when it is built, so it has to be
    // built again after the load.
    w->buildArrangeView();

    auto reply = run ("grid.toggle_snap");
    EXPECT_EQ (reply["grid"].toString(), "1/16");
    EXPECT_EQ (reply["grid_mode"].toString(), "fixed");
    EXPECT_FALSE ((bool) reply["snap"]);

    run ("grid.toggle_triplet", R"({"on": true})");
    // Copies the view's settings back into the live preferences. The index was never changed here
    // and must survive the round trip as 7.
    w->capturePrefsFromUi();
    EXPECT_TRUE (dawprefs::live().tripletGrid);
    EXPECT_FALSE (dawprefs::live().snapOn);
    EXPECT_EQ (dawprefs::live().fixedIndex, 7);

    const auto arrange = w->buildEditSnapshot (false)["arrange_view"];
    EXPECT_EQ (keysOf (arrange)[0], "start_s");
    EXPECT_EQ (keysOf (arrange)[1], "end_s");
}
}
