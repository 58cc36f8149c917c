// The track header column over a small edit: its rows and their refresh, the row layout,
// folding and renaming, the master row and send knobs, co-edits, geometry, tooltips, spoken
// names and dimming.
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/timeline/TrackHeadColumn.h"

#include "engine/model/EditTracks.h"
#include "engine/model/TrackOutput.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/TrackHeadsPaintFixture.h"
#include "tests/support/EditFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

namespace te = tracktion::engine;

namespace
{
    // Built with fromUTF8 because the literal holds raw UTF-8 bytes, which juce::String's plain
    // char constructor does not accept. The expected tooltips below splice it in.
    const juce::String dash = juce::String::fromUTF8 ("\xe2\x80\x94");

    // Makes a synthetic event with c as both the event component and the originator, so both
    // points are in c's own coordinates. The press and the event share one time, and the drag flag
    // is set exactly when the two points differ, so equal points read as a still press.
    juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> at, juce::Point<float> down, juce::ModifierKeys mods = {},
                              int clicks = 1)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, at, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now,
                                 clicks, at != down);
    }

    /** A control's bounds in the column's coordinates. */
    juce::Rectangle<int> inColumn (juce::Component& control, juce::Component& column)
    {
        // getBounds() is relative to the control's parent, so the parent is the source of the
        // conversion. This compares controls in one coordinate space however deeply they are
        // nested.
        return column.getLocalArea (control.getParentComponent(), control.getBounds());
    }

    // Adds to the shared column fixture a way to make specs by hand, for rows that have no track
    // or device chain behind them.
    class AppTrackHeads : public track_heads_paint::HeadColumnTest
    {
    protected:
        // Fills in only id, name, group flag and depth; the rest of the spec keeps its defaults.
        // The name is what follows the first colon, so "vca:Strings" is named "Strings". With no
        // colon, or nothing after it, the name falls back to the id, so "Loose" stays "Loose".
        static TrackHeadColumn::Spec plain (const juce::String& id, bool group = false, int depth = 0)
        {
            TrackHeadColumn::Spec spec;
            spec.id = id;
            spec.name = id.fromFirstOccurrenceOf (":", false, false);
            spec.name = spec.name.isEmpty() ? id : spec.name;
            spec.isGroup = group;
            spec.depth = depth;
            return spec;
        }
    };
}

//==============================================================================
TEST_F (AppTrackHeads, RowsCarryTheirTooltipsFromTheStart)
{
    juce::Array<TrackHeadColumn::Spec> specs { addTrack ("Kick") };
    // One height per row, in row order. The column works from this layout object rather than from
    // a snapshot: the tests change its fields later and call relayout() to have them taken up.
    layout.heights = { 120 };
    TrackHeadColumn fresh (specs, layout);
    // The row is itself the output key. Its own tooltip, button text, bounds and visibility are
    // those of the key, so row.isVisible() in these tests asks about the key and not about the
    // whole row.
    auto& row = *fresh.rows[0];

    // Read before the column has a size, so these are the texts set at construction. The freeze
    // text is the one that a layout pass replaces further down.
    const std::pair<juce::Component*, juce::String> tips[] {
        { &row, "Output routing" },
        { &row.autoTarget, "Automated parameter (click to choose)" },
        { &row.mute, "Mute" },
        { &row.solo, "Solo" },
        { &row.arm, "Arm for recording" },
        { &row.freeze, "Freeze: commit this track's processing to audio" },
        { &row.power, "Track on / off" },
        { &row.pan, "Pan " + dash + " drag to adjust, double-click to type a value (\"20L\", \"C\"), Alt+double-click to centre" },
        { &row.gain, "Track gain, before this track's devices " + dash + " drag to adjust, double-click to type a value, Alt+double-click for 0 dB" },
        { &row.width, "Stereo width " + dash + juce::String::fromUTF8 (" click: mono \xe2\x86\x94 100%, drag: fine") },
    };

    // The table holds plain Component pointers, so the tooltip interface is reached by a
    // cross-cast. Each control entered in the table has to be a SettableTooltipClient.
    for (auto& [control, tip] : tips)
        EXPECT_EQ (dynamic_cast<juce::SettableTooltipClient*> (control)->getTooltip(), tip);

    // A row without a device chain: its level cell is the volume after the devices.
    ASSERT_NE (specs[0].chain, nullptr);
    juce::Array<TrackHeadColumn::Spec> loose { plain ("Loose") };
    TrackHeadColumn chainless (loose, layout);
    EXPECT_EQ (chainless.rows[0]->gain.getTooltip(), "Volume, after this track's devices " + dash + " drag to adjust, double-click to type a value, Alt+double-click for 0 dB");

    EXPECT_EQ (row.getButtonText(), "Master");
    EXPECT_FALSE (row.autoTarget.isVisible());
    EXPECT_TRUE (row.power.getToggleState());

    // After a lay-out pass the freeze key says whether the track can be frozen.
    fresh.setSize (200, 1200);
    EXPECT_EQ (row.freeze.getTooltip(), "Freeze track");
    // The callback's answer reaches the key through the layout pass, so relayout() has to come
    // between setting it and checking the text and the enabled state.
    fresh.canFreeze = [] (const juce::String&) { return false; };
    fresh.relayout();
    EXPECT_EQ (row.freeze.getTooltip(), "Can't freeze: this track's output feeds another track. Freeze the bus it plays into instead.");
    EXPECT_FALSE (row.freeze.isEnabled());
}

TEST_F (AppTrackHeads, CellTextsAndTypedValues)
{
    // A typed number counts fiftieths of one side: "12L" is -12/50 = -0.24 and "50R" is 1.0. A
    // number without a letter means right, so "25" gives 0.5. Case and surrounding blanks do not
    // matter for the centre.
    const struct { const char* typed; double pan; } pans[] { { "12L", -0.24 }, { "c", 0.0 }, { " C ", 0.0 }, { "50R", 1.0 }, { "25", 0.5 } };

    for (auto& p : pans)
        EXPECT_NEAR (TrackHeadColumn::panFromText (p.typed), p.pan, 1e-9) << p.typed;

    // A typed width is a percentage, limited to 200: "80" gives 0.8, while "250" would be 2.5 and
    // comes out as 2.0. A text starting like "mono" gives 0.
    const struct { const char* typed; double width; } widths[] { { "Mono", 0.0 }, { "250", 2.0 }, { "80", 0.8 }, { "m", 0.0 } };

    for (auto& w : widths)
        EXPECT_NEAR (TrackHeadColumn::widthFromText (w.typed), w.width, 1e-9) << w.typed;

    EXPECT_EQ (TrackHeadColumn::panText (0.0), "C");
    // 0.009 * 50 = 0.45 rounds to no steps at all, so the text is the centre's and not "0R".
    EXPECT_EQ (TrackHeadColumn::panText (0.009), "C");
    EXPECT_EQ (TrackHeadColumn::panText (-1.0), "50L");
    EXPECT_EQ (TrackHeadColumn::panText (1.0), "50R");
    EXPECT_EQ (TrackHeadColumn::panText (-0.24), "12L");
    // 0.4 % rounds to zero and is therefore shown as a word. Other widths are bare percentages
    // with no sign, as 1.25 gives "125".
    EXPECT_EQ (TrackHeadColumn::widthText (0.004), "mono");
    EXPECT_EQ (TrackHeadColumn::widthText (1.25), "125");

    // The cells of a row use those texts.
    auto& c = make ({ addTrack ("Kick") }, { 120 });
    // Set without notification, so only the conversion between value and text is exercised and no
    // edit is sent on.
    c.rows[0]->pan.setValue (-0.5, juce::dontSendNotification);
    EXPECT_EQ (c.rows[0]->pan.getTextFromValue (c.rows[0]->pan.getValue()), "25L");
    EXPECT_NEAR (c.rows[0]->pan.getValueFromText ("12L"), -0.24, 1e-9);
    EXPECT_NEAR (c.rows[0]->width.getValueFromText ("Mono"), 0.0, 1e-9);
}

//==============================================================================
TEST_F (AppTrackHeads, RowLayoutByLaneHeight)
{
    // The heights sit on both sides of two limits: the button line needs more than 40 px and the
    // cells more than 70 px. The output key is still hidden at 71 and shown at 120, so its exact
    // limit is not pinned here. The power key shows at each height tried.
    const struct { int rowH; bool power, buttons, cells, routeKey; } cases[] {
        { 24, true, false, false, false },
        { 40, true, false, false, false },
        { 41, true, true, false, false },
        { 70, true, true, false, false },
        { 71, true, true, true, false },
        { 120, true, true, true, true },
    };

    for (const auto& c : cases)
    {
        // The height goes into the name, so each pass adds a track with a name of its own.
        auto& col = make ({ addTrack ("T" + juce::String (c.rowH)) }, { c.rowH });
        auto& row = *col.rows[0];
        EXPECT_EQ (row.power.isVisible(), c.power) << c.rowH;
        EXPECT_EQ (row.mute.isVisible(), c.buttons) << c.rowH;
        EXPECT_EQ (row.freeze.isVisible(), c.buttons) << c.rowH;
        // The rectangle has to be empty whenever the keys are hidden, so that the two never
        // disagree about whether the line exists.
        EXPECT_EQ (row.buttonLineRect.isEmpty(), ! c.buttons) << c.rowH;
        EXPECT_EQ (row.pan.isVisible(), c.cells) << c.rowH;
        EXPECT_EQ (row.width.isVisible(), c.cells) << c.rowH;
        EXPECT_EQ (row.isVisible(), c.routeKey) << c.rowH;
    }
}

TEST_F (AppTrackHeads, WorkedRowLayoutAndAutomationMode)
{
    layout.lanesTop = 30;
    auto& c = make ({ addTrack ("Kick"), addTrack ("Snare") }, { 100, 120 });
    auto& row = *c.rows[1];
    // Top of the second row: lanesTop 30 plus the first row's 100 px. The expected positions below
    // are offsets from it.
    const int t = 130;

    // The controls span x 6 to 182, 176 px. The four keys are inset by 1 px at each end, leaving
    // 174 px: three of 43 px and a last one of 45 px that takes the remainder. The cells use the
    // full span without gaps, 53 + 75 + 48 = 176.
    const std::pair<juce::Component*, juce::Rectangle<int>> places[] {
        { &row.mute, { 7, t + 24, 43, 22 } },
        { &row.solo, { 50, t + 24, 43, 22 } },
        { &row.arm, { 93, t + 24, 43, 22 } },
        { &row.freeze, { 136, t + 24, 45, 22 } },
        { &row.pan, { 6, t + 50, 53, 36 } },
        { &row.gain, { 59, t + 50, 75, 36 } },
        { &row.width, { 134, t + 50, 48, 36 } },
        { &row.power, { 3, t + 2, 18, 17 } },
    };

    for (auto& [control, bounds] : places)
    {
        EXPECT_TRUE (control->isVisible());
        EXPECT_EQ (inColumn (*control, c), bounds) << control->getTitle();
    }

    // The output key stands alone, centred in the 176 px of controls (measured at the height
    // the key had: its 20 px after the first pass).
    c.relayout();
    const int kw = c.routeKeyWidth (row, 176);
    // The cells end at t + 86, so the key starts 3 px below them. The 6 is the left edge of the
    // controls.
    EXPECT_EQ (inColumn (row, c), juce::Rectangle<int> ((176 - kw) / 2 + 6, t + 89, kw, 20));
    EXPECT_EQ (row.faderLineRect, juce::Rectangle<int> (6, t + 50, 176, 36));
    EXPECT_EQ (row.routeKeyAreaWidth, 176);
    // -1 together with an unset "centred" property marks the key standing alone below the cells.
    // When the row has a sends card the key goes into the card and both values change, as the row
    // kinds test checks.
    EXPECT_EQ (row.routeKeyY, -1);
    EXPECT_FALSE ((bool) row.getProperties()["centred"]);

    // The route key's width is measured in the look-and-feel's font.
    const auto font = row.getLookAndFeel().getTextButtonFont (row, row.getHeight());
    // Text width plus 30 px of padding, but never under 64 px, so a short output name still leaves
    // a usable key.
    EXPECT_EQ (kw, std::max (64, juce::roundToInt (font.getStringWidthFloat ("Master")) + 30));

    // Automation mode puts the chooser under the name strip; switching it off restores the layout.
    c.automationMode = true;
    // The flag acts only through a layout pass. The chooser takes 18 px from t + 23 and pushes the
    // keys down by 21 px, from t + 24 to t + 45.
    c.relayout();
    EXPECT_TRUE (row.autoTarget.isVisible());
    EXPECT_EQ (inColumn (row.autoTarget, c), juce::Rectangle<int> (6, t + 23, 176, 18));
    EXPECT_EQ (inColumn (row.mute, c).getY(), t + 45);
    c.automationMode = false;
    c.relayout();
    // Bounds are compared as well as visibility, because a hidden chooser that still kept its
    // space would leave the keys 21 px too low.
    EXPECT_FALSE (row.autoTarget.isVisible());
    EXPECT_EQ (inColumn (row.mute, c), juce::Rectangle<int> (7, t + 24, 43, 22));
    EXPECT_EQ (inColumn (row.pan, c), juce::Rectangle<int> (6, t + 50, 53, 36));
}

TEST_F (AppTrackHeads, RowKindsReturnsVcasAndGroups)
{
    auto ret = addTrack ("return:Verb");
    auto vca = plain ("vca:Strings");
    auto& c = make ({ addTrack ("Kick"), ret, vca }, { 120, 120, 200 });
    // The first list holds the return ids, the second the letters shown on the knobs, matched by
    // position. Rows get one knob per target, except for return rows.
    c.setSendTargets ({ "Verb" }, { "A" });
    auto& kick = *c.rows[0];
    auto& verb = *c.rows[1];
    auto& strings = *c.rows[2];

    // A return row: mute and solo in a block of at most 46 px, pan and level beside it.
    EXPECT_EQ (verb.buttonLineRect.getWidth(), 46);
    EXPECT_TRUE (verb.mute.isVisible());
    // The 46 px block less 1 px at each end leaves 44 px for the two keys together.
    EXPECT_EQ (inColumn (verb.mute, c).getWidth() + inColumn (verb.solo, c).getWidth(), 44);
    EXPECT_EQ (inColumn (verb.pan, c).getX(), 6 + 46 + 3);
    EXPECT_EQ (inColumn (verb.pan, c).getRight(), inColumn (verb.gain, c).getX());
    // The level cell ends at 182, the same right edge as an ordinary row's controls, so rows of
    // different kinds line up.
    EXPECT_EQ (inColumn (verb.gain, c).getRight(), 6 + 176);

    // The casts give the braced list a single element type, without which it could not be
    // iterated. The last entry is the return row's own output key.
    for (juce::Component* hidden : { (juce::Component*) &verb.arm, (juce::Component*) &verb.freeze,
                                     (juce::Component*) &verb.width, (juce::Component*) &verb })
        EXPECT_FALSE (hidden->isVisible());

    EXPECT_TRUE (verb.sends.isEmpty()) << "a return row never gets knobs";
    EXPECT_EQ (kick.sends.size(), 1);

    // A VCA row: no output key, a card 23 px shorter and an arm that refuses.
    EXPECT_FALSE (strings.isVisible());
    EXPECT_FALSE (strings.arm.isEnabled());
    EXPECT_EQ (strings.arm.getTooltip(), "Can't arm: this isn't a record target.");
    EXPECT_TRUE (kick.arm.isEnabled());
    EXPECT_EQ (kick.arm.getTooltip(), "Arm for recording");

    c.relayout();
    // Both rows need the same height here, so that the difference between the cards comes from the
    // row kind alone: the ordinary row's card also has to hold the output key.
    layout.heights = { 200, 120, 200 };
    c.relayout();
    EXPECT_EQ (kick.sendsCardRect.getHeight() - strings.sendsCardRect.getHeight(), 23);
    EXPECT_TRUE (kick.isVisible());
    EXPECT_TRUE ((bool) kick.getProperties()["centred"]);
    // With a sends card the key is placed from the card's bottom edge instead of following the
    // cells.
    EXPECT_EQ (kick.routeKeyY, kick.sendsCardRect.getBottom() - 26);

    // Adding a group bus narrows every row's controls by 10 px and refuses its arm.
    const int wide = kick.buttonLineRect.getWidth();
    // Bass is outside the group and still loses the 10 px: a single group row anywhere narrows all
    // the rows, which keeps their controls aligned. The earlier width is kept as a plain int, so
    // the comparison needs nothing from the previous column.
    auto& grouped = make ({ addTrack ("bus:Drums", true), addTrack ("Snare", false, 1), addTrack ("Bass") }, { 120, 120, 120 });
    EXPECT_EQ (grouped.rows[2]->buttonLineRect.getWidth(), wide - 10);
    EXPECT_EQ (grouped.rows[0]->arm.getTooltip(),
               "Can't arm: a group bus carries its members' audio and records nothing of its own. Arm the tracks inside it.");
}

TEST_F (AppTrackHeads, SendLinesOverflowAndTheMasterStrip)
{
    auto& c = make ({ addTrack ("Kick") }, { 300 });
    c.setSendTargets ({ "A", "B", "C", "D", "E" }, {});
    auto& row = *c.rows[0];
    int shown = 0;

    for (auto* knob : row.sends)
        shown += knob->isVisible() ? 1 : 0;

    EXPECT_EQ (shown, 5) << "two lines of four and one";
    EXPECT_EQ (row.sendsOverflow, 0);
    // The fifth knob opens the second line, so the difference of their tops is the distance
    // between lines.
    EXPECT_EQ (inColumn (*row.sends[4], c).getY() - inColumn (*row.sends[0], c).getY(), 42);

    // Too low for the second line: one line of four, the overflow line counts 1.
    layout.heights = { 200 };
    // The targets stay as they were; the layout pass alone decides again which knobs fit. Visible
    // knobs and the overflow count must still add up to 5.
    c.relayout();
    shown = 0;

    for (auto* knob : row.sends)
        shown += knob->isVisible() ? 1 : 0;

    EXPECT_EQ (shown, 4);
    EXPECT_EQ (row.sendsOverflow, 1);
    EXPECT_FALSE (row.overflowRect.isEmpty());

    // A knob line scrolled 39 px or more above its area shows no knob at all.
    layout.heights = { 300 };
    // The overflow count covers knobs hidden by scrolling as well as those that do not fit, so
    // here it reaches all five.
    layout.scroll = 150;
    c.relayout();
    EXPECT_EQ (row.sendsOverflow, 5);
    layout.scroll = 0;

    // The master strip hides its cells below 63 px.
    c.setMasterRow (nullptr, nullptr, nullptr);
    // The three null arguments do not suppress the strip: its cells are laid out all the same.
    EXPECT_TRUE (c.masterGain.isVisible());
    EXPECT_FALSE (c.masterFaderRect.isEmpty());
    layout.masterHeight = 62;
    c.relayout();
    EXPECT_FALSE (c.masterGain.isVisible());
    EXPECT_FALSE (c.masterPan.isVisible());
    EXPECT_TRUE (c.masterFaderRect.isEmpty());
}

//==============================================================================
TEST_F (AppTrackHeads, FoldingLanesAndSelectedRows)
{
    auto& c = make ({ addTrack ("Kick"), addTrack ("bus:Drums", true), addTrack ("Snare", false, 1), addTrack ("Bass"),
                      addTrack ("bus:Keys", true) },
                    { 200, 120, 120, 120, 120 }, 300);
    int layoutCalls = 0;
    c.onLayoutChanged = [&] { ++layoutCalls; };

    // Folding sets the lane to 24 px and remembers the 200 px it had; the second call finds it
    // folded and restores that height. Each call reports one layout change.
    c.foldHead (0);
    EXPECT_EQ (layout.heights[0], 24);
    c.foldHead (0);
    EXPECT_EQ (layout.heights[0], 200) << "unfolding brings the height back";
    EXPECT_EQ (layoutCalls, 2);

    // Written straight into the layout, so the column has no earlier height to restore and uses
    // its default.
    layout.heights[3] = 24;
    c.foldHead (3);
    EXPECT_EQ (layout.heights[3], 120) << "a lane never folded in this column opens to 120";
    layout.heights[3] = 26;
    c.foldHead (3);
    EXPECT_EQ (layout.heights[3], 120) << "26 px counts as folded: a fold opens it";

    // Three selected tracks fold together; selected group buses and unselected rows stay.
    c.selectedIds = { "Kick", "Snare", "Bass", "bus:Drums" };
    // Row 3 is part of the selection, so the fold spreads to the selected lanes. Drums is selected
    // too but keeps its 120 px, because a group bus folds through onFoldGroup and not through its
    // lane height.
    c.foldHead (3);
    EXPECT_EQ (layout.heights, (std::vector<int> { 24, 120, 24, 24, 120 }));

    // A row outside the selection folds alone.
    c.selectedIds = { "Kick", "Snare" };
    // The heights are put back by hand, so the check starts with all lanes open whatever the
    // previous fold left behind.
    layout.heights = { 200, 120, 120, 120, 120 };
    c.foldHead (3);
    EXPECT_EQ (layout.heights, (std::vector<int> { 200, 120, 120, 24, 120 }));

    // Two selected groups, one folded and one open: folding the open one folds only it.
    juce::StringArray folded;
    // Group folds are passed on by name, without the "bus:" prefix of the row id; foldedGroups
    // uses the same bare names. The callback here only records them.
    c.onFoldGroup = [&] (const juce::String& g) { folded.add (g); };
    // The clicked group decides the direction for the whole selection. Drums is open, so the
    // action is to fold, and Keys is skipped because it already is. Toggling each one separately
    // would have opened Keys.
    layout.foldedGroups = { "Keys" };
    c.selectedIds = { "bus:Drums", "bus:Keys" };
    c.foldHead (1);
    EXPECT_EQ (folded, juce::StringArray ("Drums"));
    layout.foldedGroups.clear();
    folded.clear();
    c.foldHead (1);
    EXPECT_EQ (folded.joinIntoString (","), "Drums,Keys") << "both open: both fold";

    // The return value tells whether a row with that id exists.
    EXPECT_FALSE (c.foldHeadById ("Nope"));
    EXPECT_TRUE (c.foldHeadById ("Kick"));
}

TEST_F (AppTrackHeads, NameBarsAndTheInlineRename)
{
    auto& c = make ({ addTrack ("Kick"), addTrack ("Bass") }, { 120, 120 }, 300);
    // The bar starts 1 px below the row's top and runs from x 26 to 280 in a 300 px column. A
    // group row takes 10 px off its width, as it does for the controls.
    EXPECT_EQ (c.nameBarRect (1), juce::Rectangle<int> (26, 121, 254, 19));
    auto& grouped = make ({ addTrack ("bus:Drums", true), addTrack ("Bass") }, { 120, 120 }, 300);
    EXPECT_EQ (grouped.nameBarRect (1), juce::Rectangle<int> (26, 121, 244, 19));

    juce::StringArray renames;
    grouped.onRename = [&] (const juce::String& id, const juce::String& name) { renames.add (id + "=" + name); };
    // Neither the master nor an unknown id can be renamed: the call returns false and leaves the
    // field hidden.
    EXPECT_FALSE (grouped.startRename ("master"));
    EXPECT_FALSE (grouped.startRename ("Nope"));
    EXPECT_FALSE (grouped.renameField.isVisible());

    ASSERT_TRUE (grouped.startRename ("Bass"));
    EXPECT_EQ (grouped.renamingId, "Bass");
    EXPECT_TRUE (grouped.renameField.isVisible());
    EXPECT_EQ (grouped.renameField.getText(), "Bass");
    // The name bar with 2 px taken off at each side: 26 + 2 = 28 and 244 - 4 = 240.
    EXPECT_EQ (grouped.renameField.getBounds(), juce::Rectangle<int> (28, 121, 240, 19));
    grouped.renameField.setText (" Bass ");
    grouped.renameField.commit();
    // The first commit ends the edit, so the second must not report again. The text arrives
    // trimmed, and a name that comes out unchanged is still reported.
    grouped.renameField.commit();
    EXPECT_EQ (renames, juce::StringArray ("Bass=Bass"));

    // Escape calls nothing.
    ASSERT_TRUE (grouped.startRename ("Bass"));
    grouped.renameField.setText ("Sub");
    grouped.renameField.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // The message loop is run until the field disappears, so the test does not depend on the
    // hiding being finished inside keyPressed().
    EXPECT_TRUE (qtest::pumpUntil ([&grouped] { return ! grouped.renameField.isVisible(); }, 10000));
    EXPECT_EQ (renames.size(), 1);

    // A commit after the column has gone calls nothing.
    ASSERT_TRUE (grouped.startRename ("Bass"));
    // The action is copied first because the field goes away with the column. After reset() the
    // reference grouped is dangling, so only the copy and the list of renames may be used.
    auto commit = grouped.renameField.commitAction;
    column.reset();
    commit ("Late");
    EXPECT_EQ (renames.size(), 1);
}

TEST_F (AppTrackHeads, ScrollingTheRenamedRowAwayCancelsTheEdit)
{
    // Four lanes of 120 px make 480 px of rows in a 400 px area, so there is something to scroll.
    layout.lanesBottom = 400;
    auto& c = make ({ addTrack ("Kick"), addTrack ("Bass"), addTrack ("Vox"), addTrack ("Keys") }, { 120, 120, 120, 120 });
    int renames = 0;
    c.onRename = [&] (const juce::String&, const juce::String&) { ++renames; };
    ASSERT_TRUE (c.startRename ("Kick"));
    // The tests run the timer's work by hand, which keeps them independent of real time.
    c.timerCallback();
    EXPECT_TRUE (c.renameField.isVisible()) << "still in its area";

    layout.scroll = 10;
    c.relayout();
    c.timerCallback();
    EXPECT_TRUE (c.renameField.isVisible());
    // The field now starts above the lanes' top at -9, but part of the row is still showing, so
    // the edit goes on.
    EXPECT_EQ (c.renameField.getY(), 1 - 10) << "the field follows its row";

    // Past the row's full 120 px, so nothing of it is left in the lanes' area. The edit is
    // cancelled and not committed: a later commit() must report nothing.
    layout.scroll = 130;
    c.relayout();
    c.timerCallback();
    EXPECT_FALSE (c.renameField.isVisible());
    EXPECT_TRUE (c.renamingId.isEmpty());
    c.renameField.commit();
    EXPECT_EQ (renames, 0);
}

//==============================================================================
TEST_F (AppTrackHeads, RefreshFollowsTheModelButNotAHeldCell)
{
    auto spec = addTrack ("Kick");
    auto& c = make ({ spec }, { 120 });
    c.isPlaying = [] { return false; };
    auto& gain = c.rows[0]->gain;

    // Changed on the device chain and not through the cell, so the cell can only learn of it from
    // a refresh.
    spec.chain->setStemGainDb (-6.0f);

    for (int i = 0; i < 6; ++i)
        c.timerCallback();

    EXPECT_NEAR (gain.getValue(), -6.0, 1e-4) << "the first value tick follows the model";

    // Held by the user: the model does not move the cell.
    gain.mouseDown (eventAt (gain, { 5, 5 }, { 5, 5 }));
    spec.chain->setStemGainDb (-12.0f);

    // Twice as many ticks as were enough for the first refresh, so at least one value refresh
    // falls while the cell is held.
    for (int i = 0; i < 12; ++i)
        c.timerCallback();

    EXPECT_NEAR (gain.getValue(), -6.0, 1e-4);
    gain.mouseUp (eventAt (gain, { 5, 5 }, { 5, 5 }));

    for (int i = 0; i < 6; ++i)
        c.timerCallback();

    EXPECT_NEAR (gain.getValue(), -12.0, 1e-4) << "the next value tick after the release takes the model's";

    // Keys follow the track ten times a second.
    spec.track->setMute (true);

    for (int i = 0; i < 6; ++i)
        c.timerCallback();

    EXPECT_TRUE (c.rows[0]->mute.getToggleState());

    // An empty edit gives a column with no rows, whose ticks do nothing else.
    auto& empty = make ({}, {});
    // The tick count shows that the callback still runs its course when there are no rows to
    // refresh.
    for (int i = 0; i < 8; ++i)
        empty.timerCallback();
    EXPECT_TRUE (empty.rows.isEmpty());
    EXPECT_EQ (empty.tick, 8);
}

TEST_F (AppTrackHeads, FrozenDownstreamLocksLevelAndWidth)
{
    auto lead = addTrack ("Lead");
    auto bus = addTrack ("bus:Synths", true);
    auto a = addTrack ("A");
    auto b = addTrack ("B");
    // The bus and B get no rows in the column below. The lock therefore has to be found by
    // following the tracks' outputs through the edit, not by looking at neighbouring rows.
    dynamic_cast<te::AudioTrack*> (lead.track)->getOutput().setOutputToTrack (bus.track);
    bus.track->setFrozen (true, te::FreezeType::groupFreeze);
    // A and B feed each other, so the search for a frozen track downstream has to end by itself.
    // Neither is frozen, so it must also find nothing.
    dynamic_cast<te::AudioTrack*> (a.track)->getOutput().setOutputToTrack (b.track);
    dynamic_cast<te::AudioTrack*> (b.track)->getOutput().setOutputToTrack (a.track);

    auto& c = make ({ lead, a }, { 120, 120 });

    for (int i = 0; i < 6; ++i)
        c.timerCallback();

    auto& locked = *c.rows[0];
    EXPECT_FALSE (locked.gain.isEnabled());
    EXPECT_FALSE (locked.width.isEnabled());
    EXPECT_NEAR (locked.gain.getAlpha(), 0.45f, 1.0f / 255.0f) << "the lock's dimming outlives the row dimming";
    EXPECT_TRUE (locked.gain.getTooltip().startsWith ("Frozen " + dash + " the level is locked\nThis track's group is frozen: it plays its freeze file"));
    EXPECT_TRUE (locked.width.getTooltip().startsWith ("Frozen " + dash + " the width is locked"));
    EXPECT_TRUE (c.rows[1]->gain.isEnabled()) << "a routing loop locks nothing";
    EXPECT_FLOAT_EQ (c.rows[1]->gain.getAlpha(), 1.0f);

    // Dimmed by a group focus, the locked cells keep their 0.45 on top.
    layout.focusedGroup = "Other";
    // Neither row belongs to the focused group, so both take the 0.62. The locked cell multiplies
    // it with its own factor: 0.45 * 0.62 = 0.279.
    c.applyRowAlpha();
    EXPECT_NEAR (locked.gain.getAlpha(), 0.45f * 0.62f, 1.0f / 255.0f);
    EXPECT_NEAR (c.rows[1]->gain.getAlpha(), 0.62f, 1.0f / 255.0f);

    // A locked level springs back and reports nothing.
    int coedits = 0;
    c.onCoedit = [&] (const juce::String&) { ++coedits; };
    // The synchronous notification runs the cell's change handler before setValue() returns, as a
    // user's edit would. The handler has to restore the track's level and skip the co-edit report.
    locked.gain.setValue (-20.0, juce::sendNotificationSync);
    EXPECT_NEAR (locked.gain.getValue(), TrackHeadColumn::gainOf (lead), 1e-6);
    EXPECT_EQ (coedits, 0);
}

TEST_F (AppTrackHeads, ArmTooltipWhileReceivingMidi)
{
    auto& c = make ({ addTrack ("Keys") }, { 120 });
    bool armed = false;
    // Captures the flag by reference, so changing it later changes the answer at the next refresh
    // without setting the callback again.
    c.isArmed = [&] (const juce::String&) { return armed; };
    c.isReceivingMidi = [] (const juce::String&) { return true; };

    for (int i = 0; i < 6; ++i)
        c.timerCallback();

    EXPECT_EQ (c.rows[0]->arm.getTooltip(), "Arm for recording") << "receiving counts only on an armed row";
    armed = true;

    for (int i = 0; i < 6; ++i)
        c.timerCallback();

    EXPECT_TRUE (c.rows[0]->arm.hint);
    EXPECT_EQ (c.rows[0]->arm.getTooltip(),
               "Receiving MIDI: the selected MIDI track plays and records your keyboard. Click to arm it explicitly");
}

TEST_F (AppTrackHeads, MeterBallistics)
{
    // silent keeps the default peaks, which the expected values below treat as a floor of -100 dB.
    // over goes above full scale on the left channel only, which is enough to latch the mark.
    LiveMeters::Snapshot loud, silent, zero, over;
    loud.peakDbL = -6.0f;
    loud.peakDbR = -12.0f;
    zero.peakDbL = zero.peakDbR = 0.0f;
    over.peakDbL = 0.1f;

    TrackHeadColumn::MeterState m;
    // Times are in milliseconds. The last argument tells whether the previous tick had a live
    // signal; false makes the hold and the clip mark start over. A clipAt of 0 means no mark.
    TrackHeadColumn::meterTick (m, zero, 1000, false);
    EXPECT_EQ (m.clipAt, 0) << "exactly 0 dBFS does not latch the clip mark";
    TrackHeadColumn::meterTick (m, over, 1016, true);
    EXPECT_EQ (m.clipAt, 1016);
    // 4016 - 1016 is exactly 3000 ms and still holds the mark; one millisecond more clears it.
    TrackHeadColumn::meterTick (m, silent, 4016, true);
    EXPECT_EQ (m.clipAt, 1016) << "held for 3000 ms after the last one";
    TrackHeadColumn::meterTick (m, silent, 4017, true);
    EXPECT_EQ (m.clipAt, 0);

    // The peaks rise fast and fall slowly; the RMS follows at 0.3.
    TrackHeadColumn::MeterState p;
    TrackHeadColumn::meterTick (p, loud, 100, false);
    // A rise covers 0.6 of the distance: from -100 towards -6 it reaches -43.6. The snapshot sets
    // no RMS, so that value stays at the floor. The fall on the next tick covers 0.11 of the
    // distance, to about -49.8.
    EXPECT_NEAR (p.peakL, -100.0f + 94.0f * 0.6f, 1e-4);
    EXPECT_NEAR (p.rmsL, -100.0f, 1e-4);
    const float before = p.peakL;
    TrackHeadColumn::meterTick (p, silent, 116, true);
    EXPECT_NEAR (p.peakL, before + (-100.0f - before) * 0.11f, 1e-4);

    // The hold stays for 1500 ms, then falls at most 12 dB per 0.25 s even after a pause.
    TrackHeadColumn::MeterState h;
    TrackHeadColumn::meterTick (h, loud, 1000, false);
    // The hold takes the louder channel at once, -6 rather than -12, without the smoothing applied
    // to the peaks.
    EXPECT_FLOAT_EQ (h.heldPeak, -6.0f);
    TrackHeadColumn::meterTick (h, silent, 2499, true);
    EXPECT_FLOAT_EQ (h.heldPeak, -6.0f);
    // Only the time since the previous tick counts: 1 ms at 12 dB a second is 0.012 dB. For the
    // next tick the elapsed time is capped at 0.25 s, which gives 3 dB however long the pause was.
    TrackHeadColumn::meterTick (h, silent, 2500, true);
    EXPECT_FLOAT_EQ (h.heldPeak, -6.0f - 12.0f * 0.001f);
    TrackHeadColumn::meterTick (h, silent, 60000, true);
    EXPECT_FLOAT_EQ (h.heldPeak, -6.0f - 12.0f * 0.001f - 3.0f) << "a long pause still falls only 3 dB";

    // A tick after a silent one starts the hold and the clip latch afresh.
    TrackHeadColumn::meterTick (h, silent, 60016, false);
    // With the previous tick marked as silent, the old hold near -9 dB is dropped at once and
    // replaced by the current level and time.
    EXPECT_FLOAT_EQ (h.heldPeak, -100.0f);
    EXPECT_EQ (h.heldAt, 60016);
}

//==============================================================================
TEST_F (AppTrackHeads, SendKnobsTheirLabelsTextsAndShiftDrag)
{
    auto& none = make ({ addTrack ("Kick"), addTrack ("return:Verb") }, { 120, 120 });
    // A return row in the column does not create knobs by itself; they come from the list of
    // targets.
    none.setSendTargets ({}, {});
    EXPECT_TRUE (none.rows[0]->sends.isEmpty());

    juce::StringArray ids, labels;

    // One more than the alphabet, so the last letter wraps to "A" and two knobs share a label.
    // Knobs therefore have to be told apart by return id and not by letter.
    for (int i = 0; i < 27; ++i)
    {
        ids.add ("R" + juce::String (i));
        labels.add (juce::String::charToString ((juce::juce_wchar) ('A' + i % 26)));
    }

    auto& c = make ({ addTrack ("Bass"), addTrack ("return:Verb") }, { 420, 120 });
    // Set before the knobs are made, as no tick runs before their values are read. -60 dB is the
    // off position and reads as minus infinity, while -59.4 must still read as a number.
    c.sendLevelOf = [] (const juce::String&, const juce::String& r) { return r == "R1" ? -59.4f : -60.0f; };
    c.setSendTargets (ids, labels);
    auto& row = *c.rows[0];
    ASSERT_EQ (row.sends.size(), 27);
    EXPECT_EQ (row.sends[0]->label, "A");
    EXPECT_EQ (row.sends[25]->label, "Z");
    EXPECT_EQ (row.sends[26]->label, "A");
    EXPECT_TRUE (c.rows[1]->sends.isEmpty());
    EXPECT_EQ (row.sends[0]->getTextFromValue (row.sends[0]->getValue()), juce::String::fromUTF8 ("\xe2\x88\x92\xe2\x88\x9e dB"));
    EXPECT_EQ (row.sends[1]->getTextFromValue (row.sends[1]->getValue()), "-59.4 dB");
    EXPECT_TRUE ((bool) row.sends[0]->getProperties()["uxAttached"]);

    auto& verb = make ({ addTrack ("Lead") }, { 120 });
    verb.setSendTargets ({ "Verb" }, { "A" });
    auto& knob = *verb.rows[0]->sends[0];
    // The literal is split before "60" because a hex escape takes in all the hex digits that
    // follow; joined, the digits would become part of the last byte's escape.
    EXPECT_EQ (knob.getTooltip(), "Send A " + dash + juce::String::fromUTF8 (" Verb (\xe2\x88\x92" "60 dB = off)"));

    // Shift-dragging 50 px moves the knob as far as a plain 10 px drag.
    float moved = 0.0f;
    verb.onSendLevel = [&] (const juce::String&, const juce::String&, float dB) { moved = dB; };
    // Each drag starts again from -30 dB, set without notification, so the two results can be
    // compared. The pointer moves up by dy, and the value is read after the release.
    const auto drag = [&knob] (float dy, bool shift)
    {
        knob.setValue (-30.0, juce::dontSendNotification);
        const juce::Point<float> from { 13.0f, 13.0f };
        const auto mods = shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier)
                                : juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        knob.mouseDown (eventAt (knob, from, from, mods));
        knob.mouseDrag (eventAt (knob, from.translated (0.0f, -dy), from, mods));
        knob.mouseUp (eventAt (knob, from.translated (0.0f, -dy), from, mods));
        return knob.getValue();
    };
    const double plain = drag (10.0f, false);
    const double slow = drag (50.0f, true);
    // Without this check a knob that never moved would pass the comparison below.
    EXPECT_GT (plain, -30.0);
    EXPECT_NEAR (slow, plain, 1e-9);
    // The callback saw the last drag, so this ties the reported level to the value the knob ended
    // on.
    EXPECT_NEAR (moved, (float) slow, 1e-4);
}

TEST_F (AppTrackHeads, CoeditsOfTheMasterAndEscapedIds)
{
    // The name holds a space, brackets and a slash. In the request the space becomes %20 and the
    // slash %2F, which keeps it from reading as a path separator; the brackets stay as they are.
    auto lead = addTrack ("Lead (Dry)/2");
    auto& c = make ({ lead }, { 120 });
    c.setMasterRow (nullptr, nullptr, nullptr);
    juce::StringArray sent;
    c.onCoedit = [&] (const juce::String& s) { sent.add (s); };

    // The change handler runs inside setValue(), so the report can be checked straight away. Gain
    // is written with two decimals, pan and width with three.
    c.masterGain.setValue (-6.0, juce::sendNotificationSync);
    EXPECT_EQ (sent, juce::StringArray ("/api/set_stem?stem=master&gain_db=-6.00"));

    sent.clear();
    c.rows[0]->pan.setValue (0.25, juce::sendNotificationSync);
    c.rows[0]->width.setValue (1.5, juce::sendNotificationSync);
    EXPECT_EQ (sent.joinIntoString ("|"), "/api/set_stem?stem=Lead%20(Dry)%2F2&pan=0.250|/api/set_stem?stem=Lead%20(Dry)%2F2&width=1.500");
    // Reporting an edit does not replace making it: the track's volume plugin and the chain must
    // hold the new values too.
    EXPECT_NEAR (dynamic_cast<te::AudioTrack*> (lead.track)->getVolumePlugin()->getPan(), 0.25, 1e-6);
    EXPECT_NEAR (lead.chain->getStemWidth(), 1.5, 1e-6);

    // Without onMute the row mutes the track itself and reports it.
    sent.clear();
    // Imitates a click in two steps: the key's state changes first, then its handler runs and acts
    // on the new state.
    c.rows[0]->mute.setToggleState (true, juce::dontSendNotification);
    c.rows[0]->mute.onClick();
    // false asks for the track's own mute, leaving out any muting by the track it plays into.
    EXPECT_TRUE (lead.track->isMuted (false));
    EXPECT_EQ (sent, juce::StringArray ("/api/set_stem?stem=Lead%20(Dry)%2F2&muted=true"));
}

//==============================================================================
TEST_F (AppTrackHeads, GeometryTable)
{
    layout.lanesTop = 10;
    layout.lanesBottom = 510;
    // The last argument pins one row, here the return, to the bottom of the lanes. The small
    // heights test the limits: a card is 5 px lower than its row, so 7 px leaves 2 and 5 px leaves
    // 0. The meter's height would be negative there and must come out as 0.
    auto& c = make ({ addTrack ("Kick"), addTrack ("Snare"), addTrack ("Tiny"), addTrack ("return:Verb") }, { 120, 7, 5, 44 }, 200, 1);

    EXPECT_EQ (c.cardRect (1).getHeight(), 2);
    EXPECT_EQ (c.cardRect (2).getHeight(), 0);
    EXPECT_EQ (c.nameBarHeight (2), 0);
    EXPECT_EQ (c.meterRectFor (2).getHeight(), 0);
    EXPECT_EQ (c.cardRect (0), juce::Rectangle<int> (2, 11, 196, 115));
    EXPECT_EQ (c.meterRectFor (0), juce::Rectangle<int> (186, 10 + 19 + 4, 8, 118 - 19 - 9)) << "6 px from the right edge";

    // An index before the first row counts as the first. Index 3 does name a row, but a pinned
    // one, so there is no scrolling track below that line.
    EXPECT_EQ (c.trackBelowLine (-3), "Kick");
    EXPECT_EQ (c.trackBelowLine (2), "Tiny");
    EXPECT_EQ (c.trackBelowLine (3), "") << "after the last scrolling row";
    // The bands share out the 500 px between lanesTop and lanesBottom: the pinned row gets its 44
    // px at the bottom, and the scrolling rows get the 456 px above it.
    EXPECT_EQ (c.rowBand (0), juce::Rectangle<int> (0, 10, 200, 500 - 44));
    EXPECT_EQ (c.rowBand (3), juce::Rectangle<int> (0, 510 - 44, 200, 44));
    EXPECT_EQ (c.railRowAt ({ 195, 20 }), -1) << "no group rows";

    // With a group row every card loses 10 px; its rail runs to the last member's card bottom.
    layout.lanesTop = 0;
    auto& g = make ({ addTrack ("bus:Drums", true), addTrack ("Kick", false, 1), addTrack ("Snare", false, 1), addTrack ("Bass") },
                    { 120, 100, 100, 120 });
    EXPECT_EQ (g.cardRect (3).getWidth(), 186);
    EXPECT_EQ (g.railRowAt ({ 190, 0 }), 0);
    // Kick's card ends at 216 and Snare's starts at 221, so 219 lies between them. The rail has to
    // be continuous there.
    EXPECT_EQ (g.railRowAt ({ 190, 219 }), 0) << "the gap between member cards counts";
    EXPECT_EQ (g.railRowAt ({ 190, g.cardBottom (2) }), 0);
    // The lower end is inclusive: the card's bottom line itself still hits the rail and the next
    // pixel does not.
    EXPECT_EQ (g.railRowAt ({ 190, g.cardBottom (2) + 1 }), -1);
    EXPECT_EQ (g.railRowAt ({ 187, 50 }), -1) << "left of the gutter";

    // The footer zones exist only when height - footer top - 4 > 4.
    g.setSize (200, layout.lanesBottom + layout.masterHeight + 8);
    // 8 - 4 is not above 4, so there is no cell; 9 px is the first height that gives one, of a
    // single pixel.
    EXPECT_EQ (g.footerCellSize(), 0);
    EXPECT_TRUE (g.cornerCell().isEmpty());
    g.setSize (200, layout.lanesBottom + layout.masterHeight + 9);
    EXPECT_EQ (g.footerCellSize(), 1);
}

TEST_F (AppTrackHeads, TooltipsOfThePaintedParts)
{
    auto& c = make ({ addTrack ("bus:Drums", true), addTrack ("Kick", false, 1), addTrack ("Bass") }, { 120, 120, 120 });
    const int footer = layout.lanesBottom + layout.masterHeight;
    const int d = c.footerCellSize();
    // The footer points in the table only mean something when the footer has cells, so the test
    // stops here if it has none.
    ASSERT_GT (d, 0);

    // The points assume rows of 120 px from y 0: (40, 125) is in the second row's name bar, and
    // (100, 300) falls inside the Bass row where no painted part has a tooltip.
    const struct { juce::Point<int> at; juce::String tip; } cases[] {
        { { 195, 5 }, "Group rail " + dash + " Drums\nIt runs from the bus down past its last member, so you can see what belongs to it."
                                            " Click anywhere on it to fold or unfold the group; right-click for the bus's own menu." },
        { { 40, 125 }, "Track name\nKick\nDouble-click the name to rename it. Right-click the head for the track menu." },
        { { 5, footer + 3 }, "Grid " + dash + " the arrangement's snap division.\nClick for the grid menu: a fixed value, adaptive, triplets, or snap off." },
        { c.fitWidthButton().getCentre(), "Fit width " + dash + " zoom the arrangement so the whole song fits the window." },
        { c.fitHeightButton().getCentre(), "Fit height " + dash + " size every track so they all fit without scrolling." },
        { c.meterRectFor (2).getCentre(), "Level " + dash + " this track's output, post-fader and post-pan.\nClick to reset the peak-hold line." },
        { { 100, 300 }, "" },
    };

    for (auto& tc : cases)
        EXPECT_EQ (c.tooltipAt (tc.at), tc.tip) << tc.at.toString();

    // A name bar scrolled out of its band has no tooltip there.
    layout.lanesTop = 100;
    c.relayout();
    EXPECT_EQ (c.tooltipAt ({ 40, 105 }), "Track name\nDrums\nDouble-click the name to rename it. Right-click the head for the track menu.");
    // The bar now starts at 91, so y 95 lies on it but above lanesTop at 100, outside the
    // scrolling rows' band. No relayout() is needed: the lookup reads the scroll position at the
    // time of the call.
    layout.scroll = 10;
    EXPECT_EQ (c.tooltipAt ({ 40, 95 }), "");

    // A footer of 8 px or less has no grid, W or H tooltips.
    c.setSize (200, layout.lanesBottom + layout.masterHeight + 8);
    EXPECT_EQ (c.tooltipAt ({ 5, layout.lanesBottom + layout.masterHeight + 2 }), "");

    layout.lanesTop = 0;
    layout.scroll = 0;
    // The master's text leaves out the double-click hint, in keeping with startRename() refusing
    // that id.
    auto& m = make ({ plain ("master") }, { 120 });
    EXPECT_EQ (m.tooltipAt ({ 40, 5 }), "Track name\nmaster\nRight-click the head for its menu.");
}

TEST_F (AppTrackHeads, SpokenNames)
{
    auto unnamed = addTrack ("Kick");
    // Only the displayed name is cleared; the id stays "Kick" and is what the spoken name has to
    // fall back on.
    unnamed.name = {};
    auto& c = make ({ unnamed, addTrack ("Bass") }, { 120, 120 });
    c.setSendTargets ({ "Verb", "Hall" }, { "A", "B" });
    c.setMasterRow (nullptr, nullptr, nullptr);

    EXPECT_EQ (c.rows[0]->mute.getTitle(), "Mute, Kick") << "an empty name speaks the id";
    EXPECT_EQ (c.rows[1]->arm.getTitle(), "Record arm, Bass");
    EXPECT_EQ (c.rows[1]->getTitle(), "Output, Bass");
    EXPECT_EQ (c.rows[1]->width.getTitle(), "Stereo width, Bass");
    // Spoken by the return's id and not by the letter on the knob, which would mean little when
    // heard alone.
    EXPECT_EQ (c.rows[1]->sends[1]->getTitle(), "Send to Hall, Bass");
    EXPECT_EQ (c.masterPan.getTitle(), "Pan, Master");
    EXPECT_EQ (c.masterGain.getTitle(), "Volume, Master");

    // A knob without a return id is named by its number.
    c.rows[1]->sends.add (new TrackHeadColumn::SendKnob());
    // The added knob has no title yet, so the naming has to run again. Its index 2 is spoken as 3,
    // counting from one.
    c.nameForSpeech();
    EXPECT_EQ (c.rows[1]->sends[2]->getTitle(), "Send to 3, Bass");
}

TEST_F (AppTrackHeads, RowDimmingByGroupFocusAndProcessing)
{
    auto idle = addTrack ("Idle");
    idle.track->setProcessing (false);
    // Depth 1 right after the bus makes this row a member of Drums. It separates the two reasons
    // for dimming: it is not processing, but it is inside the focused group.
    auto idleInDrums = addTrack ("Tom", false, 1);
    idleInDrums.track->setProcessing (false);
    auto& c = make ({ addTrack ("bus:Drums", true), addTrack ("Kick", false, 1), idleInDrums, addTrack ("Bass"), idle },
                    { 120, 120, 120, 120, 120 });

    c.applyRowAlpha();
    // Component alpha is kept in steps of 1/255.
    const float step = 1.0f / 255.0f;
    EXPECT_NEAR (c.rows[3]->mute.getAlpha(), 1.0f, step);
    EXPECT_NEAR (c.rows[4]->mute.getAlpha(), 0.55f, step);

    layout.focusedGroup = "Drums";
    c.applyRowAlpha();
    // Two factors multiply: 0.62 for a row outside the focused group and 0.55 for a track that is
    // not processing. Tom gets only the second, Bass only the first, and Idle both: 0.62 * 0.55 =
    // 0.341.
    const float expected[] { 1.0f, 1.0f, 0.55f, 0.62f, 0.62f * 0.55f };

    for (int k = 0; k < 5; ++k)
    {
        EXPECT_NEAR (c.rows[k]->gain.getAlpha(), expected[k], step) << k;
        EXPECT_NEAR (c.rows[k]->sends.isEmpty() ? c.rows[k]->pan.getAlpha() : c.rows[k]->sends[0]->getAlpha(), expected[k], step) << k;
        // stripAlpha is held as a plain number and not as component alpha, so it is checked much
        // more tightly than the steps of 1/255 allow.
        EXPECT_NEAR (c.rows[k]->power.stripAlpha, expected[k], 1e-6) << k;
    }

    EXPECT_NEAR (expected[4], 0.341f, 1e-6);
}

TEST_F (AppTrackHeads, ScreenshotOfTheColumn)
{
    layout.lanesTop = 20;
    auto& c = make ({ addTrack ("bus:Drums", true), addTrack ("Kick", false, 1), addTrack ("Snare", false, 1), addTrack ("Bass"),
                      addTrack ("return:Verb") },
                    { 120, 120, 70, 160, 60 }, 200, 1);
    c.setSendTargets ({ "Verb" }, { "A" });
    c.setMasterRow (nullptr, nullptr, nullptr);
    c.setSize (200, 720);
    // Changed after the column was sized, so the relayout() below is needed for the pinned return
    // row and the master strip to move to their new places.
    layout.lanesBottom = 600;
    c.relayout();

    // Renders the column into an image without a window. The pixels compared below are one inside
    // the first row's card, which starts at y 21, and one above lanesTop at 20, where only the
    // background shows. Comparing them with each other ties the test to no particular colour.
    const auto image = c.createComponentSnapshot (c.getLocalBounds());
    ASSERT_TRUE (qtest::x11::saveScreenshotImage (image, "track-heads-column.png"));

    // The rows' cards carry their colours over the column's background.
    EXPECT_NE (image.getPixelAt (100, 60), image.getPixelAt (100, 10));
}
