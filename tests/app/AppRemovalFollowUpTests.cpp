// What the session window does after a chain view reports a removed device (rides, macro
// rows, folds and the zoom panel keep to the same devices) or a touched parameter while a
// rack macro is armed (map-by-touch), and the rack a chain node lives in.
#include "tests/app/AppDeviceZoomFixture.h"

#include "daw/plugins/PluginGuard.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawNativeRides.h"
#include "engine/model/racks/RackTypeList.h"

using namespace app_device_zoom_tests;

namespace
{
    // Each test removes a device or touches a parameter through the window's views, then checks
    // what the window did to rides, folds, macro rows and the zoom panel. The fixture adds a
    // record of status texts, because statusText alone would lose a message once a later one
    // replaces it.
    class AppRemovalFollowUp : public AppDeviceZoomWindow
    {
    protected:
        // Holds texts in the order they were shown, repeats included, so a test can check that a
        // message came only once. Tests that count messages clear it just before the step they
        // measure.
        juce::StringArray statuses;

        void SetUp() override
        {
            // The base must run first, since it prepares the window that the hook below is set on.
            // A fatal assertion in it only leaves that function, so HasFatalFailure has to be
            // asked before w is used.
            AppDeviceZoomWindow::SetUp();
            if (HasFatalFailure())
                return;
            w->statusShownForTest = [this] (const juce::String& text) { statuses.add (text); };
        }

        /** The targets on the node that macro `m` of the rack drives. */
        static juce::StringArray macroTargetsOf (te::RackType& rack, int m)
        {
            // Keeps just the parameter ids, such as "comp#1.threshold_db", in the order the rack
            // lists them. An empty array means the macro drives nothing.
            juce::StringArray targets;
            for (auto& t : dawrack::macroTargets (rack, m))
                targets.add (t.paramId);
            return targets;
        }

        // Counts lanes and modifiers alike on Vox's node for one occurrence of a device type.
        // Occurrences count from zero within the type, so the second compressor is 1 even with an
        // eq before it.
        int ridesOf (const char* type, int occurrence)
        {
            return dawsession::countNativeRides (dawsession::collectNativeRides (voxNode(), type, occurrence));
        }

        /** Vox's chain with three compressors again (the rides stay as they are). */
        void threeCompsOnVox()
        {
            // The tags name the compressors independently of their position: after occurrence 1 is
            // removed, tags a and c show which two are left, which the indices 0 and 1 could not.
            dawsession::commitChainStep (voxNode(), juce::JSON::parse (R"({"entries": [{"type": "eq"}, {"type": "comp", "tag": "a"},
                {"type": "comp", "tag": "b"}, {"type": "comp", "tag": "c"}, {"type": "width"}]})"));
            focusDock ("Vox");

        }
    };
}

// Vox starts with compressors a, b and c at occurrences 0, 1 and 2. Taking out b must drop what
// was keyed to comp#1 and move what was keyed to comp#2 down to comp#1, in the dock and in the
// open panel.
TEST_F (AppRemovalFollowUp, RemovingThroughTheDockReKeysRidesAndFoldsOnBothViews)
{
    focusDock ("Vox");
    w->openDeviceZoom ("comp", 2, {});
    ASSERT_NE (zoom(), nullptr);

    // The last two entries are controls: the same type on another channel and another type on the
    // same channel. Both have an index that would change if the shift matched too loosely.
    const juce::StringArray folds ({ "Vox|comp#0", "Vox|comp#1", "Vox|comp#2", "Bass|comp#1", "Vox|gate#2" });
    w->deviceView->foldedDevices = folds;
    zoom()->foldedDevices = folds;

    // Counted before the removal, as the keys differ afterwards. The status counts the removed
    // device's rides as well as the shifted ones; occurrence 0 stays out because nothing below the
    // removed index moves.
    const int expected = ridesOf ("comp", 1) + ridesOf ("comp", 2);
    ASSERT_GT (expected, 1);

    ASSERT_TRUE (w->deviceView->removeDevice ("comp", 1, true));
    EXPECT_EQ (compTags (voxNode()), juce::StringArray ({ "a", "c" }));
    EXPECT_TRUE (statuses.contains (juce::String (expected) + " rides re-keyed after removing comp")) << statuses.joinIntoString ("|");
    EXPECT_EQ (laneTargets (voxNode()), juce::StringArray ({ "comp#0.attack_ms", "comp#1.attack_ms" }));
    // The key comp#1 existed before the removal too, so the value is what proves that this lane
    // moved down from comp#2.
    EXPECT_EQ (voxNode().lanePoints ("comp#1.attack_ms").front().value, 12.0f) << "the former third's lane";

    // Four entries are left of five: the old comp#1 is dropped, and the comp#1 here is the old
    // comp#2.
    const juce::StringArray after ({ "Vox|comp#0", "Vox|comp#1", "Bass|comp#1", "Vox|gate#2" });
    EXPECT_EQ (w->deviceView->foldedDevices, after);
    EXPECT_EQ (zoom()->foldedDevices, after);

    // The panel showed the third compressor: it now shows it as the second.
    EXPECT_EQ (w->expandedDeviceOccurrence, 1);
    EXPECT_EQ (zoom()->expandedOccurrence, 1);
    EXPECT_EQ (w->buildEditSnapshot (false)["device_zoom"].toString(), "comp#1");
}

TEST_F (AppRemovalFollowUp, AOneRideRemovalSaysRide)
{
    focusDock ("Vox");
    // The last compressor keeps one ride: its lane.
    ASSERT_TRUE (w->deviceView->removeDevice ("comp", 0, true));
    // Occurrence 0 is removed again because the remaining compressors moved down after the first
    // removal. The former third one is now comp#0.
    ASSERT_TRUE (w->deviceView->removeDevice ("comp", 0, true));
    voxNode().clearModifier ("comp#0.ratio");
    // Drops the messages of the two removals above, so the singular text can only come from the
    // last one.
    statuses.clear();
    ASSERT_EQ (ridesOf ("comp", 0), 1) << "the last lane";
    ASSERT_TRUE (w->deviceView->removeDevice ("comp", 0, true));
    EXPECT_TRUE (statuses.contains ("1 ride re-keyed after removing comp")) << statuses.joinIntoString ("|");
}

TEST_F (AppRemovalFollowUp, TheZoomPanelKeepsToItsDeviceOrClosesAfterTheEvent)
{
    // Occurrence 1 is removed in each row: a panel on 0 stays, one on 2 moves to 1 and one on 1
    // closes. The after value is not read for a row that closes. An empty channel leaves the panel
    // on the dock's channel, Vox.
    struct Row { int shown; const char* channel; int after; bool closes; };
    const Row rows[] = {
        { 0, "", 0, false },
        { 1, "", -1, true },
        { 2, "", 1, false },
        { 2, "Bass", 2, false },   // a panel on another channel is not touched
    };

    for (const auto& row : rows)
    {
        const auto label = "shown " + juce::String (row.shown) + " on '" + row.channel + "'";
        // Each row starts with no panel and three compressors, since the row before took one away.
        w->closeDeviceZoom();
        threeCompsOnVox();
        w->openDeviceZoom ("comp", row.shown, row.channel);
        auto* panel = zoom();
        ASSERT_NE (panel, nullptr) << label;

        ASSERT_TRUE (w->deviceView->removeDevice ("comp", 1, true)) << label;

        if (row.closes)
        {
            // This has to be checked before any message is pumped, as pumping runs the posted
            // close. Once zoom() is null the panel pointer must not be used, hence the continue.
            EXPECT_EQ (zoom(), panel) << label << ": the close is posted";
            EXPECT_TRUE (qtest::pumpUntil ([this] { return zoom() == nullptr; }, 3000)) << label;
            EXPECT_EQ (w->expandedDeviceType, "") << label;
            continue;
        }

        // The same pointer shows that the open panel was updated in place and not closed and
        // opened again.
        ASSERT_EQ (zoom(), panel) << label;
        EXPECT_EQ (w->expandedDeviceOccurrence, row.after) << label;
        EXPECT_EQ (panel->expandedOccurrence, row.after) << label;
        EXPECT_EQ (panel->expandedType, "comp") << label;
        EXPECT_TRUE (panel->closeButton.isVisible()) << label;
        EXPECT_FALSE (panel->addTile.isVisible()) << label;
    }
}

TEST_F (AppRemovalFollowUp, ARemovalInAPinnedPanelActsOnThePanelsChannel)
{
    // The dock is on Bass while the panel is on Vox, so a removal that wrongly followed the dock
    // would leave Vox's tags unchanged.
    focusDock ("Bass");
    w->openDeviceZoom ("comp", -1, "Vox");
    auto* panel = zoom();
    ASSERT_NE (panel, nullptr);
    panel->foldedDevices = juce::StringArray ({ "Vox|comp#2" });
    // All three count: the first compressor's rides go with it, and the other two move down by
    // one.
    const int expected = ridesOf ("comp", 0) + ridesOf ("comp", 1) + ridesOf ("comp", 2);

    ASSERT_TRUE (panel->removeDevice ("comp", 0, true));
    EXPECT_EQ (compTags (voxNode()), juce::StringArray ({ "b", "c" }));
    EXPECT_TRUE (statuses.contains (juce::String (expected) + " rides re-keyed after removing comp")) << statuses.joinIntoString ("|");
    EXPECT_EQ (panel->foldedDevices, juce::StringArray ("Vox|comp#1"));
}

TEST_F (AppRemovalFollowUp, TheRackOwningANodeIsFoundByItsChainsFirstDeviceNode)
{
    auto* rack = rackWithComps (1);
    ASSERT_NE (rack, nullptr);
    // A second rack on the same track means that returning just the first rack found would fail
    // the check on the other one.
    runOk ("rack.create", R"({"track":"Bass","name":"Other"})");
    runOk ("rack.device_add", R"({"rack":"Other","device":"gate","chain":0})");
    auto* other = rackNamed ("Other");
    ASSERT_NE (other, nullptr);

    EXPECT_EQ (w->rackOwningNode (*firstNodeOf (*rack)).get(), rack);
    EXPECT_EQ (w->rackOwningNode (*firstNodeOf (*other)).get(), other);
    // Vox's node belongs to a track and not to a rack, so the answer is null.
    EXPECT_EQ (w->rackOwningNode (voxNode()), nullptr);
}

TEST_F (AppRemovalFollowUp, AnArmedMacroMapsTheTouchedParameterOfItsRacksDevice)
{
    auto* rack = rackWithComps (1);
    ASSERT_NE (rack, nullptr);
    auto* node = firstNodeOf (*rack);
    ASSERT_NE (node, nullptr);
    const auto rackKey = w->nodeIdForRackNode (*rack, node);
    ASSERT_TRUE (rackKey.startsWith ("rack:")) << rackKey;

    // Three macros only: the capture tops them up to eight before mapping.
    while (rack->getMacroParameters().size() > 3)
        rack->removeMacroParameter (*rack->getMacroParameters().getLast());
    ASSERT_EQ (rack->getMacroParameters().size(), 3);

    w->selectNode ("Bass");
    w->armRackMacroMap (rackIndexOn (*bass), 2);
    ASSERT_EQ (w->macroArmIndex, 2);

    // Touches the arm refuses: each target's refusal once in a row; the arm stays.
    const auto notHere = juce::String::fromUTF8 ("comp.threshold_db isn't in this rack \xe2\x80\x94 touch one of its own devices");
    const auto ratioNotHere = juce::String::fromUTF8 ("comp.ratio isn't in this rack \xe2\x80\x94 touch one of its own devices");
    const auto unmappable = juce::String::fromUTF8 ("comp.nope can't be mapped \xe2\x80\x94 try another control on this device");
    ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "the statuses posted ahead of this ran";
    statuses.clear();
    // Seven refused touches in three runs must give three messages: three touches of one target,
    // two of the next and two of the last.
    for (int i = 0; i < 3; ++i)
        w->catchNativeParamForMacro ("Vox", "comp.threshold_db");
    w->catchNativeParamForMacro ("Vox", "comp.ratio");
    w->catchNativeParamForMacro ("Vox", "comp.ratio");
    w->catchNativeParamForMacro (rackKey, "comp.nope");
    w->catchNativeParamForMacro (rackKey, "comp.nope");
    // Waiting for three messages does not rule out a fourth. The empty call after it lets one
    // already queued arrive, and the joined comparison then fails on it.
    qtest::pumpUntil ([&] { return statuses.size() >= 3; }, 5000);
    ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "any further status posted ahead of this ran";
    EXPECT_EQ (statuses.joinIntoString ("|"), juce::StringArray (notHere, ratioNotHere, unmappable).joinIntoString ("|"));
    EXPECT_EQ (w->macroArmIndex, 2);

    // Through the dock's wiring, as a knob of the rack's device is touched.
    ASSERT_NE (w->deviceView->onParamTouched, nullptr);
    w->deviceView->onParamTouched (rackKey, "comp.threshold_db");
    EXPECT_EQ (w->macroArmIndex, -1) << "disarmed";
    EXPECT_EQ (rack->getMacroParameters().size(), 8);
    EXPECT_EQ (macroTargetsOf (*rack, 2), juce::StringArray ("comp.threshold_db"));
    // The index is zero-based and the text counts from one, so index 2 reads "Macro 3". The text
    // is posted, so it is awaited, while the mapping and the disarming are checked at once.
    EXPECT_TRUE (qtest::pumpUntil ([this] { return w->statusText == juce::String::fromUTF8 ("Macro 3 \xe2\x86\x92 comp.threshold_db"); }, 3000))
        << w->statusText;

    // Idle: a touch does nothing.
    statuses.clear();
    w->catchNativeParamForMacro ("Vox", "comp.threshold_db");
    ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "a status the touch posted would have run ahead of this";
    EXPECT_TRUE (statuses.isEmpty()) << statuses.joinIntoString ("|");
}

TEST_F (AppRemovalFollowUp, AMappingTheRackRefusesSaysSoDisarmsAndEitherWayTheGuardsRecordIsRewritten)
{
    // A hosted plug-in is live, so the guard's record names someone.
    runOk ("plugin.add", R"({"track":"Bass","name":"QTestGain"})");
    const auto live = dawsession::hostedExternalPluginNames (edit());
    ASSERT_TRUE (live.contains ("QTestGain")) << live.joinIntoString (", ");

    auto* rack = rackWithComps (1);
    ASSERT_NE (rack, nullptr);
    auto* node = firstNodeOf (*rack);
    ASSERT_NE (node, nullptr);
    const auto rackKey = w->nodeIdForRackNode (*rack, node);
    const auto mapped = juce::String::fromUTF8 ("Macro 2 \xe2\x86\x92 comp.threshold_db");

    // The macro index is zero-based: 8 lies past the eight macros at 0 to 7, and 1 reads "Macro
    // 2". The refused row runs first and leaves no mapping behind, so the single mapping found in
    // the second row is its own.
    struct Row { int macro; juce::String status; bool maps; };
    const Row rows[] = {
        // Eight macros are made first; there is no ninth to map.
        { 8, "Could not map that control", false },
        { 1, mapped, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("macro " + juce::String (row.macro));

        // The touch tops the rack up to eight even when the mapping is refused, so each row has to
        // trim it again to test that step.
        while (rack->getMacroParameters().size() > 3)
            rack->removeMacroParameter (*rack->getMacroParameters().getLast());

        w->selectNode ("Bass");
        w->armRackMacroMap (rackIndexOn (*bass), row.macro);
        ASSERT_EQ (w->macroArmIndex, row.macro);

        // A stale name in the record, written out: the touch must write the live ones again.
        dawguard::g_livePluginRegistry.set (w->pedalKey, juce::StringArray ("Stale"));
        dawguard::g_livePluginRegistry.flush (dawguard::defaultPaths());
        // Confirms that the stale name is really on disk; otherwise its absence after the touch
        // would not prove a rewrite.
        ASSERT_TRUE (dawguard::readPedal (dawguard::defaultPaths()).value_or (juce::StringArray()).contains ("Stale"));

        w->deviceView->onParamTouched (rackKey, "comp.threshold_db");

        EXPECT_EQ (w->macroArmIndex, -1) << "disarmed";
        EXPECT_EQ (rack->getMacroParameters().size(), 8);
        EXPECT_EQ (dawguard::g_livePluginRegistry.namesOf (w->pedalKey), live);
        const auto pedal = dawguard::readPedal (dawguard::defaultPaths()).value_or (juce::StringArray());
        EXPECT_TRUE (pedal.contains ("QTestGain")) << pedal.joinIntoString (", ");
        EXPECT_FALSE (pedal.contains ("Stale")) << pedal.joinIntoString (", ");

        int driving = 0;

        // Looks through every macro, so a mapping that landed on the wrong one is counted too.
        for (int m = 0; m < rack->getMacroParameters().size(); ++m)
            driving += macroTargetsOf (*rack, m).contains ("comp.threshold_db") ? 1 : 0;

        EXPECT_EQ (driving, row.maps ? 1 : 0);

        // Guarded because index 8 has no macro to ask about.
        if (row.maps)
            EXPECT_EQ (macroTargetsOf (*rack, row.macro), juce::StringArray ("comp.threshold_db"));

        EXPECT_TRUE (qtest::pumpUntil ([this, &row] { return w->statusText == row.status; }, 3000)) << w->statusText;
    }
}

TEST_F (AppRemovalFollowUp, RemovingInADockOnARackChainMovesTheRacksMacroRowsDown)
{
    // Macro i drives the threshold of the rack's compressor i.
    auto* rack = rackWithComps (3);
    ASSERT_NE (rack, nullptr);
    auto* node = firstNodeOf (*rack);
    ASSERT_NE (node, nullptr);

    for (int i = 0; i < 3; ++i)
        runOk ("rack.macro_map", "{\"rack\":\"R\",\"macro\":" + juce::String (i) + ",\"chain\":0,\"target\":\"comp#" + juce::String (i)
                                     + ".threshold_db\"}");

    // A removal on a track's chain leaves the rack's rows alone.
    focusDock ("Vox");
    // Had this removal reached the rack's rows, macro 1 would have moved from comp#1 to comp#0.
    ASSERT_TRUE (w->deviceView->removeDevice ("comp", 0, true));
    EXPECT_EQ (macroTargetsOf (*rack, 1), juce::StringArray ("comp#1.threshold_db"));

    const auto rackKey = w->nodeIdForRackNode (*rack, node);
    ASSERT_TRUE (rackKey.startsWith ("rack:")) << rackKey;
    focusDock (rackKey);
    ASSERT_EQ (w->deviceView->nodeId, rackKey);
    const juce::StringArray folds (rackKey + "|comp#1", rackKey + "|comp#2");
    w->deviceView->foldedDevices = folds;

    // The second compressor goes as a click on its box would take it.
    ASSERT_TRUE (w->deviceView->removeDevice ("comp", 1, true));

    int comps = 0;

    // The chain value is held in a named variable because entries points into it and must not
    // outlive it.
    if (const auto held = node->getChainVar(); auto* entries = held["entries"].getArray())
        for (auto& entry : *entries)
            comps += entry["type"].toString() == "comp" ? 1 : 0;

    EXPECT_EQ (comps, 2);
    EXPECT_EQ (macroTargetsOf (*rack, 0), juce::StringArray ("comp#0.threshold_db"));
    EXPECT_TRUE (macroTargetsOf (*rack, 1).isEmpty()) << "the removed device's mapping is gone";
    // Macros keep their own indices and only their targets move: macro 2 goes from comp#2 to
    // comp#1, while macro 1 stays in place with no target.
    EXPECT_EQ (macroTargetsOf (*rack, 2), juce::StringArray ("comp#1.threshold_db"));
    // The one fold left is the former comp#2; the removed device's fold, which had this same key,
    // is gone.
    EXPECT_EQ (w->deviceView->foldedDevices, juce::StringArray (rackKey + "|comp#1"));
}
