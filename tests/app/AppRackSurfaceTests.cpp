// The rack surface with hand-made descriptions: its structure signature and when it rebuilds,
// its layout, the "+ CHAIN" zone and its drops, the chain columns and device rows, and the
// macro bank with its labels and the preset prompts.
#include "tests/app/AppRackSurfaceFixture.h"

#include "daw/look/Alerts.h"
#include "daw/look/PelPalette.h"

using namespace app_rack_surface_tests;

TEST_F (AppRackSurface, TheSignatureHoldsNamesStatesAndTargetsOnly)
{
    // The description carries a volume, a knob value and a target's chain, slot and param numbers,
    // and none of them may turn up in the signature. What stays is the rack name, then a bar
    // before each chain and before the "m:" part; a failed device is marked "!".
    const auto d = desc (R"({"name":"Rack","chains":[{"name":"Chain 1","volume_db":-4,"devices":[
                              {"name":"EQ","kind":"device"},{"name":"Pad","failed":true}]}],
                            "macros":[{"name":"Macro 1","value":0.3,"targets":[{"param_name":"Cutoff","chain":0,"slot":0,"param":1}]}]})");
    EXPECT_EQ (RackSurface::structureSig (d), "Rack|Chain 1:EQ,Pad!,|m:Macro 1Cutoff,");
    // A missing rack name leaves nothing before the first bar, a quarantined device is marked "?",
    // and without macros the "m:" part is left out altogether.
    EXPECT_EQ (RackSurface::structureSig (desc (R"({"chains":[{"name":"A","devices":[{"name":"X","quarantined":true}]}]})")), "|A:X?,");
    EXPECT_EQ (RackSurface::structureSig (juce::var()), "");
}

TEST_F (AppRackSurface, OnlyAChangeOfStructureRebuilds)
{
    // "from" is a piece of the twoChainJson() text and "to" its replacement, so each case changes
    // one thing in an otherwise equal description. "rebuilds" says whether that thing belongs to
    // the signature.
    struct Case { const char* name; const char* from; const char* to; bool rebuilds; };
    const Case cases[] = {
        { "volume", R"("volume_db":-3.0)", R"("volume_db":-9.0)", false },
        { "pan", R"("pan":-0.25)", R"("pan":0.5)", false },
        { "mute", R"("mute":false)", R"("mute":true)", false },
        { "solo", R"("name":"High")", R"("name":"High","solo":true)", false },
        { "macro value", R"("value":0.5)", R"("value":0.9)", false },
        { "rack name", R"("name":"Wide")", R"("name":"Narrow")", true },
        { "chain name", R"("name":"Low")", R"("name":"Lows")", true },
        { "device name", R"("name":"Comp")", R"("name":"Comp 2")", true },
        { "device order", R"({"name":"EQ","slot":0,"kind":"device","device":"eq","device_index":0,"occ":0},
                {"name":"Pad","slot":1,"kind":"plugin"})", R"({"name":"Pad","slot":0,"kind":"plugin"},
                {"name":"EQ","slot":1,"kind":"device","device":"eq","device_index":0,"occ":0})", true },
        { "failed", R"({"name":"Pad","slot":1,"kind":"plugin"})", R"({"name":"Pad","slot":1,"kind":"plugin","failed":true})", true },
        { "quarantined", R"({"name":"Pad","slot":1,"kind":"plugin"})", R"({"name":"Pad","slot":1,"kind":"plugin","quarantined":true})", true },
        { "macro name", R"("name":"Macro 1")", R"("name":"Tone")", true },
        { "macro targets", R"({"param_name":"Drive","chain":0,"slot":1,"param":2},)", "", true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto base = twoChainJson();
        // Guards the table against the fixture: if the text no longer held "from", the replacement
        // would change nothing, and the cases that expect no rebuild would pass without testing
        // anything.
        ASSERT_TRUE (base.contains (c.from));
        surface->setRack (desc (base));
        // A SafePointer turns null when its component is deleted, so it tells whether the column
        // and the knob themselves survived. A plain address could be reused by the new component
        // and look unchanged.
        juce::Component::SafePointer<juce::Component> firstColumn (surface->columns[0]), firstKnob (surface->macroKnobs[0]);
        // Counted after the base description is in, so that its own layout is not taken for one
        // caused by the change.
        const int before = layouts;

        surface->setRack (desc (base.replace (c.from, c.to)));
        EXPECT_EQ (layouts > before, c.rebuilds);
        EXPECT_EQ (firstColumn == nullptr, c.rebuilds);
        EXPECT_EQ (firstKnob == nullptr, c.rebuilds);
        // Empties the surface, so the next case's base description is a change of structure again
        // and starts from newly built columns and knobs.
        surface->setRack (desc ("{}"));
    }

    // The value refresh carries the values in.
    surface->setRack (desc (twoChainJson()));
    // Same names, devices and targets as the call before, so this goes through the refresh and not
    // a rebuild. The added mute has to reach the name's colour on that path too.
    surface->setRack (desc (twoChainJson().replace (R"("volume_db":-3.0,"pan":-0.25)", R"("volume_db":-9.0,"pan":0.5,"mute":true)")
                                          .replace (R"("value":0.2)", R"("value":0.75)")));
    EXPECT_DOUBLE_EQ (column (0).fader.getValue(), -9.0);
    EXPECT_DOUBLE_EQ (column (0).volumeCell.getValue(), -9.0);
    EXPECT_DOUBLE_EQ (column (0).panCell.getValue(), 0.5);
    EXPECT_EQ (column (0).nameLabel.findColour (juce::Label::textColourId), PelPalette::textDim);
    EXPECT_DOUBLE_EQ (surface->macroKnobs[1]->getValue(), 0.75);
    // The refresh sets faders, cells and knobs without notifying. If it notified, each description
    // coming in would send its values back out as commands.
    EXPECT_TRUE (issued.empty()) << "a refresh issues nothing: " << last();
}

TEST_F (AppRackSurface, ARefreshLeavesAControlInADragAlone)
{
    surface->setRack (desc (twoChainJson()));
    // These references are held through the whole test. That works because the descriptions used
    // here differ in values alone, so no setRack after the first one rebuilds the controls.
    auto& fader = column (0).fader;
    auto& cell = column (1).volumeCell;
    auto& knob = *surface->macroKnobs[0];
    // Gives each of the three controls a new value: -3.0 becomes -20.0 in chain 0, 0.0 becomes
    // -20.0 in chain 1, and the first macro goes from 0.5 to 0.05.
    const auto louder = twoChainJson().replace (R"("volume_db":-3.0)", R"("volume_db":-20.0)")
                                      .replace (R"("volume_db":0.0)", R"("volume_db":-20.0)")
                                      .replace (R"("value":0.5)", R"("value":0.05)");

    // The drag goes from "from" to "to" in the control's own coordinates, with a stop halfway for
    // the refresh. The fader is dragged sideways, the cell and the knob upwards.
    struct Case { const char* name; juce::Component* control; juce::Point<int> from, to; std::function<double()> value; double refreshed; };
    const Case cases[] = {
        { "fader", &fader, { fader.getWidth() / 2, 2 }, { fader.getWidth() / 2 + 20, 2 }, [&] { return fader.getValue(); }, -20.0 },
        { "level cell", &cell, { 10, 8 }, { 10, -12 }, [&] { return cell.getValue(); }, -20.0 },
        { "macro knob", &knob, { 5, 5 }, { 5, -25 }, [&] { return knob.getValue(); }, 0.05 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Puts the starting values back, so that the later refresh has something to change in this
        // control.
        surface->setRack (desc (twoChainJson()));
        mouse.down (*c.control, c.from);
        mouse.drag (*c.control, (c.from + c.to) / 2);
        const double during = c.value();
        // Without a held button the next setRack would be an ordinary refresh, and the check after
        // it would say nothing about drags.
        ASSERT_TRUE (c.control->isMouseButtonDown());
        surface->setRack (desc (louder));
        EXPECT_DOUBLE_EQ (c.value(), during) << "not overwritten while held";
        mouse.drag (*c.control, c.to);
        // Moving on from halfway must still change the value: the refresh may neither overwrite
        // the control nor end the drag that is under way.
        EXPECT_NE (c.value(), during) << "the drag goes on";
        mouse.up (*c.control, c.to);
        surface->setRack (desc (louder));
        EXPECT_NEAR (c.value(), c.refreshed, 1.0e-9) << "released, it follows the description again";
    }
}

TEST_F (AppRackSurface, EmptyAndOverfullDescriptions)
{
    surface->setRack (desc ("{}"));
    EXPECT_EQ (layouts, 0) << "an empty first description matches the empty signature";
    EXPECT_TRUE (surface->macroKnobs.isEmpty());

    surface->setRack (desc (R"({"name":"Bare"})"));
    // A rack name alone is already a structure, so this builds and reports one layout although
    // there are no chains to show.
    EXPECT_EQ (layouts, 1);
    EXPECT_TRUE (surface->columns.isEmpty());
    EXPECT_EQ (surface->chainCountText(), juce::String::fromUTF8 ("CHAINS \xc2\xb7 0"));
    EXPECT_TRUE (surface->newChainZone.isVisible());
    // The zone is 44 px wide at the right edge, so its left is 880 - 44 = 836. It starts at 19,
    // under the caption row, and takes the remaining 300 - 19 = 281 px.
    EXPECT_EQ (surface->newChainZone.getBounds(), juce::Rectangle<int> (880 - 44, 19, 44, 281));
    EXPECT_EQ (surface->macrosCaption.caption, juce::String::fromUTF8 ("MACROS \xe2\x96\xb8"));

    juce::String macros;
    // Ten macros, M0 to M9, with values 0.0 to 0.9 and targets P0 to P9, two more than the bank
    // shows. Value and target name follow the index, so the checks can tell which macro ended up
    // on which knob.
    for (int m = 0; m < 10; ++m)
        macros << (m > 0 ? "," : "") << R"({"name":"M)" << m << R"(","value":)" << (m / 10.0)
               << R"(,"targets":[{"param_name":"P)" << m << R"(","chain":0,"slot":0,"param":)" << m << "}]}";
    surface->setRack (desc (R"({"name":"Many","macros":[)" + macros + "]}"));
    ASSERT_EQ (surface->macroKnobs.size(), 8);
    ASSERT_EQ (surface->macroLabels.size(), 8);
    EXPECT_DOUBLE_EQ (surface->macroKnobs[7]->getValue(), 0.7);
    EXPECT_EQ (surface->macroLabels[7]->targetName, "P7");

    // Going from ten macros to two keeps eight knobs. Those without a macro must read 0 and be
    // unmapped, with nothing left of M2 to M7 from the description before.
    surface->setRack (desc (twoChainJson()));
    ASSERT_EQ (surface->macroKnobs.size(), 8);
    for (int m = 2; m < 8; ++m)
    {
        EXPECT_DOUBLE_EQ (surface->macroKnobs[m]->getValue(), 0.0) << m;
        EXPECT_FALSE (surface->macroLabels[m]->mapped()) << m;
    }
}

TEST_F (AppRackSurface, TheMacroSwitchFoldsEverySurface)
{
    surface->setRack (desc (twoChainJson()));
    const int before = layouts;
    // A second surface with no rack and outside the host window. The clicks below never reach it,
    // so a change in its bank can come from the shared flag alone.
    RackSurface other;
    other.setBounds (0, 0, 600, 200);
    EXPECT_EQ (other.macroBankArea.getWidth(), 104);

    mouse.click (surface->macrosCaption, { 10, 8 });
    EXPECT_TRUE (RackSurface::macrosOpen);
    EXPECT_EQ (surface->macrosCaption.caption, juce::String::fromUTF8 ("MACROS \xe2\x96\xbe"));
    EXPECT_EQ (layouts, before + 1);
    EXPECT_EQ (surface->macroBankArea.getWidth(), 216);
    // The flag is read when a surface lays itself out. The click does that for the clicked
    // surface; the other one is laid out by hand here before its width is checked.
    other.resized();
    EXPECT_EQ (other.macroBankArea.getWidth(), 216) << "the fold state is shared";

    mouse.click (surface->macrosCaption, { 10, 8 }, {}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (RackSurface::macrosOpen) << "only the left button switches";
    mouse.click (surface->macrosCaption, { 10, 8 });
    EXPECT_FALSE (RackSurface::macrosOpen);
    EXPECT_EQ (surface->macrosCaption.caption, juce::String::fromUTF8 ("MACROS \xe2\x96\xb8"));
}

TEST_F (AppRackSurface, TheLayoutSharesTheWidth)
{
    surface->setRack (desc (twoChainJson()));
    // The two widths sit on either side of the hint's limit: hidden at 591, shown at 592. The
    // caption starts at 111, the 104 px of the folded bank plus a 7 px gap.
    surface->setSize (591, 300);
    EXPECT_EQ (surface->captionArea, juce::Rectangle<int> (111, 0, 430, 17));
    EXPECT_FALSE (surface->showsDropHint());
    surface->setSize (592, 300);
    EXPECT_TRUE (surface->showsDropHint());

    surface->setSize (700, 300);
    EXPECT_EQ (surface->saveButton.getBounds(), juce::Rectangle<int> (659, 1, 40, 15));
    EXPECT_EQ (surface->macroBankArea, juce::Rectangle<int> (0, 19, 104, 281));
    EXPECT_EQ (surface->newChainZone.getBounds(), juce::Rectangle<int> (656, 19, 44, 281));
    // The columns are 228 px wide and 7 px apart: 111 + 228 + 7 = 346. The second ends at 574, so
    // they don't stretch to fill the space up to the zone at 656.
    EXPECT_EQ (column (0).getBounds(), juce::Rectangle<int> (111, 19, 228, 281));
    EXPECT_EQ (column (1).getBounds(), juce::Rectangle<int> (346, 19, 228, 281));

    // Too narrow for three columns of 150: the right ones shrink to nothing, the zone stays.
    surface->setRack (desc (R"({"name":"T","chains":[{"name":"A"},{"name":"B"},{"name":"C"}]})"));
    // The zone starts at 420 - 44 = 376, and the columns may reach to 7 px before it, 369. Column
    // 0 takes 111 to 261 and column 1 starts at 268, which leaves it 369 - 268 = 101 px and column
    // 2 none.
    surface->setSize (420, 300);
    EXPECT_EQ (column (0).getBounds(), juce::Rectangle<int> (111, 19, 150, 281));
    EXPECT_EQ (column (1).getBounds(), juce::Rectangle<int> (268, 19, 101, 281));
    EXPECT_EQ (column (2).getWidth(), 0);
    EXPECT_EQ (surface->newChainZone.getBounds(), juce::Rectangle<int> (376, 19, 44, 281));
}

TEST_F (AppRackSurface, TheNewChainZone)
{
    surface->setRack (desc (twoChainJson()));
    auto& zone = surface->newChainZone;
    mouse.click (zone, { 20, 100 });
    ASSERT_EQ (issued.size(), 1u);
    EXPECT_TRUE (is (issued[0], "rack.chain_add", "{}"));

    struct Case { const char* drop; std::vector<std::pair<const char*, const char*>> commands; };
    // The new chain's index is the number of chains described, here 2, because the surface gets no
    // fresh description between the two commands. A built-in device is dragged as
    // "rackdev:chain:native:device", a hosted plug-in as "rackdev:chain:slot". Text that fits
    // neither form must issue nothing, not even the chain_add, or an empty chain would be left
    // behind.
    const Case cases[] = {
        { "pelbrowser:plugin:QTestGain", { { "rack.chain_add", "{}" }, { "rack.plugin_add", R"({"name":"QTestGain","chain":2})" } } },
        { "pelbrowser:device:comp", { { "rack.chain_add", "{}" }, { "rack.device_add", R"({"device":"comp","chain":2})" } } },
        { "rackdev:0:native:4", { { "rack.chain_add", "{}" },
                                  { "rack.device_move", R"({"from_chain":0,"from_device":4,"to_index":-1,"to_chain":2})" } } },
        { "rackdev:1:3", { { "rack.chain_add", "{}" }, { "rack.plugin_move", R"({"from_chain":1,"from_slot":3,"to_slot":-1,"to_chain":2})" } } },
        { "rackdev:0", {} },
        { "rackdev:0:1:2:3", {} },
        { "rackdev:0:plugin:4", {} },
        { "somethingelse:1", {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.drop);
        issued.clear();
        // Interest goes by the prefix alone, so a malformed "rackdev:0" is still accepted as a
        // source and is turned down in itemDropped. "somethingelse:1" is not of interest, yet
        // dropping it directly must be harmless as well.
        EXPECT_EQ (zone.isInterestedInDragSource (drag (c.drop)), juce::String (c.drop).startsWith ("pelbrowser:") || juce::String (c.drop).startsWith ("rackdev:"));
        zone.itemDragEnter (drag (c.drop));
        EXPECT_TRUE (zone.dragOver);
        zone.itemDropped (drag (c.drop));
        EXPECT_FALSE (zone.dragOver);
        // Has to stop the test on a mismatch, since the loop below uses the same index for both
        // lists.
        ASSERT_EQ (issued.size(), c.commands.size());
        for (size_t i = 0; i < issued.size(); ++i)
            EXPECT_TRUE (is (issued[i], c.commands[i].first, c.commands[i].second));
    }

    // Three chains: the moved row lands in chain 3.
    surface->setRack (desc (R"({"name":"T","chains":[{"name":"A"},{"name":"B"},{"name":"C"}]})"));
    issued.clear();
    zone.itemDropped (drag ("rackdev:0:native:4"));
    ASSERT_EQ (issued.size(), 2u);
    EXPECT_TRUE (is (issued[1], "rack.device_move", R"({"from_chain":0,"from_device":4,"to_index":-1,"to_chain":3})"));

    // The arpeggiator is refused with a note.
    juce::StringArray notes;
    surface->onStatus = [&] (const juce::String& t) { notes.add (t); };
    issued.clear();
    zone.itemDropped (drag ("pelbrowser:device:arp"));
    // The refusal comes before the chain is added: a dropped arpeggiator leaves no new chain, just
    // the note.
    EXPECT_TRUE (issued.empty());
    EXPECT_EQ (notes, juce::StringArray (juce::String::fromUTF8 ("MIDI FX go on the track, ahead of the instrument \xe2\x80\x94 not in a rack chain")));
}

TEST_F (AppRackSurface, DropsOnAColumnLandAtTheRowUnderThePointer)
{
    surface->setRack (desc (R"({"name":"T","chains":[
        {"name":"A","devices":[{"name":"X","kind":"device","device_index":0},{"name":"Y","slot":1}]},{"name":"Empty"}]})"));
    auto& col = column (0);
    // Rows start under the 28-px header and a 5-px gap: row 0 at 34 to 60, row 1 at 65 to 91.
    ASSERT_EQ (col.rowsArea.getY(), 34);
    // Row 1 starts at 34 + 26 + 5 = 65, so rows repeat every 31 px. The y values in the table rest
    // on this, which is why it is checked before they are used.
    ASSERT_EQ (col.rows[1]->getY(), 65);

    // "y" is in the column's own coordinates and "position" is the slot sent with the command,
    // where -1 means after the last device. Pointing at a row gives that row's index in its lower
    // half too: 54 lies in row 0 (34 to 60) and gives 0. The third case is at 34 + 62 + 2 = 98,
    // past the end of row 1 at 91.
    struct Case { int column; int y; int position; };
    const Case cases[] = {
        { 0, 54, 0 },                                   // the lower half of the first row
        { 0, 66, 1 },
        { 0, 34 + 31 * 2 + 2, -1 },                     // below the last row
        { 0, col.addHintArea.getCentreY(), -1 },        // on "+ DEVICE"
        { 0, 10, 0 },                                   // over the header
        { 1, 10, -1 }, { 1, 60, -1 }, { 1, 200, -1 },   // an empty column
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.column) + " at " + juce::String (c.y));
        issued.clear();
        auto& target = column (c.column);
        target.itemDragEnter (drag ("pelbrowser:device:eq", { 20, c.y }));
        EXPECT_EQ (target.dropIndex, c.position);
        target.itemDropped (drag ("pelbrowser:device:eq", { 20, c.y }));
        // -2 stands for no drag over the column. It has to differ from -1, which is a real drop
        // position.
        EXPECT_EQ (target.dropIndex, -2);
        ASSERT_EQ (issued.size(), 1u);
        EXPECT_TRUE (is (issued[0], "rack.device_add",
                         R"({"chain":)" + juce::String (c.column) + R"(,"slot":)" + juce::String (c.position) + R"(,"device":"eq"})"));
    }

    struct Drop { const char* text; const char* key; const char* args; };
    // All three are dropped at y 70, inside row 1, so each asks for position 1, under the argument
    // name its command uses: slot, to_index or to_slot. The second moves a device within its own
    // chain, and its index is sent as pointed at, not corrected for the row that leaves its place.
    const Drop drops[] = {
        { "pelbrowser:plugin:Lush Verb", "rack.plugin_add", R"({"chain":0,"slot":1,"name":"Lush Verb"})" },
        { "rackdev:0:native:0", "rack.device_move", R"({"from_chain":0,"from_device":0,"to_chain":0,"to_index":1})" },
        { "rackdev:1:2", "rack.plugin_move", R"({"from_chain":1,"from_slot":2,"to_chain":0,"to_slot":1})" },
    };

    for (auto& d : drops)
    {
        issued.clear();
        col.itemDropped (drag (d.text, { 20, 70 }));
        ASSERT_EQ (issued.size(), 1u) << d.text;
        EXPECT_TRUE (is (issued[0], d.key, d.args));
    }

    issued.clear();
    // One text for each way to be turned down: too few parts, an unknown word where "native"
    // belongs, the arpeggiator, and a foreign prefix. No onStatus is set in this test, so the
    // arpeggiator's refusal has to work without a listener.
    for (auto* bad : { "rackdev:0", "rackdev:0:x:1", "pelbrowser:device:arp", "file:/tmp/a.wav" })
        col.itemDropped (drag (bad, { 20, 70 }));
    EXPECT_TRUE (issued.empty()) << last();

    // A drag that leaves without dropping must clear the position as well, or the column would
    // keep marking a place for a drop that isn't coming.
    col.itemDragEnter (drag ("pelbrowser:device:eq", { 20, 40 }));
    col.itemDragExit (drag ("pelbrowser:device:eq"));
    EXPECT_EQ (col.dropIndex, -2);
}

TEST_F (AppRackSurface, TheColumnsControlsIssueChainCommands)
{
    surface->setRack (desc (twoChainJson()));
    auto& low = column (0);

    // Levels are rounded to one decimal before they are sent: -6.04 goes out as -6.0. The cell
    // beside the fader takes the rounded value without notifying, so one movement gives one
    // command and not two.
    low.fader.setValue (-6.04, juce::sendNotificationSync);
    ASSERT_EQ (issued.size(), 1u);
    EXPECT_TRUE (is (issued[0], "rack.chain_set", R"({"chain":0,"volume_db":-6.0})"));
    EXPECT_DOUBLE_EQ (low.volumeCell.getValue(), -6.0);

    issued.clear();
    // The same in the other direction: -3.46 typed in the cell is sent as -3.5, and the fader
    // follows silently.
    low.volumeCell.setValue (-3.46, juce::sendNotificationSync);
    ASSERT_EQ (issued.size(), 1u);
    EXPECT_TRUE (is (issued[0], "rack.chain_set", R"({"chain":0,"volume_db":-3.5})"));
    EXPECT_DOUBLE_EQ (low.fader.getValue(), -3.5);
    EXPECT_EQ (low.volumeCell.getTextFromValue (-3.46), "-3.5");
    EXPECT_EQ (low.volumeCell.getTextFromValue (0.0), "0.0");

    issued.clear();
    low.panCell.setValue (0.333, juce::sendNotificationSync);
    ASSERT_EQ (issued.size(), 1u);
    EXPECT_TRUE (is (issued[0], "rack.chain_set", R"({"chain":0,"pan":0.33})"));

    struct Pan { double value; const char* text; };
    // The text is the position in per cent with its side. -0.004 is 0.4 % to the left, which
    // rounds to 0 and therefore reads "C" and not "0L".
    for (auto p : { Pan { -1.0, "100L" }, Pan { -0.004, "C" }, Pan { 0.5, "50R" }, Pan { -0.25, "25L" } })
        EXPECT_EQ (low.panCell.getTextFromValue (p.value), p.text) << p.value;

    struct Click { juce::Button* button; const char* args; const char* key; };
    // The chain "Low" has neither mute nor solo in its description, which counts as off, so a
    // click on either asks for true. The remove button names its chain by the column's index.
    const Click clicks[] = {
        { &low.muteButton, R"({"chain":0,"mute":true})", "rack.chain_set" },
        { &low.soloButton, R"({"chain":0,"solo":true})", "rack.chain_set" },
        { &column (1).removeButton, R"({"chain":1})", "rack.chain_remove" },
    };

    for (auto& c : clicks)
    {
        issued.clear();
        mouse.click (*c.button, { 5, 5 });
        ASSERT_EQ (issued.size(), 1u) << c.args;
        EXPECT_TRUE (is (issued[0], c.key, c.args));
    }

    issued.clear();
    // A blank chain name is trimmed to an empty one and still sent, unlike a blank preset name,
    // which saves nothing.
    low.nameLabel.setText ("   ", juce::sendNotificationSync);
    ASSERT_EQ (issued.size(), 1u);
    EXPECT_TRUE (is (issued[0], "rack.chain_set", R"({"chain":0,"name":""})"));
    issued.clear();
    low.nameLabel.setText ("  Sub  ", juce::sendNotificationSync);
    EXPECT_TRUE (is (issued.at (0), "rack.chain_set", R"({"chain":0,"name":"Sub"})"));
}

TEST_F (AppRackSurface, AMutedChainIsDrawnDim)
{
    surface->setRack (desc (twoChainJson().replace (R"("mute":false)", R"("mute":true)")));
    // Calls the column's own paint and leaves out its child components, so the sampled pixel shows
    // the deck and the shade without rows or buttons over them.
    auto paintColumn = [] (RackSurface::ChainColumn& c)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        c.paint (g);
        return image;
    };

    auto& muted = column (1);
    auto& open = column (0);
    EXPECT_EQ (muted.nameLabel.findColour (juce::Label::textColourId), PelPalette::textDim);
    EXPECT_EQ (open.nameLabel.findColour (juce::Label::textColourId), PelPalette::text);
    EXPECT_EQ (muted.muteButton.findColour (juce::TextButton::buttonColourId), PelPalette::accent.withAlpha (0.55f));
    EXPECT_EQ (open.muteButton.findColour (juce::TextButton::buttonColourId), PelPalette::panel);

    // The deck beside the rows: plain on the open chain, under the 35 % shade on the muted one.
    const auto plainDeck = paintColumn (open).getPixelAt (3, 150);
    const auto dimDeck = paintColumn (muted).getPixelAt (3, 150);
    EXPECT_EQ (plainDeck, PelPalette::deck);
    // The expected colour is worked out from the palette by laying 35 % of the background over the
    // deck. The tolerance of 2 allows for rounding in the blend, and the last check makes sure it
    // cannot pass off an unshaded deck as a shaded one.
    const auto shaded = PelPalette::deck.overlaidWith (PelPalette::bg.withAlpha (0.35f));
    EXPECT_NEAR (dimDeck.getRed(), shaded.getRed(), 2);
    EXPECT_NEAR (dimDeck.getGreen(), shaded.getGreen(), 2);
    EXPECT_NE (dimDeck, plainDeck);
}

TEST_F (AppRackSurface, FlaggedRowsShowABadgeAndSayWhy)
{
    surface->setRack (desc (R"({"name":"T","chains":[{"name":"A","devices":[
        {"name":"Lush Verb","slot":0,"quarantined":true},{"name":"Old Synth Pad","slot":1,"failed":true},{"name":"EQ","kind":"device"}]}]})"));
    // The part all rows share. A flagged row puts its reason between the name and this text, an
    // ordinary one has the name alone before it.
    const auto tail = juce::String::fromUTF8 ("\nDrag to move it to another chain or along this one; double-click opens its editor; the \xc3\x97 removes it");
    struct Case { int row; const char* badge; juce::String tooltip; };
    const Case cases[] = {
        { 0, "QUARANTINED", "Lush Verb - quarantined after a crash: it is not loaded" + tail },
        { 1, "NOT LOADED", "Old Synth Pad - this plug-in did not load: it is passing audio through" + tail },
        { 2, "", "EQ" + tail },
    };

    for (auto& c : cases)
    {
        auto& row = *column (0).rows[c.row];
        EXPECT_EQ (row.badgeText(), c.badge);
        EXPECT_EQ (row.getTooltip(), c.tooltip);

        for (int width : { 200, 90, 40 })
        {
            row.setSize (width, 26);
            // The width left for name and badge together. For a row of 200 px it is 200 - 19 - 6 =
            // 175, so the badge may take at most 87; for 40 px it is 15 and the badge gets at most
            // 7. Whatever the badge doesn't use goes to the name, so the two always add up to this
            // width.
            const int f = juce::jmax (juce::jmax (width - 19, 0) - 6, 0);
            EXPECT_LE (row.badgeArea().getWidth(), f / 2) << width;
            EXPECT_EQ (row.nameArea().getWidth() + row.badgeArea().getWidth(), f);
            EXPECT_EQ (row.badgeArea().isEmpty(), juce::String (c.badge).isEmpty() || f < 2);
        }
    }
}

TEST_F (AppRackSurface, RowsDragRemoveAndOpen)
{
    surface->setRack (desc (twoChainJson()));
    auto& eq = *column (0).rows[0];     // built-in, device 0 of chain 0
    auto& pad = *column (0).rows[1];    // hosted, slot 1 of chain 0
    auto& comp = *column (1).rows[0];   // built-in, device 0 of chain 1
    const auto cross = eq.killZone().getCentre();

    // Press on ×, drag away: no drag; released outside the zone: nothing removed.
    mouse.down (eq, cross);
    // 30 px is far beyond the distance that starts a drag, so it is the press on the cross that
    // prevents one here. Letting go outside the cross then calls the removal off.
    mouse.drag (eq, cross - juce::Point<int> (30, 0));
    EXPECT_FALSE (host.isDragAndDropActive());
    mouse.up (eq, cross - juce::Point<int> (30, 0));
    EXPECT_TRUE (issued.empty()) << last();

    struct Remove { RackSurface::DeviceRow* row; const char* key; const char* args; };
    for (auto r : { Remove { &eq, "rack.device_remove", R"({"chain":0,"device_index":0})" },
                    Remove { &pad, "rack.plugin_remove", R"({"chain":0,"slot":1})" } })
    {
        // The kind of row decides the command: a built-in device is removed by its device_index, a
        // hosted plug-in by its slot. The surface is not given a new description afterwards, so
        // the rows stay and can be dragged below.
        issued.clear();
        mouse.click (*r.row, r.row->killZone().getCentre());
        ASSERT_EQ (issued.size(), 1u);
        EXPECT_TRUE (is (issued[0], r.key, r.args));
    }

    // A drag of 5 px starts the row's drag.
    struct Drag { RackSurface::DeviceRow* row; const char* description; };
    for (auto d : { Drag { &comp, "rackdev:1:native:0" }, Drag { &pad, "rackdev:0:1" } })
    {
        mouse.down (*d.row, { 30, 12 });
        mouse.drag (*d.row, { 33, 12 });
        EXPECT_FALSE (host.isDragAndDropActive()) << "3 px is not a drag yet";
        mouse.drag (*d.row, { 36, 12 });
        EXPECT_TRUE (host.isDragAndDropActive());
        EXPECT_EQ (host.getCurrentDragDescription().toString(), d.description);
        mouse.up (*d.row, { 36, 12 });
        // Waits for the drag to be over before the next row is pressed; otherwise its check that 3
        // px is not yet a drag would see the one before.
        qtest::pumpUntil ([this] { return ! host.isDragAndDropActive(); }, 2000);
    }
    EXPECT_EQ (eq.dragDescription(), "rackdev:0:native:0");

    std::vector<juce::String> opened;
    surface->onOpenPlugin = [&] (int chain, int slot) { opened.push_back ("plugin " + juce::String (chain) + " " + juce::String (slot)); };
    surface->onOpenDevice = [&] (int chain, const juce::String& type, int occ)
    {
        opened.push_back ("device " + juce::String (chain) + " " + type + " " + juce::String (occ));
    };
    mouse.doubleClick (pad, { 30, 12 });
    mouse.doubleClick (comp, { 30, 12 });
    // A hosted plug-in is opened by chain and slot, a built-in one by chain, device type and
    // "occ". The compressor has device_index 0 and occ 1, so the final 1 shows which of the two is
    // passed on.
    EXPECT_EQ (opened, (std::vector<juce::String> { "plugin 0 1", "device 1 comp 1" }));
}

TEST_F (AppRackSurface, TheMacroKnobsAndLabels)
{
    surface->setRack (desc (twoChainJson()));
    // Macro values are rounded to three decimals before they are sent, finer than the one decimal
    // of a level and the two of a pan.
    surface->macroKnobs[0]->setValue (0.12345, juce::sendNotificationSync);
    ASSERT_EQ (issued.size(), 1u);
    EXPECT_TRUE (is (issued[0], "rack.macro_set", R"({"macro":0,"value":0.123})"));
    EXPECT_DOUBLE_EQ ((double) issued[0].args["value"], 0.123);

    auto& mapped = *surface->macroLabels[1];
    EXPECT_EQ (mapped.targetName, "Cutoff") << "the first of three targets";
    EXPECT_EQ (surface->macroKnobs[1]->getTooltip(), juce::String::fromUTF8 ("Macro 2 \xe2\x86\x92 Cutoff"));
    EXPECT_EQ (surface->macroKnobs[0]->getTooltip(), "Macro 1 (unmapped: click its number, then touch a control)");

    issued.clear();
    // The right end of a mapped label removes the target it shows. The command names that target,
    // chain 1, slot 0, param 3, and the macro's other two are not mentioned.
    mouse.click (mapped, { mapped.getWidth() - 3, 4 });
    ASSERT_EQ (issued.size(), 1u);
    EXPECT_TRUE (is (issued[0], "rack.macro_unmap", R"({"macro":1,"chain":1,"slot":0,"param":3})"));

    std::vector<int> armed;
    surface->onArmMacro = [&] (int m) { armed.push_back (m); };
    auto& third = *surface->macroLabels[2];
    EXPECT_TRUE (third.compact);
    // Moves the pointer off the label first, because a folded, unmapped label shows different text
    // while the pointer is over it.
    mouse.move (*surface, { 400, 290 });
    EXPECT_EQ (third.shownText(), "3") << "folded and not under the pointer: its number";
    mouse.move (third, { 5, 4 });
    EXPECT_EQ (third.shownText(), "MAP");
    mouse.click (third, { 5, 4 });
    // The callback just records the request, so the test sets the armed macro itself. With macro 2
    // armed, a click on its label asks for -1, to disarm, while a click on another label's left
    // part asks for that macro.
    surface->armedMacro = 2;
    EXPECT_EQ (third.shownText(), juce::String::fromUTF8 ("TOUCH\xe2\x80\xa6"));
    mouse.click (third, { 5, 4 });
    mouse.click (mapped, { 2, 4 });
    EXPECT_EQ (armed, (std::vector<int> { 2, -1, 1 }));

    surface->armedMacro = -1;
    mouse.click (surface->macrosCaption, { 5, 5 });
    mouse.move (*surface, { 400, 290 });
    EXPECT_FALSE (third.compact);
    EXPECT_EQ (third.shownText(), "MAP") << "the open bank always offers MAP";
}

TEST_F (AppRackSurface, TheBanksGeometry)
{
    surface->setRack (desc (twoChainJson()));
    // The height is chosen so that the bank divides evenly: 139 - 19 = 120, less 8 is 112, which
    // gives four rows of 28 or two of 56. Across, (104 - 8) / 2 = 48 and (216 - 8) / 4 = 52.
    surface->setSize (600, 139);
    ASSERT_EQ (surface->macroBankArea, juce::Rectangle<int> (0, 19, 104, 120));
    const auto knobAt = [this] (int j) { return surface->macroKnobs[j]->getBounds(); };
    const auto labelAt = [this] (int j) { return surface->macroLabels[j]->getBounds(); };

    // Folded, four rows of two: rh 28, cw 48, k 16, s 14, top 19 + 5.
    EXPECT_EQ (knobAt (0), juce::Rectangle<int> (21, 24, 14, 14));
    EXPECT_EQ (knobAt (7), juce::Rectangle<int> (69, 24 + 84, 14, 14));
    EXPECT_EQ (labelAt (0), juce::Rectangle<int> (4, 39, 48, 10));
    EXPECT_EQ (labelAt (5), juce::Rectangle<int> (52, 39 + 56, 48, 10));

    // Open, two rows of four: rh 56, cw 52, k 42, s 36, top 19 + 7.
    RackSurface::macrosOpen = true;
    // Setting the flag directly lays nothing out, unlike a click on the caption, so the new
    // geometry needs this call.
    surface->resized();
    ASSERT_EQ (surface->macroBankArea, juce::Rectangle<int> (0, 19, 216, 120));
    EXPECT_EQ (knobAt (0), juce::Rectangle<int> (12, 26, 36, 36));
    EXPECT_EQ (knobAt (5), juce::Rectangle<int> (64, 26 + 56, 36, 36));
    EXPECT_EQ (labelAt (0), juce::Rectangle<int> (4, 26 + 39, 52, 11));
    EXPECT_EQ (labelAt (7), juce::Rectangle<int> (160, 26 + 56 + 39, 52, 11));
}

TEST_F (AppRackSurface, SavingAsAPreset)
{
    std::vector<dawalerts::Shown> shown;
    std::vector<std::function<void (int)>> pending;
    // Takes the place of the real alert windows: each prompt is noted and its reply kept, so the
    // test decides when, and in what order, prompts are answered.
    dawalerts::setResponder ([&] (const dawalerts::Shown& s, std::function<void (int)> reply)
    {
        shown.push_back (s);
        pending.push_back (reply);
    });

    surface->setRack (desc (twoChainJson()));
    auto typeAndAnswer = [&] (const juce::String& typed, int result)
    {
        ASSERT_FALSE (pending.empty());
        if (shown.back().textField)
            shown.back().typeText (typed);
        auto reply = pending.back();
        // Taken off the list before it is called, because answering a name prompt may open the
        // replace prompt, which adds a reply of its own. Removing the last entry afterwards would
        // drop that new one.
        pending.pop_back();
        reply (result);
    };

    mouse.click (surface->saveButton, { 5, 5 });
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Save rack preset");
    EXPECT_EQ (shown[0].text, "Save this rack as:");
    EXPECT_TRUE (shown[0].textField);
    EXPECT_EQ (shown[0].fieldText, "Wide");
    ASSERT_EQ (shown[0].buttons.size(), 2u);
    EXPECT_EQ (shown[0].buttons[0].text, "Save");
    EXPECT_EQ (shown[0].buttons[0].key, dawalerts::Key::returnKey);
    EXPECT_EQ (shown[0].buttons[1].result, 0);
    EXPECT_EQ (shown[0].buttons[1].key, dawalerts::Key::escapeKey);

    // Unset existence test: straight through, trimmed.
    typeAndAnswer ("  Wide Bus  ", 1);
    ASSERT_EQ (issued.size(), 1u);
    EXPECT_TRUE (is (issued[0], "rack.preset_save", R"({"name":"Wide Bus"})"));

    // Cancel, and an all-blank name, save nothing.
    issued.clear();
    surface->promptSavePreset();
    typeAndAnswer ("Wide Bus", 0);
    surface->promptSavePreset();
    typeAndAnswer ("   ", 1);
    EXPECT_TRUE (issued.empty()) << last();

    // An existing preset asks first.
    juce::StringArray asked;
    // The test is static and shared by all surfaces; TearDown puts the earlier one back. It
    // records the names it is asked about, which shows that the name is trimmed before the lookup.
    RackSurface::presetExists = [&] (const juce::String& name) { asked.add (name); return true; };
    shown.clear();
    surface->promptSavePreset();
    typeAndAnswer (" Wide Bus ", 1);
    EXPECT_EQ (asked, juce::StringArray ("Wide Bus"));
    ASSERT_EQ (shown.size(), 2u);
    EXPECT_EQ (shown[1].title, "Replace rack preset?");
    EXPECT_EQ (shown[1].text, "A preset called \"Wide Bus\" already exists. Replace it with this rack?");
    EXPECT_FALSE (shown[1].textField);
    ASSERT_EQ (shown[1].buttons.size(), 2u);
    EXPECT_EQ (shown[1].buttons[0].text, "Replace");
    EXPECT_EQ (shown[1].buttons[0].result, 1);
    EXPECT_TRUE (issued.empty()) << "nothing before the answer";
    typeAndAnswer ({}, 1);
    ASSERT_EQ (issued.size(), 1u);
    EXPECT_TRUE (is (issued[0], "rack.preset_save", R"({"name":"Wide Bus"})"));

    issued.clear();
    surface->promptSavePreset();
    typeAndAnswer ("Wide Bus", 1);
    typeAndAnswer ({}, 0);
    EXPECT_TRUE (issued.empty()) << "Cancel at the replace prompt";

    // A surface gone before either prompt closes saves nothing.
    surface->promptSavePreset();
    // Two name prompts are now open. Answering the second opens the replace prompt, so the waiting
    // replies are the first name prompt's and, last, the replace prompt's; they are taken off in
    // reverse order.
    const auto firstPrompt = shown.size() - 1;
    surface->promptSavePreset();
    typeAndAnswer ("Wide Bus", 1);   // the second name prompt: opens the replace prompt
    auto replaceReply = pending.back();
    pending.pop_back();
    auto nameReply = pending.back();
    pending.pop_back();
    shown[firstPrompt].typeText ("Other");
    // Both replies outlive the surface and are called after it is gone, so they have to notice
    // that and do nothing. The list of commands belongs to the fixture and can still be read.
    surface.reset();
    nameReply (1);
    replaceReply (1);
    EXPECT_TRUE (issued.empty()) << last();

    // The responder refers to this test's local lists, so it has to be removed before they go out
    // of scope.
    dawalerts::setResponder ({});
}
