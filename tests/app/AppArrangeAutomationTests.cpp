// The automation lanes of the arrangement: what a row offers and how a target resolves,
// values, heights and texts, the point, bend and pencil gestures with their undo steps and
// the stored lane, the lane and target menus, and the painted lanes.
#include "tests/app/AppArrangeGestureFixture.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawDeviceTargets.h"

#include "engine/model/Edit.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <regex>

namespace app_arrange_automation_tests
{
    using arrange_gesture_support::Pointer;
    using Pt = ArrangeView::AutoPt;

    // Fixture for the lane tests: three tracks, with helpers that write a lane straight into a
    // track's chain plug-in, read it back either live or from the stored state, and turn a time
    // and value into the pixel to press. Tests set a lane up through the plug-in, act on it
    // through the view with a Pointer, then compare live points, stored text and undo names.
    class AppArrangeAutomation : public AppArrangeGestureFixture
    {
    protected:
        // The base set-up runs first because the track count is changed on what it builds. Three
        // tracks give the tests the rows lane1 to lane3, named "Audio 1" to "Audio 3".
        void SetUp() override
        {
            AppArrangeGestureFixture::SetUp();
            setTrackCount (3);
        }

        // Returns the first chain plug-in in list order, or null when the list holds none; the
        // other helpers use that null to decide whether to create one or to stop.
        static te::DeviceChainPlugin* firstChain (te::PluginList& list)
        {
            for (auto* p : list)
                if (auto* c = dynamic_cast<te::DeviceChainPlugin*> (p))
                    return c;
            return nullptr;
        }

        // Reuses the chain already in the list, so calling it twice on one track gives the same
        // plug-in. Otherwise it inserts one at index 0, ahead of whatever the list holds. The
        // returned reference outlives the local pointer because the list keeps the plug-in.
        te::DeviceChainPlugin& chainOn (te::PluginList& list)
        {
            if (auto* c = firstChain (list))
                return *c;
            auto made = list.insertPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::DeviceChainPlugin::xmlTypeName, nullptr), 0);
            return dynamic_cast<te::DeviceChainPlugin&> (*made);
        }

        // Searches again from the start after each removal instead of walking a list that is
        // changing under it. The loop ends once firstChain finds nothing.
        void dropChains (te::PluginList& list)
        {
            while (auto* c = firstChain (list))
                c->removeFromParent();
        }

        // Builds the array of point objects that writeAutomation takes, with the keys t_s, value
        // and, for bent segments, curve. Points keep the order given, so callers list them by
        // ascending time.
        static juce::var pointsVar (std::initializer_list<Pt> pts)
        {
            juce::Array<juce::var> list;
            for (auto& p : pts)
            {
                // The object is reference counted: wrapping it in a juce::var before the list
                // takes it hands over ownership, so there is no delete.
                auto* o = new juce::DynamicObject();
                o->setProperty ("t_s", p.time);
                o->setProperty ("value", p.value);
                // A straight segment leaves the key out, so these lanes also cover points that
                // arrive without a curve.
                if (p.curve != 0.0f)
                    o->setProperty ("curve", p.curve);
                list.add (juce::var (o));
            }
            return list;
        }

        // Replaces the whole lane of one target, so a second call on the same target resets it for
        // the next part of a test. A failed ASSERT here returns from this helper alone; the
        // calling test is marked failed but goes on.
        static void writeLaneOf (te::DeviceChainPlugin& c, const juce::String& target, std::initializer_list<Pt> pts)
        {
            ASSERT_TRUE (c.writeAutomation (target, pointsVar (pts), te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, true));
        }

        // Copies the plug-in's current points into the view's point type. It is a snapshot: call
        // it again after a gesture, as an earlier result does not follow the lane.
        static std::vector<Pt> live (te::DeviceChainPlugin& c, const juce::String& target)
        {
            std::vector<Pt> out;
            for (auto& p : c.lanePoints (target))
                out.push_back ({ p.time, p.value, p.curve });
            return out;
        }

        /** The stored lanes as the plug-in reads them back from its state. */
        static juce::String stored (te::DeviceChainPlugin& c)   { return c.state.getProperty (te::DeviceChainPlugin::autoProp()).toString(); }

        // Writes the live lanes as one-line JSON, the form of the stored property, so both can be
        // compared as text. With no lanes the array is empty and would print as "[]", while the
        // property then reads as an empty string, hence the special case.
        static juce::String liveAsStored (te::DeviceChainPlugin& c)
        {
            const auto lanes = c.serializeLanesUncapped();
            return lanes.getArray() != nullptr && lanes.getArray()->isEmpty() ? juce::String() : juce::JSON::toString (lanes, true);
        }

        // Resolves a target on a row by the row's name, the same lookup the view uses. If it
        // fails, the test is marked failed and a default reference comes back, so later checks in
        // that test may fail as a result.
        ArrangeView::AutoLaneRef laneFor (int lane, const juce::String& target)
        {
            ArrangeView::AutoLaneRef ref;
            EXPECT_TRUE (own->findAutoLane (own->autoRowName (lane), target, ref)) << target;
            return ref;
        }

        // Gives the pixel of a time and value on a lane. Rounding to whole pixels means the value
        // under that pixel can differ slightly from v, which is why some tests read it back with
        // laneYToVal.
        juce::Point<int> at (int lane, const ArrangeView::AutoLaneRef& ref, double t, float v)
        {
            return { own->timeToX (t, 20.0), juce::roundToInt (own->laneValToY (lane, ref, v)) };
        }

        // Sends a mouse press with a chosen click count, which the double-click tests need. It
        // goes to mouseDown directly instead of through p.press, so it must set the pointer's down
        // position and time itself before the release follows.
        void pressClicks (Pointer& p, juce::Point<int> where, int clicks, juce::ModifierKeys mods = {})
        {
            p.down = where;
            p.downTime = juce::Time::getCurrentTime();
            own->mouseDown (p.make (where, Pointer::held (mods), false, clicks));
        }
    };

    //==============================================================================
    TEST_F (AppArrangeAutomation, RowsOfferTheirLanesAndTargetsResolveAsTheTrackIsBuilt)
    {
        // One row without a chain and one with it: the same volume control resolves to a different
        // lane on each.
        dropChains (track (0).pluginList);
        auto& chain = chainOn (track (1).pluginList);
        auto& v = gestureView();

        // Without a chain the row offers one lane, the track's own volume parameter. Its reference
        // has an empty target, while activeTarget still names it "volume".
        const auto plain = v.editableLanesFor (lane1);
        ASSERT_EQ (plain.size(), 1u);
        EXPECT_EQ (plain[0].kind, 0);
        EXPECT_TRUE (plain[0].target.isEmpty());
        EXPECT_FLOAT_EQ (v.currentParamValue (plain[0]), track (0).getVolumePlugin()->volParam->getCurrentValue());
        EXPECT_EQ (v.activeTarget ("Audio 1"), "volume");

        // With a chain the row's volume becomes the chain's gain. The kind changes from 0 to 2 and
        // the lane now has a target name.
        const auto chained = v.editableLanesFor (lane2);
        ASSERT_EQ (chained.size(), 1u);
        EXPECT_EQ (chained[0].kind, 2);
        EXPECT_EQ (chained[0].target, "gain.gain_db");
        EXPECT_FLOAT_EQ (v.currentParamValue (chained[0]), chain.getStemGainDb());
        EXPECT_EQ (v.activeTarget ("Audio 2"), "gain.gain_db");

        // The track's own volume parameter still exists behind the chain. One point on its curve
        // is enough for the row to offer it as well, under the separate name "post_volume" so that
        // it can't be confused with the chain's gain.
        track (1).getVolumePlugin()->volParam->getCurve().addPoint (te::TimePosition::fromSeconds (1.0), 0.5f, 0.0f, nullptr);
        const auto withPost = v.editableLanesFor (lane2);
        EXPECT_TRUE (std::any_of (withPost.begin(), withPost.end(), [] (auto& r) { return r.kind == 0 && r.target == "post_volume"; }));

        // The master: never a kind-0 lane; "volume" is the master chain's fader, and fails without one.
        auto& masterChain = chainOn (edit().getMasterPluginList());
        // The master row comes right after the track rows, so its index equals the number of
        // tracks shown.
        const int masterRow = v.laneTracks.size();
        for (auto& r : v.editableLanesFor (masterRow))
            EXPECT_NE (r.kind, 0);
        ArrangeView::AutoLaneRef m;
        // The row is asked for "volume" but answers with the chain's own target name, so code that
        // stores the result must use m.target and not the name it asked for.
        ASSERT_TRUE (v.findAutoLane ("master", "volume", m));
        EXPECT_EQ (m.kind, 2);
        EXPECT_EQ (m.target, "gain.gain_db");
        EXPECT_EQ (m.plugin, &masterChain);
        dropChains (edit().getMasterPluginList());
        EXPECT_FALSE (v.findAutoLane ("master", "volume", m));

        // A macro resolves through the rack type's name, wherever its instances sit.
        auto drums = edit().getRackList().addNewRackType();
        // The rack has two macros and no instance on "Audio 1", yet the lookup from that row must
        // still find it by the name "Drums".
        drums->setName ("Drums");
        drums->createMacroParameter();
        drums->createMacroParameter();
        ArrangeView::AutoLaneRef macro;
        // The number after # counts from zero: #1 is the second macro, getMacroParameter (1), and
        // #2 below is already past the end of two.
        ASSERT_TRUE (v.findAutoLane ("Audio 1", "macro:Drums#1", macro));
        EXPECT_EQ (macro.kind, 3);
        EXPECT_EQ (macro.param, drums->getMacroParameter (1).get());
        EXPECT_FALSE (v.findAutoLane ("Audio 1", "macro:Drums#2", macro));
    }

    TEST_F (AppArrangeAutomation, ValuesMapToHeightsTextsAndTheSegmentLaw)
    {
        auto& v = gestureView();
        // Values are drawn in a band that starts 18 px below the row's top and is 23 px shorter
        // than the row, which leaves 5 px at the bottom. A 100 px row has its band from 18 to 95.
        const float y0 = (float) v.laneTop (lane1) + 18.0f, h = (float) (v.laneH (lane1) - 23);

        // A frequency lane is spaced by ratio. Halfway between 20 and 20000 is the square root of
        // 20 * 20000, about 632.46; even spacing would put 10010 there.
        ArrangeView::AutoLaneRef hz;
        hz.kind = 2;
        hz.target = "eq.freq_hz";
        hz.low = 20.0f;
        hz.high = 20000.0f;
        // A range with no width must not lead to a division by zero. Any value, even 7 in a range
        // of 1 to 1, sits at half height.
        ArrangeView::AutoLaneRef flat;
        flat.low = flat.high = 1.0f;

        // The 5 Hz case lies below the range and is held at the bottom edge, the same height as 20
        // Hz.
        const struct { const ArrangeView::AutoLaneRef* ref; float value, y; } heights[] = {
            { &hz, 632.46f, y0 + 0.5f * h }, { &hz, 20.0f, y0 + h }, { &hz, 20000.0f, y0 }, { &hz, 5.0f, y0 + h },
            { &flat, 1.0f, y0 + 0.5f * h }, { &flat, 7.0f, y0 + 0.5f * h },
        };
        for (auto& c : heights)
            EXPECT_NEAR (v.laneValToY (lane1, *c.ref, c.value), c.y, 0.01f) << c.value;
        // The way back from height to value must follow the same spacing, or a dragged point would
        // not stay under the pointer.
        EXPECT_NEAR (v.laneYToVal (lane1, hz, y0 + 0.5f * h), 632.46f, 0.05f);

        // The text format follows the parameter's name, and an index such as #2 makes no
        // difference. Frequencies change to kHz with two decimals between 440 and 2500; a plain
        // mix value has no unit.
        const struct { const char* target; float value; const char* text; } texts[] = {
            { "eq#2.freq_hz", 2500.0f, "2.50 kHz" }, { "eq.freq_hz", 440.0f, "440 Hz" }, { "comp.threshold_db", -6.0f, "-6.0 dB" },
            { "comp.ratio", 4.0f, "4.0:1" }, { "chorus.mix", 0.5f, "0.50" },
        };
        for (auto& c : texts)
        {
            ArrangeView::AutoLaneRef r;
            r.kind = 2;
            r.target = c.target;
            EXPECT_EQ (v.automationValueText (r, c.value), juce::String (c.text));
        }

        // Halfway between 1 s and 3 s gives (2 - 1) / (3 - 1) = 0.5. Outside the points the end
        // values hold: 0 before the first and 1 after the last.
        const std::vector<Pt> line { { 1.0, 0.0f, 0.0f }, { 3.0, 1.0f, 0.0f } };
        EXPECT_FLOAT_EQ (ArrangeView::interpPts (line, 2.0), 0.5f);
        EXPECT_FLOAT_EQ (ArrangeView::interpPts (line, 0.2), 0.0f);
        EXPECT_FLOAT_EQ (ArrangeView::interpPts (line, 9.0), 1.0f);
    }

    //==============================================================================
    TEST_F (AppArrangeAutomation, APressTakesTheNearestPointEarlierLaneFirst)
    {
        // Two lanes of the same range and value: their points lie on one height 6 px apart.
        const struct { int dx; const char* lostFrom; } cases[] = { { 4, "comp#1.threshold_db" }, { 3, "comp#0.threshold_db" }, { -2, "comp#0.threshold_db" } };

        // Offsets are measured from the first lane's point. At +4 px the second point is 2 px away
        // and wins; at +3 px both are 3 px away and the earlier lane wins; at -2 px it is 2 px
        // against 8.
        for (auto& c : cases)
        {
            auto& chain = chainOn (track (0).pluginList);
            writeLaneOf (chain, "comp#0.threshold_db", { { 2.0, -20.0f, 0.0f } });
            writeLaneOf (chain, "comp#1.threshold_db", { { 2.1, -20.0f, 0.0f } });
            auto& v = gestureView();
            v.automationEdit = true;
            const auto ref = laneFor (lane1, "comp#0.threshold_db");
            auto p = pointer();
            const auto where = at (lane1, ref, 2.0, -20.0f) + juce::Point<int> (c.dx, 0);
            // Alt pressed on a point deletes it, so the lane that ends up empty shows which point
            // the press took.
            p.press (where, juce::ModifierKeys::altModifier);
            p.release (where, juce::ModifierKeys::altModifier);
            EXPECT_TRUE (live (chain, c.lostFrom).empty()) << c.dx;
            EXPECT_EQ (live (chain, juce::String (c.lostFrom) == "comp#0.threshold_db" ? "comp#1.threshold_db" : "comp#0.threshold_db").size(), 1u) << c.dx;
            EXPECT_EQ (undoNames()[0], "delete automation point");
            // chainOn returns the same plug-in in each round, so the lanes are emptied here to
            // keep one case from leaking into the next.
            chain.clearAutomation ({});
        }
    }

    TEST_F (AppArrangeAutomation, DoubleClicksDeleteAndAddedPointsGoBeforeTheirTwins)
    {
        auto& chain = chainOn (track (0).pluginList);
        writeLaneOf (chain, "gain.gain_db", { { 2.0, -12.0f, 0.0f }, { 6.0, -12.0f, 0.0f } });
        auto& v = gestureView();
        v.automationEdit = true;
        const auto ref = laneFor (lane1, "gain.gain_db");
        auto p = pointer();

        // On a point: the second press deletes it.
        const auto onPoint = at (lane1, ref, 6.0, -12.0f);
        // A single click on a point, released without moving, must leave the lane as it was;
        // otherwise the first half of a double click would already change it.
        pressClicks (p, onPoint, 1);
        p.release (onPoint);
        EXPECT_EQ (live (chain, "gain.gain_db").size(), 2u);
        pressClicks (p, onPoint, 2);
        p.release (onPoint);
        EXPECT_EQ (live (chain, "gain.gain_db").size(), 1u);

        // On the line: the first press adds a point, the second takes it away again.
        writeLaneOf (chain, "gain.gain_db", { { 2.0, -12.0f, 0.0f }, { 6.0, -12.0f, 0.0f } });
        // Both points are at -12 dB, so the line between them is level and 4 s at -12 dB lies on
        // it. The count goes from 2 to 3 and back to 2, because the second press finds the point
        // the first one added.
        const auto onLine = at (lane1, ref, 4.0, -12.0f);
        pressClicks (p, onLine, 1);
        p.release (onLine);
        EXPECT_EQ (live (chain, "gain.gain_db").size(), 3u);
        pressClicks (p, onLine, 2);
        p.release (onLine);
        EXPECT_EQ (live (chain, "gain.gain_db").size(), 2u);

        // Snapped onto an existing point's time, the new point goes before it.
        v.snapOn = true;
        // The grid is switched on after the earlier parts, whose presses rely on free placement.
        v.gridFixed = true;
        v.fixedGridIndex = 3;     // a bar: 2 s at 120 BPM
        // The press must miss the point itself but still hit the line. At about 60 px a second, 12
        // px to the right is about 2.2 s, which snaps back to 2.0 s; the 4 px downwards give the
        // new point a value of its own.
        const auto nearPoint = at (lane1, ref, 2.0, -12.0f) + juce::Point<int> (12, 4);
        p.press (nearPoint);
        p.release (nearPoint);
        const auto after = live (chain, "gain.gain_db");
        ASSERT_EQ (after.size(), 3u);
        // Two points may share a time, so their order in the list matters: it decides which value
        // leads into the step and which leads out of it.
        EXPECT_DOUBLE_EQ (after[0].time, 2.0);
        EXPECT_DOUBLE_EQ (after[1].time, 2.0);
        EXPECT_NE (after[0].value, -12.0f) << "the new point, at the pointer's height";
        EXPECT_FLOAT_EQ (after[1].value, -12.0f);
    }

    TEST_F (AppArrangeAutomation, MovesStopShortOfNeighboursShiftKeepsTimeAndAltBends)
    {
        auto& chain = chainOn (track (0).pluginList);
        writeLaneOf (chain, "gain.gain_db", { { 2.0, -12.0f, 0.0f }, { 4.0, -12.0f, 0.0f }, { 6.0, -12.0f, 0.0f } });
        auto& v = gestureView();
        v.automationEdit = true;
        const auto ref = laneFor (lane1, "gain.gain_db");
        auto p = pointer();

        // 400 px is well over 6 s, far past the neighbour at 6 s. The point stops 0.0001 s before
        // it, at 5.9999 s, so a drag can't change the order of the points.
        const auto middle = at (lane1, ref, 4.0, -12.0f);
        p.gesture (middle, { middle + juce::Point<int> (400, 0) });
        EXPECT_NEAR (live (chain, "gain.gain_db")[1].time, 6.0 - 0.0001, 1e-9);
        EXPECT_EQ (undoNames()[0], "edit automation");

        // The moved point and its neighbour now fall on practically the same pixel. The check on
        // index 1 below shows that the press takes the earlier of the two.
        const auto moved = at (lane1, ref, 6.0 - 0.0001, -12.0f);
        // With shift held the 300 px sideways are ignored and only the 10 px upwards count. The
        // time must stay at 5.9999 s exactly, not be snapped or recalculated from the pointer.
        p.gesture (moved, { moved + juce::Point<int> (-300, -10) }, juce::ModifierKeys::shiftModifier);
        const auto shifted = live (chain, "gain.gain_db");
        EXPECT_NEAR (shifted[1].time, 6.0 - 0.0001, 1e-9) << "shift keeps the time";
        EXPECT_GT (shifted[1].value, -12.0f);

        // Alt on the line between the first two points, then up: the segment bends.
        const auto onSegment = at (lane1, ref, 3.0, ArrangeView::interpPts (shifted, 3.0));
        // Alt deletes when pressed on a point but bends when pressed on the line. The press height
        // comes from the lane as it is now, since the last move left this segment sloping.
        p.press (onSegment, juce::ModifierKeys::altModifier);
        p.drag (onSegment + juce::Point<int> (0, -12), juce::ModifierKeys::altModifier);
        // The readout is checked between drag and release, while the gesture is still running.
        EXPECT_TRUE (std::regex_match (v.autoReadout.toStdString(), std::regex ("curve -?[01]\\.\\d\\d"))) << v.autoReadout;
        p.release (onSegment + juce::Point<int> (0, -12), juce::ModifierKeys::altModifier);
        // A segment's bend is kept in the point at its left end, here the point at 2 s.
        EXPECT_NE (live (chain, "gain.gain_db")[0].curve, 0.0f);
        EXPECT_EQ (undoNames()[0], "bend automation");
    }

    TEST_F (AppArrangeAutomation, AnEmptyLaneTakesAPointAtTheParametersValue)
    {
        auto& chain = chainOn (track (0).pluginList);
        auto& v = gestureView();
        v.automationEdit = true;
        const auto ref = laneFor (lane1, "gain.gain_db");
        // Read before the press, because the lane is empty and the new point has to match the
        // value the parameter has at that moment.
        const float current = v.currentParamValue (ref);
        auto p = pointer();
        // 6 px below the line still counts as a press on it. The added point takes the parameter's
        // value and not the pointer's height, so adding it to an empty lane does not change the
        // sound; on a lane with points the pointer's height is used.
        const auto onLine = at (lane1, ref, 5.0, current) + juce::Point<int> (0, 6);
        p.press (onLine);
        p.release (onLine);
        const auto pts = live (chain, "gain.gain_db");
        ASSERT_EQ (pts.size(), 1u);
        EXPECT_FLOAT_EQ (pts[0].value, current);
        EXPECT_EQ (undoNames()[0], "add automation point");
    }

    TEST_F (AppArrangeAutomation, TheHoverHintReadsTheActiveLaneWithin14Px)
    {
        auto& chain = chainOn (track (0).pluginList);
        writeLaneOf (chain, "gain.gain_db", { { 2.0, -12.0f, 0.0f }, { 6.0, -12.0f, 0.0f } });
        auto& v = gestureView();
        v.automationEdit = true;
        const auto ref = laneFor (lane1, "gain.gain_db");
        auto p = pointer();
        // The offsets lie on both sides of the 14 px limit, above and below the line. The label
        // gives the value of the line under the pointer's time, so it reads -12 dB for each
        // accepted offset.
        const struct { int dy; bool shown; } cases[] = { { 0, true }, { 13, true }, { -13, true }, { 16, false }, { -20, false } };
        for (auto& c : cases)
        {
            const auto on = at (lane1, ref, 4.0, -12.0f);
            p.move (on + juce::Point<int> (0, c.dy));
            EXPECT_EQ (v.autoHoverLabel, c.shown ? v.automationValueText (ref, -12.0f) : juce::String()) << c.dy;
            // The hint is placed on the line at the pointer's x, not at the pointer itself.
            if (c.shown)
                EXPECT_EQ (v.autoHoverPos, on);
        }
        p.move ({ 300, 5 });
        EXPECT_TRUE (v.autoHoverLabel.isEmpty()) << "leaving the lanes clears it";
    }

    TEST_F (AppArrangeAutomation, EachGestureIsOneUndoStepHoldingItsStoredLane)
    {
        auto& chain = chainOn (track (0).pluginList);
        writeLaneOf (chain, "gain.gain_db", { { 2.0, -12.0f, 0.0f }, { 6.0, -12.0f, 0.0f } });
        auto& v = gestureView();
        v.automationEdit = true;
        const auto ref = laneFor (lane1, "gain.gain_db");
        auto p = pointer();
        // Taken before any gesture, so that the second undo can be compared with the exact
        // starting text.
        const auto before = stored (chain);

        const auto first = at (lane1, ref, 2.0, -12.0f);
        p.gesture (first, { first + juce::Point<int> (0, -10) });
        // The release has to write the lane into the state itself. If that were left to a later
        // flush, the write could fall outside the gesture's undo step and an undo would leave the
        // stored and live lanes different.
        EXPECT_FALSE (chain.isScalarFlushPending()) << "stored at the release";
        EXPECT_EQ (stored (chain), liveAsStored (chain));
        const auto afterFirst = stored (chain);

        const auto second = at (lane1, ref, 6.0, -12.0f);
        p.gesture (second, { second + juce::Point<int> (0, 10) });
        EXPECT_EQ (stored (chain), liveAsStored (chain));
        EXPECT_NE (stored (chain), afterFirst);

        auto& um = edit().getUndoManager();
        // The first undo must take back the second gesture alone. Stored text and live points are
        // both checked, because the plug-in has to reload its lanes when its state changes back.
        ASSERT_TRUE (um.undo());
        EXPECT_EQ (stored (chain), afterFirst);
        EXPECT_EQ (liveAsStored (chain), afterFirst);
        ASSERT_TRUE (um.undo());
        EXPECT_EQ (stored (chain), before);
        EXPECT_EQ (live (chain, "gain.gain_db")[0].value, -12.0f);
    }

    //==============================================================================
    TEST_F (AppArrangeAutomation, ThePencilReplacesWhatItCrossesWithAnchorsAtTheEdges)
    {
        auto& chain = chainOn (track (0).pluginList);
        auto& v = gestureView();
        v.automationEdit = true;
        v.drawMode = true;
        const auto ref = laneFor (lane1, "gain.gain_db");
        auto p = pointer();
        // Read while the lane is empty: this is the value the anchors have to hold around the
        // strokes.
        const float start = v.currentParamValue (ref);
        const int yMid = juce::roundToInt (v.laneValToY (lane1, ref, -20.0f));

        // A press without a drag: one point and an anchor 1 ms before it at the old value.
        p.press ({ v.timeToX (3.0, 20.0), yMid });
        p.release ({ v.timeToX (3.0, 20.0), yMid });
        auto pts = live (chain, "gain.gain_db");
        // The anchor at 2.999 s keeps the old value up to the new point at 3 s. Without it the new
        // point alone would set the value of the whole empty lane.
        ASSERT_EQ (pts.size(), 2u);
        EXPECT_NEAR (pts[0].time, 3.0 - 0.001, 1e-9);
        EXPECT_FLOAT_EQ (pts[0].value, start);
        EXPECT_NEAR (pts[1].time, 3.0, 1e-9);
        EXPECT_EQ (undoNames()[0], "draw automation");
        EXPECT_EQ (stored (chain), liveAsStored (chain));

        // Free drawing right to left over earlier points: one anchor before the leftmost sample.
        chain.clearAutomation ({});
        // The points at 4 s and 5 s lie under the stroke and must go; those at 1 s and 9 s lie
        // outside it and must stay.
        writeLaneOf (chain, "gain.gain_db", { { 1.0, -30.0f, 0.0f }, { 4.0, -6.0f, 0.0f }, { 5.0, -6.0f, 0.0f }, { 9.0, -30.0f, 0.0f } });
        // The stroke runs from 6 s over 5 s to 3.5 s. Its samples arrive in falling time but have
        // to be stored in rising time.
        p.gesture ({ v.timeToX (6.0, 20.0), yMid }, { { v.timeToX (5.0, 20.0), yMid }, { v.timeToX (3.5, 20.0), yMid } });
        pts = live (chain, "gain.gain_db");
        // A copy of the lane as it was before the stroke, needed because the anchor's value comes
        // from the old line. At 3.499 s, between -30 at 1 s and -6 at 4 s, that is -30 + 24 *
        // 2.499 / 3, about -10.01.
        const std::vector<Pt> earlier { { 1.0, -30.0f, 0.0f }, { 4.0, -6.0f, 0.0f }, { 5.0, -6.0f, 0.0f }, { 9.0, -30.0f, 0.0f } };
        // Six points: the kept 1 s, the anchor at 3.499 s, the samples at 3.5, 5 and 6 s, and the
        // kept 9 s. The one at 5 s is the pencil's sample, not the old point of the same time.
        ASSERT_EQ (pts.size(), 6u);
        EXPECT_DOUBLE_EQ (pts[0].time, 1.0);
        EXPECT_NEAR (pts[1].time, 3.5 - 0.001, 1e-9);
        EXPECT_NEAR (pts[1].value, ArrangeView::interpPts (earlier, 3.5 - 0.001), 1e-4);
        EXPECT_NEAR (pts[2].time, 3.5, 1e-9);
        EXPECT_NEAR (pts[3].time, 5.0, 1e-9);
        EXPECT_NEAR (pts[4].time, 6.0, 1e-9);
        EXPECT_DOUBLE_EQ (pts[5].time, 9.0);

        // A grid stroke through three cells of a beat (0.5 s at 120 BPM), one sample in each.
        chain.clearAutomation ({});
        v.snapOn = true;
        v.gridFixed = true;
        v.fixedGridIndex = 5;     // 1/4
        // The samples fall into the cells starting at 2.0, 2.5 and 3.0 s; the position inside a
        // cell does not matter.
        p.gesture ({ v.timeToX (2.2, 20.0), yMid }, { { v.timeToX (2.7, 20.0), yMid }, { v.timeToX (3.2, 20.0), yMid } });
        pts = live (chain, "gain.gain_db");
        // Each cell is held level: a point at its start and another 1 ms before its end, so the
        // lane steps instead of sloping. The first entry is the left anchor and the last returns
        // to the old value at 3.5 s, where the third cell ends.
        const double expected[] = { 2.0 - 0.001, 2.0, 2.5 - 0.001, 2.5, 3.0 - 0.001, 3.0, 3.5 - 0.001, 3.5 };
        ASSERT_EQ (pts.size(), std::size (expected));
        for (size_t i = 0; i < pts.size(); ++i)
            EXPECT_NEAR (pts[i].time, expected[i], 1e-6) << i;
        EXPECT_FLOAT_EQ (pts.front().value, start) << "the left anchor at the empty lane's value";
        EXPECT_FLOAT_EQ (pts.back().value, start) << "the right anchor at the end of the last cell";

        // A jump over cells fills them on the straight line between the samples.
        chain.clearAutomation ({});
        const int yLow = juce::roundToInt (v.laneValToY (lane1, ref, -40.0f));
        const int yHigh = juce::roundToInt (v.laneValToY (lane1, ref, 0.0f));
        // The pointer goes from the cell at 2.0 s to the cell at 4.0 s in one move, so the cells
        // at 2.5, 3.0 and 3.5 s get no sample of their own.
        p.gesture ({ v.timeToX (2.25, 20.0), yLow }, { { v.timeToX (4.25, 20.0), yHigh } });
        pts = live (chain, "gain.gain_db");
        // The values are read back from the rounded pixels, since those are what the pencil sees,
        // not exactly -40 and 0.
        const float vLow = v.laneYToVal (lane1, ref, (float) yLow), vHigh = v.laneYToVal (lane1, ref, (float) yHigh);
        for (int cell = 1; cell < 4; ++cell)
        {
            const double t0 = 2.0 + 0.5 * cell;
            // Looked up by time, because the list also holds the points that close each cell,
            // which makes an index hard to predict.
            const auto it = std::find_if (pts.begin(), pts.end(), [t0] (const Pt& q) { return std::abs (q.time - t0) < 1e-6; });
            ASSERT_NE (it, pts.end()) << cell;
            // At 120 BPM, 2.25 s is beat 4.5 and 4.25 s is beat 8.5. A skipped cell takes the
            // line's value at its centre: cell 1 has its centre at beat 5.5, so it gets (5.5 -
            // 4.5) / 4, a quarter of the way from vLow to vHigh.
            const double bp = 4.5, b = 8.5;   // the samples' beats
            EXPECT_NEAR (it->value, vLow + (vHigh - vLow) * (((4 + cell) + 0.5 - bp) / (b - bp)), 1e-3) << cell;
        }
    }

    TEST_F (AppArrangeAutomation, AnEmptyChainLaneAnchorsAtItsValueAndARowWithoutALaneRefuses)
    {
        auto& chain = chainOn (track (0).pluginList);
        auto& v = gestureView();
        v.automationEdit = true;
        v.drawMode = true;
        // Sets the row's shown lane directly, skipping the target menu. The key is the row's name.
        v.activeTargets["Audio 1"] = "comp.mix";
        const auto ref = laneFor (lane1, "comp.mix");
        const float value = v.currentParamValue (ref);
        // The chain has no compressor to ask for a current value, yet the lane can still be drawn
        // on and needs a value for its anchors.
        EXPECT_FLOAT_EQ (value, ref.low + (ref.high - ref.low) * 0.5f) << "no device: the middle of the range";
        auto p = pointer();
        p.gesture ({ v.timeToX (3.0, 20.0), v.laneTop (lane1) + 30 }, { { v.timeToX (4.0, 20.0), v.laneTop (lane1) + 30 } });
        const auto pts = live (chain, "comp.mix");
        ASSERT_GE (pts.size(), 2u);
        // The first point is the anchor before the stroke, so it has the middle value and not the
        // drawn one.
        EXPECT_FLOAT_EQ (pts.front().value, value);

        // An instrument knob's lane (a parameter's own engine curve) takes the stroke too.
        track (2).pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, "4osc", nullptr), 0);
        // The instrument's knob has its points in the engine parameter's own curve and not in a
        // chain lane, so the checks below read that curve.
        v.activeTargets["Audio 3"] = "instrument.level1";
        const auto knob = laneFor (lane3, "instrument.level1");
        ASSERT_EQ (knob.kind, 4);
        ASSERT_NE (knob.param, nullptr);
        const int y3 = juce::roundToInt (v.laneValToY (lane3, knob, -12.0f));
        p.gesture ({ v.timeToX (6.0, 20.0), y3 }, { { v.timeToX (7.0, 20.0), y3 } });
        EXPECT_GE (knob.param->getCurve().getNumPoints(), 2);
        EXPECT_NEAR (knob.param->getCurve().getPointValue (knob.param->getCurve().getNumPoints() - 1), v.laneYToVal (lane3, knob, (float) y3), 1e-3);
        EXPECT_EQ (undoNames()[0], "draw automation");
        // The curve was empty when the stroke began, so one undo must remove the anchor along with
        // the drawn points.
        ASSERT_TRUE (edit().getUndoManager().undo());
        EXPECT_EQ (knob.param->getCurve().getNumPoints(), 0) << "one undo: the lane of the press";

        // A target whose plug-in is not there: no lane, and the press is not the pencil's.
        v.activeTargets["Audio 2"] = "plugin#7.gain";
        ArrangeView::AutoLaneRef none;
        EXPECT_FALSE (v.findAutoLane ("Audio 2", "plugin#7.gain", none));
        const auto undoBefore = undoNames();
        // Draw mode is on, but the row's target does not resolve. The press must leave both flags
        // unset, so that nothing later in the gesture is treated as an edit.
        p.press ({ v.timeToX (3.0, 20.0), v.laneTop (lane2) + 30 });
        EXPECT_FALSE (v.autoDrawing);
        EXPECT_FALSE (v.pressStartedAutoEdit);
        p.release ({ v.timeToX (3.0, 20.0), v.laneTop (lane2) + 30 });
        // The stroke on "Audio 1" may still be in the list under the same name, so finding the
        // name proves nothing by itself. The check fails when the name is there and the list has
        // also grown since before the press.
        EXPECT_FALSE (undoNames().contains ("draw automation") && undoNames().size() > undoBefore.size());
    }

    //==============================================================================
    TEST_F (AppArrangeAutomation, TheLaneMenuOffersAMidiClipOnlyOnMidiTracks)
    {
        buildEdit();
        auto& v = gestureView();
        // Builds a row's menu and returns its texts, leaving out separators and entries without
        // text and marking disabled entries with " (off)", so one string comparison covers both
        // wording and state.
        const auto itemsOf = [&] (int row)
        {
            juce::PopupMenu menu;
            v.buildLaneMenu (menu, row);
            juce::StringArray names;
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                if (! it.getItem().isSeparator && it.getItem().text.isNotEmpty())
                    names.add (it.getItem().text + (it.getItem().isEnabled ? "" : " (off)"));
            return names;
        };
        // Counted by the same rule as itemsOf, so the two sizes can be compared. The check then
        // needs no change when the grid menu gains or loses an entry.
        int gridItems = 0;
        {
            juce::PopupMenu grid;
            v.buildGridMenu (grid);
            for (juce::PopupMenu::MenuItemIterator it (grid); it.next();)
                gridItems += ! it.getItem().isSeparator && it.getItem().text.isNotEmpty() ? 1 : 0;
        }

        // Equal sizes mean these rows add nothing of their own to the grid entries.
        EXPECT_EQ (itemsOf (lane1).size(), gridItems);
        EXPECT_EQ (itemsOf (returnLane).size(), gridItems);
        // Until onCreateMidiClip is set the entry is shown but disabled, since nothing could carry
        // it out.
        EXPECT_EQ (itemsOf (midiLane)[0], "Insert Empty MIDI Clip (off)");
        juce::StringArray made;
        v.onCreateMidiClip = [&] (const juce::String& t, double s, double) { made.add (t + " " + juce::String (s, 2)); return true; };
        EXPECT_EQ (itemsOf (midiLane)[0], "Insert Empty MIDI Clip");
        // Item 40 on the MIDI row must reach the callback with the row's track name and the
        // clicked time unchanged, which gives "Keys 3.50".
        v.laneMenuChosen (40, midiLane, 3.5);
        EXPECT_EQ (made, juce::StringArray ("Keys 3.50"));

        v.gridFixed = false;
        // Choosing a fixed grid value has to switch fixed mode on as well, or the new index would
        // have no effect; gridFixed is turned off first to show that.
        v.laneMenuChosen (23, lane1, 0.0);
        EXPECT_TRUE (v.gridFixed);
        EXPECT_EQ (v.fixedGridIndex, 3);
    }

    TEST_F (AppArrangeAutomation, TheTargetMenuListsWhatARowCanCarryAndAChoiceShowsIt)
    {
        dropChains (track (0).pluginList);
        chainOn (track (1).pluginList);
        auto& v = gestureView();
        // Returns the top-level texts with " *" after the ticked one, and passes the matching
        // target names back through the second argument. The iterator does not enter submenus
        // here.
        const auto menuOf = [&] (const juce::String& name, juce::StringArray& targets)
        {
            juce::PopupMenu menu;
            EXPECT_TRUE (v.buildAutoTargetMenu (name, menu, targets)) << name;
            juce::StringArray shown;
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                shown.add (it.getItem().text + (it.getItem().isTicked ? " *" : ""));
            return shown;
        };
        juce::StringArray targets;
        EXPECT_EQ (menuOf ("Audio 1", targets), juce::StringArray ({ "Volume *", "Pan" }));
        const auto chained = menuOf ("Audio 2", targets);
        ASSERT_GE (chained.size(), 2);
        EXPECT_EQ (chained[0], "Volume *");
        EXPECT_EQ (chained[1], "Pan");

        chainOn (edit().getMasterPluginList());
        const auto master = menuOf ("master", targets);
        // Pan closes the master's menu. The next two checks keep out what belongs to track rows:
        // the volume behind the devices, plug-in parameters and macros.
        EXPECT_EQ (master[master.size() - 1], "Pan");
        EXPECT_FALSE (master.contains ("Volume (post-devices)"));
        EXPECT_FALSE (targets.joinIntoString (",").contains ("plugin#") || targets.joinIntoString (",").contains ("macro:"));

        // A choice while automation edit mode is off turns it on, no undo step, draw mode kept.
        v.automationEdit = false;
        v.drawMode = false;
        const auto undoBefore = undoNames();
        // The chosen item's number counts from 1 in the target list, so 2 picks targets[1], "pan",
        // after the volume.
        v.autoTargetChosen ("Audio 2", targets = v.autoTargetsFor ("Audio 2"), 2);
        EXPECT_TRUE (v.automationEdit);
        EXPECT_FALSE (v.drawMode);
        EXPECT_EQ (v.activeTarget ("Audio 2"), "pan");
        EXPECT_EQ (v.friendlyActiveTarget ("Audio 2"), "Pan");
        EXPECT_EQ (undoNames(), undoBefore);

        // The synth's knobs sit in their own submenu; shared names carry their ids.
        track (2).pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, "4osc", nullptr), 0);
        // This menu is walked in two levels by hand, because the knobs have to be found inside the
        // instrument's own submenu and not just somewhere in the menu.
        juce::PopupMenu synthMenu;
        ASSERT_TRUE (v.buildAutoTargetMenu ("Audio 3", synthMenu, targets));
        juce::StringArray synthItems;
        for (juce::PopupMenu::MenuItemIterator it (synthMenu); it.next();)
            if (it.getItem().subMenu != nullptr && it.getItem().text == "VESSOM")
                for (juce::PopupMenu::MenuItemIterator sub (*it.getItem().subMenu); sub.next();)
                    synthItems.add (sub.getItem().text);
        // More than one knob is called "Mix", so the menu adds the parameter's id to tell them
        // apart. "Tune 1" is unique and stays bare.
        EXPECT_TRUE (synthItems.contains ("Mix  (chorusMix)")) << synthItems.joinIntoString (", ");
        EXPECT_TRUE (synthItems.contains ("Tune 1"));
        v.activeTargets["Audio 3"] = "instrument.chorusMix";
        // Outside the menu the row shows one chosen target, so the short name without the id is
        // used.
        EXPECT_EQ (v.friendlyActiveTarget ("Audio 3"), "Mix");

        // A macro is offered once it drives something or carries points.
        auto rack = edit().getRackList().addNewRackType();
        rack->setName ("Bus");
        rack->createMacroParameter();
        track (2).pluginList.insertPlugin (te::RackInstance::create (*rack), -1);
        // A new macro with no assignment and no points is left out, although its rack is on the
        // track. The single point added next is enough to bring it into the list.
        EXPECT_FALSE (v.autoTargetsFor ("Audio 3").contains ("macro:Bus#0"));
        rack->getMacroParameter (0)->getCurve().addPoint (te::TimePosition::fromSeconds (1.0), 0.5f, 0.0f, nullptr);
        EXPECT_TRUE (v.autoTargetsFor ("Audio 3").contains ("macro:Bus#0"));

        // The target counts macros from 0 and the label from 1, so #0 reads "Macro 1". The two
        // escaped bytes are a middle dot in UTF-8, which is why the text goes through fromUTF8.
        EXPECT_EQ (ArrangeView::friendlyTarget ("macro:Drums#0"), juce::String::fromUTF8 ("Macro 1 \xc2\xb7 Drums"));
        EXPECT_EQ (ArrangeView::friendlyTarget ("post_volume"), "Volume (post-devices)");
    }

    //==============================================================================
    TEST_F (AppArrangeAutomation, TheTargetMenuNamesDevicesAndParametersNotCodeIds)
    {
        const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
        struct Case { const char* target; juce::String label; };
        // Indexes count from 0 and labels from 1: eq#2 is band 3 and comp#1 is "Compressor 2". A
        // name without an index gets no number. The last case shows that an unknown device comes
        // back unchanged instead of as an empty label.
        for (const auto& c : { Case { "eq#0.freq_hz", "EQ band 1" + dot + "Frequency" },
                               Case { "eq#2.q", "EQ band 3" + dot + "Q" },
                               Case { "return_reverb.pre_delay_ms", "Reverb" + dot + "Pre-delay" },
                               Case { "send#0.send_db", "Send 1" + dot + "Level" },
                               Case { "comp.threshold_db", "Compressor" + dot + "Threshold" },
                               Case { "comp#1.attack_ms", "Compressor 2" + dot + "Attack" },
                               Case { "gate.sc_hpf_hz", "Gate" + dot + "Sidechain HPF" },
                               Case { "limiter.ceiling_dbtp", "Limiter" + dot + "Ceiling" },
                               Case { "mb_comp.low_threshold_db", "Multiband Compressor" + dot + "Low threshold" },
                               Case { "pan", "Pan" }, Case { "gain.gain_db", "Volume" },
                               Case { "nodevice.knob", "nodevice.knob" } })
            EXPECT_EQ (ArrangeView::friendlyTarget (c.target), c.label) << c.target;

        // Every item of a chained row's menu reads as words.
        auto& chain = chainOn (track (1).pluginList);
        // The chain is prepared by hand, as nothing in this test starts playback.
        chain.initialise ({ te::TimePosition(), 48000.0, 512 });
        chain.setChain (juce::JSON::parse (
            R"({"entries": [{"type": "eq", "freq_hz": 200.0, "gain_db": 3.0}, {"type": "comp"}, {"type": "gate"}]})"));
        auto& v = gestureView();
        // The chain's devices are not relied on to be there when setChain returns, so the message
        // loop runs for up to 5 s until they show. The gate is the last entry, so the wait is for
        // a parameter at the end of the chain.
        ASSERT_TRUE (qtest::pumpUntil ([&v] { return v.autoTargetsFor ("Audio 2").contains ("gate.threshold_db"); }, 5000))
            << v.autoTargetsFor ("Audio 2").joinIntoString (", ");
        juce::PopupMenu menu;
        juce::StringArray targets;
        ASSERT_TRUE (v.buildAutoTargetMenu ("Audio 2", menu, targets));
        int items = 0;

        // The second argument makes the iterator enter submenus, so their items are checked too.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            const auto text = it.getItem().text;

            // Submenu headers and entries without text can't be chosen as targets, so counting
            // them would break the comparison with targets below.
            if (it.getItem().subMenu != nullptr || text.isEmpty())
                continue;

            ++items;
            EXPECT_FALSE (text.containsAnyOf ("#_") || text.contains (".")) << text;
        }

        // Each target must have exactly one item: choices are matched to targets by number, and a
        // missing or extra item would shift those after it.
        EXPECT_EQ (items, targets.size());
        EXPECT_GT (items, 2);
    }

    //==============================================================================
    TEST_F (AppArrangeAutomation, TheActiveLaneIsPaintedInHintRedOnRowsTallEnough)
    {
        auto& chain = chainOn (track (0).pluginList);
        chainOn (track (1).pluginList);
        // Level lanes from 0 to 20 s give the same height at any column between, so the test can
        // sample one column and look for the line by height alone.
        writeLaneOf (chain, "gain.gain_db", { { 0.0, -24.0f, 0.0f }, { 20.0, -24.0f, 0.0f } });
        writeLaneOf (chain, "comp.threshold_db", { { 0.0, -50.0f, 0.0f }, { 20.0, -50.0f, 0.0f } });
        auto& v = gestureView();
        // The second row is made too low for a lane. The view takes the new height over in
        // resized, so that call must come before the rendering.
        layout.heights[(size_t) lane2] = 20;
        v.resized();
        v.automationEdit = true;
        const auto image = render (v);
        const auto gain = laneFor (lane1, "gain.gain_db");
        const auto comp = laneFor (lane1, "comp.threshold_db");
        // 10 s is the start of a bar at 120 BPM; the 7 px move the sampled column off it.
        const int x = v.timeToX (10.0, 20.0) + 7;
        // The reddest pixel of the column within 2 px of each line's height.
        const auto redness = [] (juce::Colour c) { return c.getRed() - (c.getGreen() + c.getBlue()) / 2; };
        // Looks 2 px either way to allow for rounding and soft line edges. The hint red 0xffe5484d
        // scores 229 - (72 + 77) / 2 = 155 in redness, and the grey used for overridden lanes
        // about -9.
        const auto reddestNear = [&] (float y)
        {
            auto best = image.getPixelAt (x, (int) y);
            for (int dy = -2; dy <= 2; ++dy)
                if (const auto c = image.getPixelAt (x, juce::roundToInt (y) + dy); redness (c) > redness (best))
                    best = c;
            return best;
        };
        const auto activeAt = reddestNear (v.laneValToY (lane1, gain, -24.0f));
        // The two search windows must not overlap, or the active line's red could be taken for the
        // inactive lane's colour.
        ASSERT_GT (std::abs (v.laneValToY (lane1, comp, -50.0f) - v.laneValToY (lane1, gain, -24.0f)), 6.0f);
        const auto inactiveAt = reddestNear (v.laneValToY (lane1, comp, -50.0f));
        EXPECT_TRUE (near (activeAt, juce::Colour (0xffe5484d), 40)) << activeAt.toString();
        EXPECT_GT (redness (activeAt), redness (inactiveAt));

        // A lane a hand move overrides is drawn grey until it plays again.
        const auto activeColourAt = [&] (const juce::Image& im)
        {
            // Picks the brightest pixel here and not the reddest, because the same search must
            // also find the grey line, which has no redness to stand out by.
            auto best = im.getPixelAt (x, (int) v.laneValToY (lane1, gain, -24.0f));
            for (int dy = -2; dy <= 2; ++dy)
                if (const auto c = im.getPixelAt (x, juce::roundToInt (v.laneValToY (lane1, gain, -24.0f)) + dy);
                    c.getBrightness() > best.getBrightness())
                    best = c;
            return best;
        };
        // Moving the fader by hand must override the gain lane alone. The target list is checked
        // first, so a wrong colour below points to the painting and not to the override.
        chain.faderMovedByHand();
        ASSERT_EQ (chain.overriddenTargets().joinIntoString (","), "gain.gain_db");
        const auto overridden = activeColourAt (render (v));
        EXPECT_TRUE (near (overridden, juce::Colour (0xff8a8f98), 40)) << overridden.toString();
        // A second check next to the colour match: grey scores about -9 and hint red 155, so 30
        // leaves no doubt which one was drawn.
        EXPECT_LT (redness (overridden), 30);
        chain.clearOverrides();
        EXPECT_TRUE (near (activeColourAt (render (v)), juce::Colour (0xffe5484d), 40)) << "re-enabled: red again";

        // The low row draws no line.
        const auto lowLane = laneFor (lane2, "gain.gain_db");
        // Goes through the full height of the low row at the sampled column, using the first
        // image, which was rendered with the row at 20 px.
        bool red = false;
        for (int y = v.laneTop (lane2); y < v.laneTop (lane2) + v.laneH (lane2); ++y)
            red = red || near (image.getPixelAt (x, y), juce::Colour (0xffe5484d), 40);
        EXPECT_FALSE (red);
        // The reference is not used further, but looking it up has already checked that the lane
        // exists on this row even though it is not painted.
        juce::ignoreUnused (lowLane);

        // A lane denser than a point every two pixels is drawn by pixel column, still at its value.
        auto& dense = chainOn (track (2).pluginList);
        {
            // 3000 points 5 ms apart reach to 14.995 s, past the sampled column near 10 s. That is
            // 200 points a second on about 60 px, more than three to a pixel.
            juce::Array<juce::var> many;
            for (int i = 0; i < 3000; ++i)
            {
                auto* o = new juce::DynamicObject();
                o->setProperty ("t_s", i * 0.005);
                o->setProperty ("value", -24.0);
                many.add (juce::var (o));
            }
            ASSERT_TRUE (dense.writeAutomation ("gain.gain_db", many, te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, true));
        }
        const auto denseImage = render (v);
        const auto denseGain = laneFor (lane3, "gain.gain_db");
        const float denseY = v.laneValToY (lane3, denseGain, -24.0f);
        auto best = denseImage.getPixelAt (x, (int) denseY);
        for (int dy = -2; dy <= 2; ++dy)
            if (const auto c = denseImage.getPixelAt (x, juce::roundToInt (denseY) + dy); redness (c) > redness (best))
                best = c;
        EXPECT_TRUE (near (best, juce::Colour (0xffe5484d), 40)) << best.toString();
        // Drawing by column must not smear the line into a tall bar, so 8 px below its value there
        // must be no red. The wider tolerance of 60 makes this check stricter, as it rejects paler
        // reds too.
        EXPECT_FALSE (near (denseImage.getPixelAt (x, juce::roundToInt (denseY) + 8), juce::Colour (0xffe5484d), 60)) << "only near its value";

        // The master row draws its lane however low it is.
        chainOn (edit().getMasterPluginList());
        layout.masterHeight = 22;   // lower than the 24 px an ordinary row needs
        v.resized();
        const auto lowMaster = render (v);
        const int masterRow = v.laneTracks.size();
        bool masterRed = false;
        // Searches the master row's whole height, since its line has no fixed value in this test.
        // Above 60 counts as clearly red, with the full hint red at 155.
        for (int y = v.laneTop (masterRow); y < v.laneTop (masterRow) + v.laneH (masterRow); ++y)
            masterRed = masterRed || redness (lowMaster.getPixelAt (x, y)) > 60;
        EXPECT_TRUE (masterRed);

        // The lanes keep their points when edit mode goes off. The same pixel of the gain line is
        // checked again, so what changes is the painting and not the data.
        v.automationEdit = false;
        const auto off = render (v);
        EXPECT_FALSE (near (off.getPixelAt (x, juce::roundToInt (v.laneValToY (lane1, gain, -24.0f))), juce::Colour (0xffe5484d), 40));
    }
}
