// The header column's pointer gestures, its menus and the edits of its cells.
#include "tests/support/TrackHeadsPaintFixture.h"

#include "engine/model/AudioTrack.h"
#include "tests/support/MessageLoop.h"

namespace track_heads_gestures
{
    using namespace track_heads_paint;

    // Drives a header column with made-up mouse events and direct cell calls, then checks its drag
    // state, the shared layout, the tracks and the callbacks. make builds the column from track
    // specs and row heights; press, drag and release act on it, and the callbacks record what the
    // window would be told. A test that calls make again goes on through column and sets the
    // callbacks it needs anew. Pixel positions follow from the row heights, since the rows stack
    // from the top of the lanes.
    class AppTrackHeadsGestures : public HeadColumnTest {};

    /** The items of a menu: id, text, ticked (separators as id 0). */
    std::vector<std::tuple<int, juce::String, bool>> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<std::tuple<int, juce::String, bool>> items;
        // next() has to run before the first getItem(), as the iterator starts ahead of the first
        // item.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            items.emplace_back (item.isSeparator ? 0 : item.itemID, item.text, item.isTicked);
        }
        return items;
    }
}

using namespace track_heads_gestures;

TEST_F (AppTrackHeadsGestures, TheMasterBoundaryAndLaneBoundariesResize)
{
    auto& c = make ({ addTrack ("bus:G", true), addTrack ("A", false, 1), addTrack ("B", false, 1), addTrack ("C") }, { 120, 120, 80, 60 });
    int changes = 0;
    c.onLayoutChanged = [&] { ++changes; };

    // The master boundary: 300 px up is the most (200), below its origin the least (24).
    const juce::Point<int> edge (100, layout.lanesBottom + 2);
    press (edge);
    EXPECT_TRUE (c.draggingMaster);
    // Each drag names the press point as well as the current one, so the second drag is 100 px
    // below the start, not below the end of the first.
    drag (edge, edge.translated (0, -300));
    EXPECT_EQ (layout.masterHeight, 200);
    drag (edge, edge.translated (0, 100));
    EXPECT_EQ (layout.masterHeight, 24);
    release (edge, edge.translated (0, 100));
    EXPECT_FALSE (c.draggingMaster);
    // One report for each of the two drags: the press and the release at an unchanged position add
    // none.
    EXPECT_EQ (changes, 2);

    // A's bottom edge (240) dragged 50 px down: the other selected rows follow, the group not.
    c.selectedIds = { "A", "B", "C", "bus:G" };
    const juce::Point<int> boundary (60, 238);
    press (boundary);
    EXPECT_EQ (c.dragBoundary, 1);
    drag (boundary, { 60, 290 });
    // The height is the distance from A's top to the pointer: 290 - 120 = 170. Adding the
    // pointer's travel from 238 would give 172. B (80) and C (60) take the same 170 rather than
    // growing by 50.
    EXPECT_EQ (layout.heights, (std::vector<int> { 120, 170, 170, 170 }));
    release (boundary, { 60, 290 });
    EXPECT_EQ (c.dragBoundary, -1);
}

TEST_F (AppTrackHeadsGestures, RowsReorderFromFivePixelsAndOnlyToAnotherPlace)
{
    auto& c = make ({ addTrack ("Kick"), addTrack ("Snare"), addTrack ("Bass") }, { 120, 120, 120 });
    juce::StringArray selected, moves;
    c.onSelect = [&] (const juce::String& id, juce::ModifierKeys) { selected.add (id); };
    // The second id names the row that the moved one lands above: dropping Bass at index 0 gives
    // "Bass>Kick".
    c.onMoveRow = [&] (const juce::String& moved, const juce::String& below)
    {
        // The gesture is over before the window rebuilds the column.
        EXPECT_EQ (c.dragRow, -1);
        EXPECT_EQ (c.dropIndex, -1);
        EXPECT_FALSE (c.rowDragMoving);
        moves.add (moved + ">" + below);
    };

    // With three rows of 120 px, Bass spans 240 to 360 and this point is its middle.
    const juce::Point<int> bass (60, 300);
    press (bass);
    // The row is selected on the press, before it is known whether a drag follows.
    EXPECT_EQ (selected, juce::StringArray ("Bass"));
    EXPECT_EQ (c.dragRow, 2);
    // Four pixels still count as a click; the fifth turns the press into a row drag.
    drag (bass, bass.translated (0, -4));
    EXPECT_FALSE (c.rowDragMoving);
    drag (bass, bass.translated (0, -5));
    EXPECT_TRUE (c.rowDragMoving);
    drag (bass, { 60, 40 });   // above Kick's middle
    EXPECT_EQ (c.dropIndex, 0);
    release (bass, { 60, 40 });
    EXPECT_EQ (moves, juce::StringArray ("Bass>Kick"));

    // On its own place or just below itself: no move.
    struct Case { juce::Point<int> from, to; };
    // Drop places change at the rows' middles (60, 180, 300). Bass dropped at 250 gets index 2,
    // its own place; at 380 it gets 3, just below itself. Kick dropped at 170 is still above
    // Snare's middle and gets 1, just below itself.
    for (auto& m : std::vector<Case> { { { 60, 300 }, { 60, 250 } }, { { 60, 300 }, { 60, 380 } }, { { 60, 60 }, { 60, 170 } } })
    {
        moves.clear();
        press (m.from);
        drag (m.from, m.to);
        // Without a drag under way, the empty list of moves below would prove nothing.
        ASSERT_TRUE (c.rowDragMoving);
        release (m.from, m.to);
        EXPECT_TRUE (moves.isEmpty()) << m.to.y;
    }
}

TEST_F (AppTrackHeadsGestures, DoubleClicksFoldOnceRenameOnTheNameBarAndNeverActUnderTheMasterRow)
{
    auto& c = make ({ addTrack ("Kick"), addTrack ("Bass") }, { 120, 120 });
    juce::StringArray folds;
    c.onRename = [] (const juce::String&, const juce::String&) {};

    // The fold triangle: the first press folds, the second press and the double click do nothing.
    const juce::Point<int> triangle (c.getWidth() - 10, 5);
    press (triangle, leftButton(), 1);
    EXPECT_EQ (layout.heights[0], 24);
    // A double click arrives as two presses, the second with a click count of 2, and then
    // mouseDoubleClick. If the second press or the double click toggled too, the row would open
    // again instead of staying at 24 px.
    press (triangle, leftButton(), 2);
    c.mouseDoubleClick (mouseAt (c, triangle, triangle, leftButton(), 2));
    EXPECT_EQ (layout.heights[0], 24);
    EXPECT_FALSE (c.renameField.isVisible());

    // A double click on a name bar opens the rename.
    const auto bar = c.nameBarRect (1).getCentre();
    press (bar, leftButton(), 1);
    c.mouseDoubleClick (mouseAt (c, bar, bar, leftButton(), 2));
    EXPECT_TRUE (c.renameField.isVisible());
    EXPECT_EQ (c.renamingId, "Bass");
    c.renameField.setVisible (false);
    c.renamingId.clear();

    // The master row and the footer, also with lanes running on under them: nothing.
    struct Case { const char* name; std::vector<int> heights; int y; };
    // The second row's place decides what lies under the point. With heights 1000 and 300 it
    // starts at 1000, so y 1010 is 10 px into it, at its name bar. With 600 and 600 it spans 600
    // to 1200 and so runs under both 1050 and 1080.
    const std::vector<Case> cases {
        { "master row, lanes end above", { 120, 120 }, 1010 },
        { "master row over a hidden lane's name bar", { 1000, 300 }, 1010 },
        { "master row over a hidden lane", { 600, 600 }, 1050 },
        { "footer over a hidden lane", { 600, 600 }, 1080 },
    };
    for (auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        make ({ addTrack ("Kick"), addTrack ("Bass") }, k.heights);
        column->onRename = [] (const juce::String&, const juce::String&) {};
        const juce::Point<int> at (60, k.y);
        // In the first case the lanes end at 240, so there is no lane to find under the point; the
        // other cases depend on one being there.
        if (k.heights[0] >= 600)
            ASSERT_GE (layout.laneAt (k.y), 0) << "a lane lies under the point";
        // No press is sent first, so a fold or a rename could come from the double-click handler
        // alone.
        column->mouseDoubleClick (mouseAt (*column, at, at, leftButton(), 2));
        EXPECT_EQ (layout.heights, k.heights);
        EXPECT_FALSE (column->renameField.isVisible());
        EXPECT_TRUE (column->renamingId.isEmpty());
    }
}

TEST_F (AppTrackHeadsGestures, PopupClicksMetersFooterButtonsPromptAndWheel)
{
    auto& c = make ({ addTrack ("Kick"), addTrack ("Bass") }, { 120, 120 });
    juce::StringArray calls;
    c.onMenu = [&] (const juce::String& id) { calls.add ("menu " + id); };
    c.onSelect = [&] (const juce::String& id, juce::ModifierKeys) { calls.add ("select " + id); };
    c.onFitWidth = [&] { calls.add ("fit width"); };
    c.onFitHeight = [&] { calls.add ("fit height"); };
    c.onGridMenu = [&] { calls.add ("grid"); };
    c.onAddAudioTrack = [&] { calls.add ("audio"); };
    c.onAddMidiTrack = [&] { calls.add ("midi"); };
    c.onAddReturnTrack = [&] { calls.add ("return"); };

    press ({ 60, layout.lanesBottom + 40 }, rightButton());
    // The popup click on the master reports the menu without a selection before it.
    EXPECT_EQ (calls, juce::StringArray ("menu master"));

    // Below the last row: the insert-track menu.
    calls.clear();
    // The two rows end at 240, so this point is on no row and onMenu must stay silent.
    press ({ 60, 500 }, rightButton());
    EXPECT_TRUE (calls.isEmpty());
    // Returns true if a menu was open, so this line both proves that the menu appeared and closes
    // it for the next steps.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    const auto items = itemsOf (TrackHeadColumn::insertTrackMenu());
    ASSERT_EQ (items.size(), 3u);
    EXPECT_EQ (items[0], std::make_tuple (1, juce::String ("Insert Audio Track"), false));
    EXPECT_EQ (items[1], std::make_tuple (2, juce::String ("Insert MIDI Track"), false));
    EXPECT_EQ (items[2], std::make_tuple (3, juce::String ("Insert Return Track"), false));
    // 0 is what a menu dismissed without a choice returns, and 4 is past the last item; both must
    // call nothing.
    for (int result : { 0, 1, 2, 3, 4 })
        c.insertTrackMenuResult (result);
    EXPECT_EQ (calls.joinIntoString (","), "audio,midi,return");

    // A meter click clears the hold and the clip mark, then selects the row; so for the master.
    calls.clear();
    auto& bass = *c.rows[1];
    // The seeded values differ from the resting ones, -100 dB for the hold and 0 for the clip
    // mark, so the checks below show that the click reset them.
    bass.heldPeak = -3.0f;
    bass.clipAt = 1234;
    press (c.meterRectFor (1).getCentre());
    EXPECT_EQ (bass.heldPeak, -100.0f);
    EXPECT_EQ (bass.clipAt, 0);
    c.masterHeldPeak = 2.0f;
    c.masterClipAt = 99;
    press (c.masterMeterRect().getCentre());
    EXPECT_EQ (c.masterHeldPeak, -100.0f);
    EXPECT_EQ (c.masterClipAt, 0);
    EXPECT_EQ (calls.joinIntoString (","), "select Bass,select master");

    // The footer's buttons.
    calls.clear();
    press (c.fitWidthButton().getCentre());
    press (c.fitHeightButton().getCentre());
    press (c.cornerCell().getCentre());
    // The three buttons report their own action and no row or master selection along with it.
    EXPECT_EQ (calls.joinIntoString (","), "fit width,fit height,grid");

    // The wheel: 48 px a unit, clamped; over the pinned band it moves that band.
    make ({ addTrack ("A"), addTrack ("B"), addTrack ("C"), addTrack ("return:R1"), addTrack ("return:R2") },
          { 400, 400, 400, 300, 300 }, 200, 2);
    layout.scroll = 100;
    const juce::MouseWheelDetails notch { 0.0f, 1.0f, false, false, false };
    column->mouseWheelMove (mouseAt (*column, { 60, 100 }, { 60, 100 }), notch);
    // One unit upwards takes 48 px off the scroll: 100 - 48 = 52.
    EXPECT_EQ (layout.scroll, 52);
    // Two more units would lead from 52 to 4 and then to -44; the scroll stops at 0.
    column->mouseWheelMove (mouseAt (*column, { 60, 100 }, { 60, 100 }), notch);
    column->mouseWheelMove (mouseAt (*column, { 60, 100 }, { 60, 100 }), notch);
    EXPECT_EQ (layout.scroll, 0);
    layout.pinnedScroll = 100;
    // Ten pixels above the bottom of the lanes the pointer is over the pinned rows, so
    // pinnedScroll goes from 100 to 52 while the lanes' scroll stays at 0.
    column->mouseWheelMove (mouseAt (*column, { 60, layout.lanesBottom - 10 }, { 60, layout.lanesBottom - 10 }), notch);
    EXPECT_EQ (layout.pinnedScroll, 52);
    EXPECT_EQ (layout.scroll, 0);

    // An empty column's prompt.
    make ({}, {});
    calls.clear();
    column->onAddAudioTrack = [&] { calls.add ("audio"); };
    column->onAddMidiTrack = [&] { calls.add ("midi"); };
    const int mid = column->getWidth() / 2;
    press ({ mid - 40, 40 });
    press ({ mid + 40, 40 });
    // A click in the gap must add nothing, which is why the list below holds two entries for three
    // presses.
    press ({ mid, 40 });   // between the two
    EXPECT_EQ (calls.joinIntoString (","), "audio,midi");
}

TEST_F (AppTrackHeadsGestures, TheRouteMenuAndItsResults)
{
    auto& c = make ({ addTrack ("Lead") }, { 120 });
    c.outputLabelOf = [] (const juce::String&) { return juce::String ("Master"); };
    c.routeTargetsOf = [] (const juce::String&) { return juce::StringArray ("bus:Drums", "Bass"); };

    // routeMenu fills this list, and routeMenuResult later reads the chosen id against it, so both
    // calls must get the same list.
    juce::StringArray targets;
    const auto items = itemsOf (c.routeMenu ("Lead", targets));
    // Id 1 is the master, and the other targets count from 100 in list order. Their texts are in
    // capitals, while the list keeps the real spelling.
    const std::vector<std::tuple<int, juce::String, bool>> expected {
        { 1, "Master", true }, { 0, "", false }, { 100, "BUS:DRUMS", false }, { 101, "BASS", false },
    };
    EXPECT_EQ (items, expected);

    // Ticked: the current output among the targets.
    c.outputLabelOf = [] (const juce::String&) { return juce::String ("Bass"); };
    // A separate list, so that the one belonging to the first menu stays as it was for the results
    // below.
    juce::StringArray again;
    const auto ticked = itemsOf (c.routeMenu ("Lead", again));
    EXPECT_FALSE (std::get<2> (ticked[0]));
    EXPECT_TRUE (std::get<2> (ticked[3]));

    c.routeMenuResult ("Lead", targets, 1);   // nothing: onRoute unset
    juce::StringArray routed;
    c.onRoute = [&] (const juce::String& id, const juce::String& target) { routed.add (id + ">" + target); };
    // 101 is index 1, "Bass". 0 is a dismissed menu, 99 lies below the first target's id and 102
    // past the last of two targets, so these three route nothing.
    for (int result : { 1, 101, 0, 99, 102 })
        c.routeMenuResult ("Lead", targets, result);
    EXPECT_EQ (routed.joinIntoString (","), "Lead>master,Lead>Bass");

    // The route key opens it.
    c.rows[0]->onClick();
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
}

TEST_F (AppTrackHeadsGestures, CellEditsWriteThePlugInsAndReportCoedits)
{
    // The name needs escaping in a URL: the expected reports below hold %20 for the space and %2F
    // for the slash, while the brackets stay as they are.
    auto lead = addTrack ("Lead (Dry)/2");
    auto& c = make ({ lead }, { 120 });
    auto& row = *c.rows[0];
    // Steps left by building the tracks would make canUndo true and hide what the cell edits do.
    edit->getUndoManager().clearUndoHistory();
    juce::StringArray sent, rides;
    c.onCoedit = [&] (const juce::String& s) { sent.add (s); };
    c.onRideGain = [&] (const juce::String& id, float db) { rides.add (id + " " + juce::String (db, 1)); };
    c.onRideHold = [&] (const juce::String& id, bool down) { rides.add (id + (down ? " down" : " up")); };

    // With a synchronous notification the cell's handler has run by the time setValue returns, so
    // the next line can read the chain at once.
    row.gain.setValue (-6.0, juce::sendNotificationSync);
    EXPECT_NEAR (lead.chain->getStemGainDb(), -6.0f, 1e-4f);
    row.width.setValue (0.25, juce::sendNotificationSync);
    row.pan.setValue (0.25, juce::sendNotificationSync);
    EXPECT_NEAR (dynamic_cast<te::AudioTrack*> (lead.track)->getVolumePlugin()->getPan(), 0.25f, 1e-6f);
    EXPECT_FALSE (edit->getUndoManager().canUndo()) << "the pan is written without an undo step";
    // The level is reported with two decimals, width and pan with three.
    EXPECT_EQ (sent, juce::StringArray ({ "/api/set_stem?stem=Lead%20(Dry)%2F2&gain_db=-6.00",
                                          "/api/set_stem?stem=Lead%20(Dry)%2F2&width=0.250",
                                          "/api/set_stem?stem=Lead%20(Dry)%2F2&pan=0.250" }));

    // Pressing and releasing the level cell holds the ride.
    const juce::Point<int> inCell (5, 5);
    row.gain.mouseDown (mouseAt (row.gain, inCell, inCell, leftButton()));
    row.gain.mouseUp (mouseAt (row.gain, inCell, inCell, {}));
    // The level edit also reports a ride value, while the width and pan edits add none. The press
    // without movement adds just the down and the up.
    EXPECT_EQ (rides.joinIntoString (","), "Lead (Dry)/2 -6.0,Lead (Dry)/2 down,Lead (Dry)/2 up");

    // The width cell: a click (a 2 px jitter too) switches 0.8 to mono and mono to 100 %.
    struct Click { double before; int jitter; double after; };
    // Any width but 0 goes to 0 on a click, and 0 goes to 1.0. From 3 px on the gesture is a drag
    // at 0.01 a pixel, so 3 px down takes 0.8 to 0.77 and the release does not toggle it.
    for (auto& k : std::vector<Click> { { 0.8, 0, 0.0 }, { 0.0, 0, 1.0 }, { 0.8, 2, 0.0 }, { 0.8, 3, 0.8 - 0.03 } })
    {
        SCOPED_TRACE (k.jitter);
        row.width.setValue (k.before, juce::dontSendNotification);
        const juce::Point<int> down (10, 10), moved (10, 10 + k.jitter);
        row.width.mouseDown (mouseAt (row.width, down, down, leftButton()));
        if (k.jitter > 0)
            row.width.mouseDrag (mouseAt (row.width, moved, down, leftButton()));
        row.width.mouseUp (mouseAt (row.width, moved, down, {}));
        EXPECT_NEAR (row.width.getValue(), k.after, 1e-9);
    }

    // Mute without onMute acts on the track and reports; with it, only onMute runs.
    sent.clear();
    // A real click flips the button before onClick runs, so the state is set by hand first; the
    // handler takes the new mute value from it.
    row.mute.setToggleState (true, juce::dontSendNotification);
    row.mute.onClick();
    EXPECT_TRUE (lead.track->isMuted (false));
    EXPECT_EQ (sent, juce::StringArray ("/api/set_stem?stem=Lead%20(Dry)%2F2&muted=true"));
    juce::StringArray mutes;
    c.onMute = [&] (const juce::String& id, bool on) { mutes.add (id + (on ? " on" : " off")); };
    sent.clear();
    row.mute.setToggleState (false, juce::dontSendNotification);
    row.mute.onClick();
    EXPECT_EQ (mutes, juce::StringArray ("Lead (Dry)/2 off"));
    // The track is still muted from the step above: with onMute set, the column passes the wish on
    // and leaves the track and the report to the callback.
    EXPECT_TRUE (lead.track->isMuted (false));
    EXPECT_TRUE (sent.isEmpty());

    // The power key switches the track's processing.
    row.power.setToggleState (false, juce::dontSendNotification);
    row.power.onClick();
    EXPECT_FALSE (lead.track->isProcessing (false));
}

TEST_F (AppTrackHeadsGestures, AFrozenLockSnapsLevelAndWidthBackAndReportsNothing)
{
    auto lead = addTrack ("Lead");
    auto bus = addTrack ("bus:Synths", true);
    dynamic_cast<te::AudioTrack*> (lead.track)->getOutput().setOutputToTrack (bus.track);
    // The bus is what gets frozen, not Lead itself: Lead is locked because its output feeds that
    // bus.
    bus.track->setFrozen (true, te::FreezeType::groupFreeze);
    // Set before the column is built, as the value the width cell has to return to.
    lead.chain->setStemWidth (0.5f);
    auto& c = make ({ lead }, { 120 });
    int coedits = 0, rides = 0;
    c.onCoedit = [&] (const juce::String&) { ++coedits; };
    c.onRideGain = [&] (const juce::String&, float) { ++rides; };
    const float gainBefore = lead.chain->getStemGainDb();

    // The edit is refused within this call: the handler puts the cell back to the track's value,
    // so the checks need no message loop.
    c.rows[0]->gain.setValue (-20.0, juce::sendNotificationSync);
    c.rows[0]->width.setValue (1.5, juce::sendNotificationSync);
    EXPECT_NEAR (c.rows[0]->gain.getValue(), TrackHeadColumn::gainOf (lead), 1e-6);
    EXPECT_NEAR (c.rows[0]->width.getValue(), 0.5, 1e-6);
    EXPECT_FLOAT_EQ (lead.chain->getStemGainDb(), gainBefore);
    EXPECT_NEAR (lead.chain->getStemWidth(), 0.5f, 1e-6f);
    EXPECT_EQ (coedits, 0);
    EXPECT_EQ (rides, 0);
}

TEST_F (AppTrackHeadsGestures, RowsThatDoNotFitAboveTheMasterShowAScrollBarThatScrollsThem)
{
    // They fit: no bar.
    make ({ addTrack ("Kick"), addTrack ("Bass") }, { 120, 120 });
    EXPECT_FALSE (column->rowScrollBar.isVisible());

    // Nine rows of 150 px above the master in a 1000 px lane area.
    juce::Array<TrackHeadColumn::Spec> many;
    for (int i = 0; i < 9; ++i)
        many.add (addTrack ("T" + juce::String (i + 1)));

    int changes = 0;
    auto& c = make (many, std::vector<int> (9, 150));
    // Set after make, so the count leaves out whatever building the column reported.
    c.onLayoutChanged = [&changes] { ++changes; };
    ASSERT_TRUE (c.rowScrollBar.isVisible());
    const auto bar = c.rowScrollBar.getBounds();
    EXPECT_EQ (bar.getRight(), c.getWidth());
    EXPECT_EQ (bar.getY(), layout.lanesTop);
    EXPECT_LE (bar.getBottom(), layout.lanesBottom) << "the bar stays above the master row";
    EXPECT_DOUBLE_EQ (c.rowScrollBar.getMaximumRangeLimit(), 9.0 * 150.0);
    // The bar works in pixels: its full range is the rows' total of 1350, and its thumb covers the
    // height of the lane area.
    EXPECT_DOUBLE_EQ (c.rowScrollBar.getCurrentRangeSize(), (double) (layout.lanesBottom - layout.lanesTop));

    // Dragged, it scrolls the rows (and the lanes with them) as far as they go.
    c.rowScrollBar.setCurrentRangeStart (200.0);
    // The scroll bar tells its listeners asynchronously, so the layout follows once messages are
    // pumped.
    EXPECT_TRUE (qtest::pumpUntil ([this] { return layout.scroll == 200; }, 3000));
    EXPECT_EQ (layout.top (0), layout.lanesTop - 200);
    EXPECT_GE (changes, 1);
    c.rowScrollBar.setCurrentRangeStart (5000.0);
    // The last row stops at the bottom of the lanes: 1350 px of rows less 1000 px of lane area
    // leaves 350, and the request for 5000 is cut to that.
    const int furthest = 9 * 150 - (layout.lanesBottom - layout.lanesTop);
    EXPECT_TRUE (qtest::pumpUntil ([this, furthest] { return layout.scroll == furthest; }, 3000)) << layout.scroll;

    // Scrolled to the end, the rows reach the master: a popup click on the edge above it
    // offers the insert-track menu and drags nothing.
    c.onMenu = [&changes] (const juce::String&) { changes = -1000; };
    const int before = changes;
    const int masterHeight = layout.masterHeight;
    press ({ 60, layout.lanesBottom - 3 }, rightButton());
    EXPECT_FALSE (c.draggingMaster);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the insert-track menu opened";
    EXPECT_EQ (changes, before) << "no row's menu opened instead";
    // The popup press must leave no drag armed: moving 37 px up from the edge would otherwise make
    // the master row taller.
    drag ({ 60, layout.lanesBottom - 3 }, { 60, layout.lanesBottom - 40 });
    release ({ 60, layout.lanesBottom - 3 }, { 60, layout.lanesBottom - 40 });
    EXPECT_EQ (layout.masterHeight, masterHeight);

    // A scroll from elsewhere (the wheel, the arrangement) moves the bar along.
    layout.scroll = 0;
    // Writing layout.scroll does not move the bar by itself; relayout carries the value over, from
    // the far end back to 0.
    c.relayout();
    EXPECT_DOUBLE_EQ (c.rowScrollBar.getCurrentRangeStart(), 0.0);
}
