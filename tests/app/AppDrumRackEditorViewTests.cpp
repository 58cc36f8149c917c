// The drum kit panel itself: the pad grid and bank, the mini map, pad clicks and menus, the
// well's cells and their texts, the strip of an empty pad, the live pad writes and the close
// once the kit or its track is gone.
#include "tests/app/AppDrumRackEditorFixture.h"

#include "daw/devices/RackModel.h"
#include "daw/instruments/drumedit/DrumPadLiveSet.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginCache.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackType.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace te = tracktion::engine;
using namespace drum_rack_editor_test;

// Drives the kit panel by hand: the tests feed made-up mouse events to the view that open() gives,
// then read back its fields, its callbacks and its painted pixels. The kit on the track Keys
// starts with a sound at note 38, while 36, 37 and 40 are empty. Input changes the view's own
// state first and goes out through the on... callbacks, which the tests replace to record calls or
// set to null to shut the window out. After a direct write to selectedNote, syncStrip() or a
// refresh has to run before the strip's controls match it. Changes to the edit reach the view
// through refreshIfChanged() or timerTick(), called here instead of waiting for a timer.
class AppDrumRackEditorView : public AppDrumRackEditorTest {};

TEST_F (AppDrumRackEditorView, AFreshPanelShowsTheLowestPadsAndScrollsWithinTheKit)
{
    auto& v = open();
    EXPECT_EQ (v.selectedNote, 36);
    // Grid row 0 is at the top, but notes rise from the bottom: a note is (bankRow + 3 - row) * 4
    // + column. With bankRow 9, row 3 column 0 gives 36 and row 0 column 3 gives 12 * 4 + 3 = 51.
    EXPECT_EQ (v.noteOf (3, 0), 36) << "bottom left";
    EXPECT_EQ (v.noteOf (0, 3), 51);
    EXPECT_EQ (v.noteAtPoint (padCentre (v, 36).toInt()), 36);
    // The first pad starts at x 73, so x 71 falls just left of it and must give no note, not the
    // nearest pad.
    EXPECT_EQ (v.noteAtPoint ({ 71, 200 }), -1) << "between the map and the grid";

    // The pad geometry at 1200 x 420: cells of 223 x 95, pads inset by 3.
    EXPECT_EQ (v.padBounds (0, 0), juce::Rectangle<int> (73, 35, 217, 89));
    // Steps go by the whole cell, not by the pad's own size: 73 + 669 = 742 and 35 + 285 = 320.
    EXPECT_EQ (v.padBounds (3, 3), juce::Rectangle<int> (73 + 3 * 223, 35 + 3 * 95, 217, 89));

    struct Bank { int row, low, high; };
    // 128 notes in rows of four make 32 rows, and four are visible, so the last bank row is 28: 28
    // * 4 = 112 up to 127. One row more would show notes past the MIDI range.
    for (auto b : { Bank { 0, 0, 15 }, Bank { 28, 112, 127 } })
    {
        v.bankRow = b.row;
        EXPECT_EQ (v.noteOf (3, 0), b.low) << b.row;
        EXPECT_EQ (v.noteOf (0, 3), b.high) << b.row;
    }

    // The wheel stops at the ends.
    juce::MouseWheelDetails up {}, down {}, faint {};
    up.deltaY = 0.2f;
    down.deltaY = -0.2f;
    faint.deltaY = 0.005f;
    v.bankRow = 9;
    v.mouseWheelMove (mouseAt (v, { 300.0f, 200.0f }), faint);
    EXPECT_EQ (v.bankRow, 9) << "a delta under 0.01 is ignored";
    // More turns than there are rows to cross (19 up from row 9, then 28 down), so the last ones
    // push against the end and show the clamp.
    for (int i = 0; i < 40; ++i)
        v.mouseWheelMove (mouseAt (v, { 300.0f, 200.0f }), up);
    EXPECT_EQ (v.bankRow, 28);
    for (int i = 0; i < 40; ++i)
        v.mouseWheelMove (mouseAt (v, { 300.0f, 200.0f }), down);
    EXPECT_EQ (v.bankRow, 0);

    // The mini map: its top row clamps to 28, its bottom row gives 0, a row in the middle
    // becomes the second-lowest visible row.
    const auto map = v.miniMapBounds();
    struct MapCase { float y; int row; };
    const float rowH = (float) map.getHeight() / 32.0f;
    // The clicked row, counted from 0 at the bottom, less one becomes the bank row. 10.5 rows up
    // lies in the middle of row 10 and gives 9; the top row 31 would give 30 and clamps to 28; the
    // bottom row would give -1 and clamps to 0.
    for (auto c : { MapCase { (float) map.getY() + 1.0f, 28 }, MapCase { (float) map.getBottom() - 1.0f, 0 },
                    MapCase { (float) map.getBottom() - 10.5f * rowH, 9 } })
    {
        click (v, { (float) map.getCentreX(), c.y });
        EXPECT_EQ (v.bankRow, c.row) << c.y;
    }
    // A drag on the map keeps scrolling; the release ends it.
    v.mouseDown (mouseAt (v, { (float) map.getCentreX(), (float) map.getBottom() - 1.0f }));
    // The press at the bottom has put the bank at 0, so 28 can come only from the drag. The point
    // lies 50 px above the map: once begun, a map drag goes on outside its bounds.
    v.mouseDrag (mouseAt (v, { (float) map.getCentreX(), (float) map.getY() - 50.0f }));
    EXPECT_EQ (v.bankRow, 28);
    v.mouseUp (mouseAt (v, { (float) map.getCentreX(), (float) map.getY() }));
    EXPECT_FALSE (v.draggingMap);
}

TEST_F (AppDrumRackEditorView, PadClicksSelectPlayAndOfferTheirMenus)
{
    auto& v = open();
    std::vector<int> played;
    // Takes the place of the window's handler, so a click is recorded here and no guide note is
    // played.
    v.onAudition = [&played] (int n) { played.push_back (n); };

    // A left click on an empty pad selects and flashes it and plays nothing.
    click (v, padCentre (v, 37));
    EXPECT_EQ (v.selectedNote, 37);
    EXPECT_EQ (v.flashNote, 37);
    EXPECT_TRUE (played.empty());
    ASSERT_TRUE (qtest::pumpUntil ([&v] { return v.flashNote == -1; }, 3000)) << "the flash goes out";

    // A filled pad plays.
    click (v, padCentre (v, 38));
    EXPECT_EQ (played, std::vector<int> { 38 });
    EXPECT_EQ (v.flashNote, 38);

    // The menus, read item by item.
    auto itemsOf = [] (const juce::PopupMenu& m)
    {
        juce::StringArray out;
        // Section headers get a "# " prefix so that the comparison tells a heading from a choice
        // with the same text.
        for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
            out.add ((it.getItem().isSectionHeader ? "# " : "") + it.getItem().text);
        return out;
    };
    const auto filledName = v.padLabel (38);
    // D1 is what note 38 would be called without a name of its own, just as the empty pad 36 reads
    // C1 in its menu.
    EXPECT_NE (filledName, "D1") << "the pad's own name stands in for the note";
    EXPECT_EQ (itemsOf (v.padMenu (36)), juce::StringArray ({ "# C1  (note 36)", "Load sample..." }));
    juce::StringArray filledItems { "Play", "Swap sample...", "Clear pad" };
    filledItems.insert (0, "# " + filledName + "  (note 38)");
    EXPECT_EQ (itemsOf (v.padMenu (38)), filledItems);

    // A right-click selects the pad too and plays nothing.
    played.clear();
    // On a right press the pad's menu may be left open, so the test dismisses active menus before
    // it goes on.
    v.mouseDown (mouseAt (v, padCentre (v, 40), juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (v.selectedNote, 40);
    EXPECT_TRUE (played.empty());
    juce::PopupMenu::dismissAllActiveMenus();

    // The menu's items call back; Play does not flash.
    std::vector<int> cleared;
    v.onClearPad = [&cleared] (int n) { cleared.push_back (n); };
    // The earlier click left 38 flashing and the flash goes out only with time; without this reset
    // the last check could read that old flash.
    v.flashNote = -1;
    // The numbers are the menu's result ids: 1 is Play and 3 is Clear pad.
    v.padMenuChosen (38, 1);
    v.padMenuChosen (38, 3);
    EXPECT_EQ (played, std::vector<int> { 38 });
    EXPECT_EQ (cleared, std::vector<int> { 38 });
    EXPECT_EQ (v.flashNote, -1);

    // A double-click edits a filled pad only.
    std::vector<int> edited;
    v.onEditPad = [&edited] (int n) { edited.push_back (n); };
    v.mouseDoubleClick (mouseAt (v, padCentre (v, 37), {}, 2));
    v.mouseDoubleClick (mouseAt (v, padCentre (v, 38), {}, 2));
    EXPECT_EQ (edited, std::vector<int> { 38 });
}

TEST_F (AppDrumRackEditorView, CellsShowTheirValuesAndCommitOnlyWhatWasDragged)
{
    struct Text { int cell; double value; const char* text; };
    // Edge values matter here. Pan reads C only below 0.005 either side, so 0.005 is already on
    // the right although it shows 0 percent; a choke value below 1 reads OFF; -12.25 shown to one
    // decimal becomes -12.2.
    for (auto t : { Text { 0, 0.0, "+0.0 dB" }, Text { 0, -6.5, "-6.5 dB" }, Text { 0, 12.0, "+12.0 dB" },
                    Text { 1, -0.5, "L50" }, Text { 1, 1.0, "R100" }, Text { 1, 0.004, "C" }, Text { 1, -0.004, "C" },
                    Text { 1, 0.005, "R0" }, Text { 2, 0.0, "+0.0 st" }, Text { 2, -12.25, "-12.2 st" },
                    Text { 3, 0.0, "OFF" }, Text { 3, 0.4, "OFF" }, Text { 3, 1.0, "G1" }, Text { 3, 16.0, "G16" } })
        EXPECT_EQ (DrumRackView::PadWell::textFor (t.cell, t.value), t.text) << t.cell << " " << t.value;

    auto& v = open();
    v.selectedNote = 38;
    v.syncStrip();
    std::vector<juce::String> commits;
    v.onSetPad = [&commits] (int n, const juce::var& s) { commits.push_back (juce::String (n) + " " + juce::JSON::toString (s, true)); };
    auto& well = v.well;
    ASSERT_TRUE (well.isVisible());
    // The strip is the right-hand 232 px and the well is inset by 16, so it starts at x 984. Its
    // 200 x 92 splits into four cells of 100 x 46.
    ASSERT_EQ (well.getBounds(), juce::Rectangle<int> (1200 - 232 + 16, 82, 200, 92));

    // The cell under the point, half-open halves.
    struct Hit { float x, y; int cell; };
    // Cells run left to right, then down. A point on a dividing line belongs to the cell right of
    // or below it: x 100 is cell 1 and y 46 is cell 2, while x 200 is already outside.
    for (auto h : { Hit { 0, 0, 0 }, Hit { 99.9f, 45.9f, 0 }, Hit { 100, 0, 1 }, Hit { 0, 46, 2 }, Hit { 199, 91, 3 },
                    Hit { 200, 10, -1 }, Hit { -1, 10, -1 } })
        EXPECT_EQ (well.cellAt ({ h.x, h.y }), h.cell) << h.x << "," << h.y;

    // CHOKE moves in whole groups: 16 groups over 180 px, so 20 px up is two groups.
    dragBy (well, cellCentre (well, 3), { -4.0f, -11.0f, -20.0f });
    EXPECT_EQ (well.cells[3].value, 2.0);
    ASSERT_EQ (commits.size(), 1u);
    // A commit carries all four cells, not just the dragged one, and choke goes out as a whole
    // number while the others stay decimals.
    EXPECT_EQ (commits[0], R"(38 {"gain_db": 0.0, "pan": 0.0, "tune": 0.0, "choke": 2})");

    // GAIN: 36 dB over 180 px, a tenth of that with shift.
    commits.clear();
    // Each drag starts from the value the last one left. 30 px up at 0.2 dB per px gives 6; 50 px
    // down with shift at 0.02 takes off 1 and gives 5; 400 px up would add 80 and stops at 12.
    dragBy (well, cellCentre (well, 0), { -30.0f });
    EXPECT_NEAR (well.cells[0].value, 6.0, 1e-9);
    dragBy (well, cellCentre (well, 0), { 50.0f }, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (well.cells[0].value, 5.0, 1e-9);
    dragBy (well, cellCentre (well, 0), { -400.0f });
    EXPECT_EQ (well.cells[0].value, 12.0) << "clamped";
    EXPECT_EQ (commits.size(), 3u);

    // A press without a move commits nothing; a double-click commits the default.
    commits.clear();
    click (well, cellCentre (well, 1));
    EXPECT_TRUE (commits.empty());
    well.mouseDoubleClick (mouseAt (well, cellCentre (well, 0), {}, 2));
    ASSERT_EQ (commits.size(), 1u);
    EXPECT_EQ (well.cells[0].value, 0.0);
    EXPECT_TRUE (commits[0].startsWith (R"(38 {"gain_db": 0.0,)")) << commits[0];

    // The chip sends the other one-shot state.
    commits.clear();
    // Read before the press, because the command must carry the opposite of the state shown at
    // that moment.
    const bool lit = v.oneShotChip.lit;
    v.oneShotChip.mouseDown (mouseAt (v.oneShotChip, { 5.0f, 5.0f }));
    ASSERT_EQ (commits.size(), 1u);
    // The chip's command holds open_ended alone, so toggling it does not send the four cell values
    // again.
    EXPECT_EQ (commits[0], juce::String ("38 {\"open_ended\": ") + (lit ? "false" : "true") + "}");
}

TEST_F (AppDrumRackEditorView, AnEmptyPadShowsOnlyLoadAndTheTextsNameTheTrackAndPad)
{
    auto& v = open();
    EXPECT_EQ (v.caption(), juce::String::fromUTF8 ("DRUM RACK \xc2\xb7 KEYS"));
    EXPECT_EQ (v.stripHead(), juce::String::fromUTF8 ("PAD \xc2\xb7 C1  (36)"));

    struct Vis { int note; bool filled; };
    for (auto c : { Vis { 36, false }, Vis { 38, true } })
    {
        v.selectedNote = c.note;
        v.syncStrip();
        // These controls act on a sound that is there, so they show for a filled pad only; Load
        // stays in both cases because it is how an empty pad gets its sound.
        for (juce::Component* comp : { (juce::Component*) &v.well, (juce::Component*) &v.oneShotChip, (juce::Component*) &v.playButton,
                                       (juce::Component*) &v.clearButton, (juce::Component*) &v.editButton })
            EXPECT_EQ (comp->isVisible(), c.filled) << c.note;
        EXPECT_TRUE (v.loadButton.isVisible());
    }

    // The strip of the empty pad, painted: text lies below the name line, where the well
    // would be, and nothing of the well's face is there.
    v.selectedNote = 36;
    v.syncStrip();
    const auto img = v.createComponentSnapshot (v.getLocalBounds(), false);
    int inkRows = 0;
    // Counts pixel rows that hold at least one bright pixel, which is why the inner loop stops at
    // the first. Rows, unlike a pixel count, do not depend on how wide the text is.
    for (int y = 80; y < 110; ++y)
        for (int x = v.well.getX(); x < v.well.getX() + 150; ++x)
            if (img.getPixelAt (x, y).getBrightness() > 0.45f)
            {
                ++inkRows;
                break;
            }
    EXPECT_GT (inkRows, 4) << "the two hint lines";

    // The chooser names the note.
    juce::String title, patterns;
    // The seam records title and patterns and drops the callback, so no file dialog opens and
    // nothing is loaded.
    v.chooserSeam = [&] (const juce::String& t, const juce::String& p, std::function<void (const juce::File&)>) { title = t; patterns = p; };
    v.loadButton.triggerClick();
    // triggerClick() posts the click instead of running it at once, so the message loop has to
    // turn before the title is set.
    ASSERT_TRUE (qtest::pumpUntil ([&title] { return title.isNotEmpty(); }, 10000));
    EXPECT_EQ (title, "Load a sample onto C1");
    EXPECT_EQ (patterns, "*.wav;*.aif;*.aiff;*.mp3;*.flac;*.ogg");

    // Tooltips name the keys as this system does.
    EXPECT_EQ (v.powerButton.getTooltip(),
               juce::String ("Drum kit on / off\nOff = bypass: the kit makes no sound, its pads stay. Ctrl+Z undoes."));
    EXPECT_TRUE (v.powerButton.getTooltip().endsWith ("Ctrl+Z undoes."));
    EXPECT_TRUE (v.well.getTooltip().contains ("(hold Shift for fine steps)"));
    EXPECT_EQ (v.closeButton.getTooltip(), "Close\nGives the mixer band back.");

    // PAD FX sits 8 px under the last button.
    EXPECT_EQ (v.editButton.getBounds().getY(), 242);
    // The button starts at 242 and is 24 px tall, so it ends at 266, and the 8 px gap gives 274.
    EXPECT_EQ (v.padFxTop(), 274);
}

TEST_F (AppDrumRackEditorView, ACellDragWritesThePadLiveForBothKitFormsButNotWhenFrozen)
{
    // The order matters: the engine sampler form must be tried first, as the second pass promotes
    // that same kit.
    for (const bool promoted : { false, true })
    {
        SCOPED_TRACE (promoted ? "drum rack" : "engine sampler kit");
        if (promoted)
            ASSERT_TRUE (ok ("drum_rack.promote", { { "track", "Keys" } }));
        // Puts the gain back to 0, since the first pass leaves it at 9, and does so before the
        // panel opens so that the drag starts from 0.
        ASSERT_TRUE (ok ("sampler.set_sound", { { "track", "Keys" }, { "note", 38 }, { "gain_db", 0.0 } }));
        auto& v = open();
        v.selectedNote = 38;
        v.syncStrip();
        // With no commit handler the release sends no command, so the values read from the kit can
        // come only from the live write. The release must also cope with the callback being null.
        v.onSetPad = nullptr;
        auto& well = v.well;
        const auto at = cellCentre (well, 0);
        const auto held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        well.mouseDown (mouseAt (well, at, held));
        // 45 px up at 0.2 dB per px is 9 dB, checked before the button is released.
        well.mouseDrag (mouseAt (well, at.translated (0.0f, -45.0f), held));
        EXPECT_NEAR (padValues (38)[0], 9.0, 0.05) << "written while the drag runs";
        well.mouseUp (mouseAt (well, at.translated (0.0f, -45.0f)));

        keys->setFrozen (true, te::FreezeType::individualFreeze);
        well.mouseDown (mouseAt (well, at, held));
        // 60 px down would take 12 dB off and write -3 if the freeze were ignored.
        well.mouseDrag (mouseAt (well, at.translated (0.0f, 60.0f), held));
        EXPECT_NEAR (padValues (38)[0], 9.0, 0.05) << "a frozen track is left alone";
        well.mouseUp (mouseAt (well, at.translated (0.0f, 60.0f)));
        // Thawed again so that the next pass can promote the kit and write to the track.
        keys->setFrozen (false, te::FreezeType::individualFreeze);
    }
}

TEST_F (AppDrumRackEditorView, ThePanelClosesOnceItsKitOrTrackIsGone)
{
    // Deleting the track comes last because keys cannot be used after it.
    for (const bool deleteTrack : { false, true })
    {
        SCOPED_TRACE (deleteTrack ? "track deleted" : "kit removed");
        // The first pass ended with a synth on Keys, so the second needs a kit again before there
        // is a panel to open.
        if (deleteTrack)
            ASSERT_TRUE (ok ("track.set_instrument", { { "track", "Keys" }, { "instrument", "drums" } }));
        auto& v = open();
        v.timerTick();
        ASSERT_TRUE (qtest::pumpUntil ([] { return true; }, 100));
        ASSERT_NE (w->drumRackEditor, nullptr) << "a live kit stays";

        if (deleteTrack)
            edit().deleteTrack (keys);
        else
            ASSERT_TRUE (ok ("track.set_instrument", { { "track", "Keys" }, { "instrument", "synth" } }));

        v.timerTick();
        // The close is posted, not done inside the tick, so the view outlives its own call. Once
        // this wait ends, v refers to a panel that is gone.
        ASSERT_TRUE (qtest::pumpUntil ([this] { return w->drumRackEditor == nullptr; }, 3000));
    }
}

TEST_F (AppDrumRackEditorView, ATickReadsTheKitAgainOnlyAfterTheEditChanged)
{
    auto& v = open();
    ASSERT_TRUE (v.padExists (38));
    // Kept only to compare identity: a new read would build new row objects, so the same address
    // means that the rows were not rebuilt.
    auto* rowBefore = v.padFor (38).getDynamicObject();
    v.refreshIfChanged();
    EXPECT_EQ (v.padFor (38).getDynamicObject(), rowBefore) << "an unchanged edit is not read again";

    // A command, an undo and a live write each reach the panel on the next tick.
    ASSERT_TRUE (ok ("sampler.set_sound", { { "track", "Keys" }, { "note", 38 }, { "gain_db", -7.0 } }));
    // The add is the second command, so the single undo below takes back pad 42.
    ASSERT_TRUE (ok ("sampler.add_sound", { { "track", "Keys" }, { "note", 42 }, { "path", hat.getFullPathName() } }));
    v.refreshIfChanged();
    EXPECT_DOUBLE_EQ ((double) v.padFor (38)["gain_db"], -7.0);
    EXPECT_TRUE (v.padExists (42));

    undo().undo();
    v.refreshIfChanged();
    EXPECT_FALSE (v.padExists (42));

    // Calls the live setter directly, with no command, as a cell drag does while it runs.
    dawsession::drumPadLiveSet (*keys, 38, -2.0, 0.0, 0.0, 0);
    // No syncStrip() follows on purpose: the refresh alone must bring the selected pad's new gain
    // into the well.
    v.selectedNote = 38;
    v.refreshIfChanged();
    EXPECT_DOUBLE_EQ ((double) v.padFor (38)["gain_db"], -2.0);
    EXPECT_DOUBLE_EQ (v.well.cells[0].value, -2.0) << "the strip follows";
}

TEST_F (AppDrumRackEditorView, APadsDevicesAreListedUnderItsButtons)
{
    // A second filled pad without extra devices serves as the contrast to 38; it is added first so
    // that the promotion takes in both.
    ASSERT_TRUE (ok ("sampler.add_sound", { { "track", "Keys" }, { "note", 42 }, { "path", hat.getFullPathName() } }));
    ASSERT_TRUE (ok ("drum_rack.promote", { { "track", "Keys" } }));
    auto* rack = dawsession::drumRackInstance (*keys);
    ASSERT_NE (rack, nullptr);
    // A pad's chain number is not its note, so it is looked up in the kit's rows; -1 stays if 38
    // has none and stops the test.
    int chain = -1;
    for (auto& row : dawsession::drumPads (*keys))
        if ((int) row["note"] == 38)
            chain = (int) row["chain"];
    ASSERT_GE (chain, 0);
    auto device = edit().getPluginCache().createNewPlugin (te::VolumeAndPanPlugin::xmlTypeName, {});
    ASSERT_TRUE (dawrack::addPluginToChain (*rack->getRackType(), chain, device, 2));

    auto& v = open();
    ASSERT_GT (v.padFor (38)["devices"].size(), 0);
    // Pad 42 has a sound, yet its list is empty, so a pad's own sound does not count as a device.
    ASSERT_EQ (v.padFor (42)["devices"].size(), 0);

    // Ink in the content column below the last button: the heading and one device line.
    struct Case { int note; bool listed; };
    for (auto c : { Case { 38, true }, Case { 42, false } })
    {
        v.selectedNote = c.note;
        v.syncStrip();
        const auto img = v.createComponentSnapshot (v.getLocalBounds(), false);
        int inkRows = 0;
        for (int y = v.padFxTop(); y < v.padFxTop() + 30; ++y)
            for (int x = v.editButton.getX(); x < v.editButton.getX() + 120; ++x)
                if (img.getPixelAt (x, y).getBrightness() > 0.45f)
                {
                    ++inkRows;
                    break;
                }
        // For 42 the area must stay almost blank, so the heading too is left out when there is
        // nothing to list.
        EXPECT_EQ (inkRows > 4, c.listed) << c.note << ": " << inkRows;
    }
    EXPECT_GE (v.padFxTop(), v.editButton.getBottom() + 8) << "clear of EDIT PAD (SIMPLER)";
}
