// The device-chain plug-in's stem accessors, automation lanes, their stored form, rides and
// time-region operations, and lanes across a tempo change.
#include "tests/daw/ChainPluginTestSupport.h"

#include "daw/devices/ChainScalarParams.h"
#include "engine/model/tempo/TempoSequence.h"

#include <regex>

namespace params_motion_lanes
{
    using namespace chain_plugin_test;
    using Point = te::DeviceChainPlugin::Point;
    using LaneWrite = te::DeviceChainPlugin::LaneWrite;

    // Text that does not parse gives a void var in JUCE, which fails the test here but is still
    // returned. The check does not stop the test, so when later checks make no sense, look for
    // this failure first.
    juce::var motionJson (const char* text)
    {
        auto v = juce::JSON::parse (juce::String (text));
        EXPECT_FALSE (v.isVoid()) << text;
        return v;
    }

    /** The points of the target's lane as "t:value" pairs, three decimals each. */
    juce::String motionPoints (const te::DeviceChainPlugin& chain, const juce::String& target)
    {
        // Three decimals show the 1 ms offsets that rides and region operations leave, but a point
        // at 1.999999 s would read as "2.000" and curves are not shown. Tests that depend on
        // either read lanePoints directly.
        juce::StringArray out;

        for (auto& p : chain.lanePoints (target))
            out.add (juce::String (p.time, 3) + ":" + juce::String (p.value, 3));

        return out.joinIntoString (" ");
    }

    // Builds a point without going through text, because JSON cannot write NaN or infinity. The
    // var holds a counted reference to the object, so the raw new needs no delete.
    juce::var motionPoint (double t, double value)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("t_s", t);
        o->setProperty ("value", value);
        return juce::var (o);
    }
}

namespace te = tracktion::engine;

class DawParamsInMotionLanes : public chain_plugin_test::ChainPluginTest
{
};

//==============================================================================
TEST_F (DawParamsInMotionLanes, StemLevelAndWidthFindOrMakeTheirEntries)
{
    using namespace params_motion_lanes;

    // With no entries at all, the setter makes the gain entry itself. The whole text is compared,
    // so an extra key or another key order would fail.
    auto& bare = fresh();
    bare.setStemGainDb (-6.0f);
    EXPECT_EQ (juce::JSON::toString (bare.getChainVar()["entries"], true), R"([{"type": "gain", "gain_db": -6.0}])");

    auto& devices = fresh();
    // The eq carries a gain_db of its own, which must not be taken for the stem level. No entry
    // has the type gain, so a new one is made at index 0 and the count goes from 2 to 3.
    devices.setChain (motionJson (R"({"entries": [{"type": "comp"}, {"type": "eq", "gain_db": 2}]})"));
    devices.setStemGainDb (-3.0f);
    EXPECT_EQ (devices.getChainVar()["entries"][0]["type"].toString(), "gain") << "the new fader goes first";
    EXPECT_EQ ((int) devices.getChainVar()["entries"].size(), 3);

    devices.setStemWidthValue (0.7f, nullptr);
    EXPECT_EQ (devices.getChainVar()["entries"][3]["type"].toString(), "width") << "appended after every device";
    EXPECT_FALSE (devices.getChainVar()["entries"][3].hasProperty ("enabled"));

    auto& off = fresh();
    off.setChain (motionJson (R"({"entries": [{"type": "width", "width": 0.5, "enabled": false}]})"));
    // A width entry that is switched off counts as neutral: the width in effect is 1.0, while the
    // stored 0.5 stays readable through getStemWidthSet.
    EXPECT_FLOAT_EQ (off.getStemWidth(), 1.0f);
    EXPECT_FLOAT_EQ (off.getStemWidthSet(), 0.5f);
    EXPECT_FALSE (off.isStemWidthOn());
    // The flag reports whether the write had to switch a disabled entry back on. Callers that do
    // not care pass null, as the write of 0.7 above does.
    bool switched = false;
    off.setStemWidthValue (0.8f, &switched);
    EXPECT_TRUE (switched);
    EXPECT_TRUE (off.isStemWidthOn());
    EXPECT_FLOAT_EQ (off.getStemWidth(), 0.8f);

    auto& plain = fresh();
    plain.setChain (motionJson (R"({"entries": [{"type": "width", "width": 0.5}]})"));
    // Starting from true proves that the setter writes false itself and does not merely leave the
    // flag untouched.
    switched = true;
    plain.setStemWidthValue (1.5f, &switched);
    EXPECT_FALSE (switched);
    EXPECT_FALSE (plain.getChainVar()["entries"][0].hasProperty ("enabled")) << "never given an enabled key";

    // The level before the last change stays when the level does not change.
    auto& level = fresh();
    // The second write records -4 as the level before. If the third, an equal -9, counted as a
    // change, that record would become -9 and the real earlier level would be lost.
    level.setStemGainDb (-4.0f);
    level.setStemGainDb (-9.0f);
    EXPECT_FLOAT_EQ (level.stemGainBeforeDb, -4.0f);
    level.setStemGainDb (-9.0f);
    EXPECT_FLOAT_EQ (level.stemGainBeforeDb, -4.0f);
}

TEST_F (DawParamsInMotionLanes, TrackDelayIsLimitedRoundedAndRemovedNearZero)
{
    struct Case { double ms; bool present; double stored; };
    // Values are held within -200 to 200 ms and rounded to two decimals. 0.004 rounds to 0.00, and
    // it comes last on purpose of the check: 200 is still stored from the case before, so the
    // missing property shows a removal and not a write that never happened.
    const Case cases[] = { { -250.0, true, -200.0 }, { 12.3456, true, 12.35 }, { 250.0, true, 200.0 }, { 0.004, false, 0.0 } };
    auto& chain = fresh();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.ms);
        chain.setTrackDelayMs (c.ms, nullptr);
        EXPECT_EQ (chain.state.hasProperty ("trackDelayMs"), c.present);
        EXPECT_DOUBLE_EQ (chain.getTrackDelayMs(), c.stored);
    }

    // Infinity is refused outright and not limited to 200 as the finite 250 was. NaN compares
    // false with both limits, so limiting alone could not be relied on to stop it.
    chain.setTrackDelayMs (7.5, &um());
    chain.setTrackDelayMs (std::numeric_limits<double>::quiet_NaN(), &um());
    chain.setTrackDelayMs (std::numeric_limits<double>::infinity(), &um());
    EXPECT_DOUBLE_EQ (chain.getTrackDelayMs(), 7.5) << "a value that is not finite changes nothing";
}

TEST_F (DawParamsInMotionLanes, TheFaderMovedByHandSilencesOnlyALaneWithPoints)
{
    auto& chain = fresh();
    chain.faderMovedByHand();
    EXPECT_TRUE (chain.overriddenTargets().isEmpty()) << "no lane to hold";

    // The lane runs straight from -3 dB at 0 s to 0 dB at 1 s, so halfway it plays -1.5.
    chain.setLanes ({ { "gain.gain_db", { { 0.0, -3.0f, 0.0f }, { 1.0, 0.0f, 0.0f } } } });
    float played = 0.0f;
    ASSERT_TRUE (chain.playedLaneValue ("gain.gain_db", 0.5, played));
    EXPECT_FLOAT_EQ (played, -1.5f);

    chain.faderMovedByHand();
    // An overridden lane keeps its points but yields no played value, which the false result tells
    // the caller. It stays that way until clearOverrides, after which the same lane plays again
    // without being rewritten.
    EXPECT_FALSE (chain.playedLaneValue ("gain.gain_db", 0.5, played));
    EXPECT_TRUE (chain.overriddenTargets().contains ("gain.gain_db"));
    chain.clearOverrides();
    EXPECT_TRUE (chain.playedLaneValue ("gain.gain_db", 0.5, played));
}

//==============================================================================
TEST_F (DawParamsInMotionLanes, WritingMergesByModeAndStoresOneLine)
{
    using namespace params_motion_lanes;
    auto& chain = fresh();

    // A whole-lane write of nothing leaves an empty lane, stored with its empty points.
    ASSERT_TRUE (chain.writeAutomation ("comp.ratio", motionJson (R"([{"t_s": 1, "value": 2}])"), LaneWrite::merge, nullptr, true));
    // Starts at a number that cannot be a count. The whole-lane write then reports 1, the single
    // point merged just before it.
    int replaced = -1;
    ASSERT_TRUE (chain.writeAutomation ("comp.ratio", juce::Array<juce::var>(), LaneWrite::wholeLane, &replaced, true));
    EXPECT_EQ (replaced, 1);
    EXPECT_TRUE (chain.lanePoints ("comp.ratio").empty());
    EXPECT_EQ (chain.state["pelAutomation"].toString(), R"([{"param": "comp.ratio", "points": []}])");

    // A refused write also resets the count, here from 1 to 0, so a caller never reads the number
    // left by an earlier write.
    EXPECT_FALSE (chain.writeAutomation ("nothing.here", motionJson (R"([{"t_s": 1, "value": 2}])"), LaneWrite::merge, &replaced, true));
    EXPECT_EQ (replaced, 0);

    // A stretch replaces the points between its first and last time, both included.
    chain.writeAutomation ("eq#0.gain_db",
                           motionJson (R"([{"t_s": 1.999999, "value": 1}, {"t_s": 2.0, "value": 2}, {"t_s": 2.5, "value": 3},
                                           {"t_s": 3.0, "value": 4}, {"t_s": 3.000001, "value": 5}])"),
                           LaneWrite::wholeLane, nullptr, false);
    // The points come in reverse order, yet the stretch is 2.0 to 3.0: its ends are the smallest
    // and largest times given. The old points at 2.0, 2.5 and 3.0 go, which makes three, while the
    // two lying 1 µs outside stay.
    chain.writeAutomation ("eq#0.gain_db", motionJson (R"([{"t_s": 3.0, "value": -3}, {"t_s": 2.0, "value": -2}])"),
                           LaneWrite::stretch, &replaced, false);
    EXPECT_EQ (replaced, 3);
    const auto stretched = chain.lanePoints ("eq#0.gain_db");
    ASSERT_EQ (stretched.size(), 4u);
    // Compared as exact numbers, since at three decimals the points 1 µs apart would look the
    // same.
    const double times[] = { 1.999999, 2.0, 3.0, 3.000001 };
    const float values[] = { 1.0f, -2.0f, -3.0f, 5.0f };

    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (stretched[i].time, times[i]);
        EXPECT_EQ (stretched[i].value, values[i]);
    }

    // Negative times, curves beyond the range, and the curve key only where it bends.
    chain.writeAutomation ("comp.threshold_db", motionJson (R"([{"t_s": -1, "value": -10, "curve": 1.7}, {"t_s": 1, "value": -20, "curve": 0}])"),
                           LaneWrite::wholeLane, nullptr, true);
    // The time of -1 is raised to 0 and the curve of 1.7 lowered to 1 when a write comes through
    // writeAutomation.
    auto points = chain.lanePoints ("comp.threshold_db");
    ASSERT_EQ (points.size(), 2u);
    EXPECT_EQ (points[0].time, 0.0);
    EXPECT_EQ (points[0].curve, 1.0f);
    const auto stored = chain.state["pelAutomation"].toString();
    EXPECT_FALSE (stored.containsChar ('\n'));
    // Storing writes out every lane, including the eq lane whose own writes passed false as their
    // last argument. The lanes keep the order in which they were made, comp.ratio, eq#0.gain_db,
    // comp.threshold_db, so this one is at index 2.
    const auto storedPoints = juce::JSON::parse (stored)[2]["points"];
    EXPECT_EQ ((double) storedPoints[0]["curve"], 1.0) << stored;
    EXPECT_FALSE (storedPoints[1].hasProperty ("curve")) << stored;

    // Unlike writeAutomation, this path does not raise a negative time to 0.
    chain.setAutomationFromVar (motionJson (R"([{"param": "comp.threshold_db", "points": [{"t_s": -1, "value": 1}]}])"));
    EXPECT_EQ (chain.lanePoints ("comp.threshold_db")[0].time, -1.0) << "the stored form is taken as it is";
}

TEST_F (DawParamsInMotionLanes, StoredTextHasAtMostFifteenDecimalsAndGoesWithoutLanes)
{
    using namespace params_motion_lanes;
    auto& chain = fresh();
    chain.writeAutomation ("comp.ratio", motionJson (R"([{"t_s": 0.1, "value": 0.1}, {"t_s": 0.7, "value": 3.3}])"),
                           LaneWrite::wholeLane, nullptr, true);

    // The float nearest 0.1 widens to 0.100000001490116119..., so printing a double in full would
    // give more digits than wanted. Cut to fifteen decimals it is 0.100000001490116, still close
    // enough to round back to the same float.
    const auto text = chain.state["pelAutomation"].toString().toStdString();
    std::smatch m;
    std::regex longFraction ("\\.[0-9]{16,}");
    EXPECT_FALSE (std::regex_search (text, m, longFraction)) << text;
    chain.setAutomationFromVar (juce::JSON::parse (juce::String (text)));
    EXPECT_EQ (chain.lanePoints ("comp.ratio")[0].value, 0.1f) << "reads back to the same float";

    // With no target named, every lane goes and the property with them. This differs from a
    // whole-lane write of nothing, which keeps a stored row with empty points.
    chain.clearAutomation ({});
    EXPECT_FALSE (chain.state.hasProperty ("pelAutomation"));
}

TEST_F (DawParamsInMotionLanes, ReadOutCapsPointsAndTheCurveLawIsTheEngines)
{
    auto& chain = fresh();
    std::vector<te::DeviceChainPlugin::Point> many;

    for (int i = 0; i < 100; ++i)
        many.push_back ({ i * 0.1, (float) i, 0.0f });

    chain.setLanes ({ { "comp.ratio", many } });
    const auto read = chain.getAutomationLanesVar();
    // The count tells the true length of the lane even though the list is cut to 32, so a reader
    // can see that points were left out.
    EXPECT_EQ ((int) read[0]["num_points"], 100);
    EXPECT_EQ (read[0]["points"].size(), 32);
    EXPECT_TRUE ((bool) read[0]["device"]);

    // The arguments are the time asked for, then the start time, start value and curve, then the
    // end time and end value. Halfway from 0 to 10 a curve of 0 gives 5, and a positive curve lags
    // below that.
    EXPECT_FLOAT_EQ (te::DeviceChainPlugin::segmentValue (1.5, 1.0, 0.0f, 0.0f, 2.0, 10.0f), 5.0f);
    EXPECT_LT (te::DeviceChainPlugin::segmentValue (1.5, 1.0, 0.0f, 0.25f, 2.0, 10.0f), 5.0f);

    // At a curve of 1 the segment holds its start value right up to the end point: even at 1.999 s
    // the result is exactly 0, with the jump to 10 left for 2.0 s.
    for (double t : { 1.0, 1.2, 1.5, 1.9, 1.999 })
        EXPECT_EQ (te::DeviceChainPlugin::segmentValue (t, 1.0, 0.0f, 1.0f, 2.0, 10.0f), 0.0f) << t;
}

TEST_F (DawParamsInMotionLanes, ClearingReappliesTheChainAndCommitsThroughTheUndoManager)
{
    using namespace params_motion_lanes;
    auto& chain = chainOf (lane ("A"));
    chain.setChain (motionJson (R"({"entries": [{"type": "gain", "gain_db": 0}]})"));
    prepare (chain, 256);
    // False as the last argument changes the lane in memory only, so the state property is still
    // absent. The undo check further down depends on that starting point.
    chain.writeAutomation ("comp.ratio", motionJson (R"([{"t_s": 0, "value": 3}])"), LaneWrite::wholeLane, nullptr, false);
    EXPECT_FALSE (chain.state.hasProperty ("pelAutomation"));

    // Changes the running value without touching the chain, whose gain entry stays at 0 dB. -12 dB
    // is a factor of 10^(-12/20), about 0.2512.
    chain.getMonitor().setLiveParam ("gain.gain_db", -12.0f);
    EXPECT_NEAR (chain.getMonitor().live().chainGain, 0.2512f, 1.0e-4f);

    um().beginNewTransaction();
    // No lane exists on this target, yet the call still applies the chain again, bringing the
    // factor back to 1, and stores the remaining comp.ratio lane through the undo manager. Undoing
    // it takes the property away again.
    chain.clearAutomation ("eq#0.gain_db");
    EXPECT_FLOAT_EQ (chain.getMonitor().live().chainGain, 1.0f) << "the chain is applied again";
    EXPECT_TRUE (chain.state.hasProperty ("pelAutomation"));
    ASSERT_TRUE (um().canUndo());
    um().undo();
    EXPECT_FALSE (chain.state.hasProperty ("pelAutomation"));
    chain.baseClassDeinitialise();
}

TEST_F (DawParamsInMotionLanes, UndoAndRedoOfALaneWriteRebuildTheLanes)
{
    using namespace params_motion_lanes;
    auto& chain = fresh();
    // Each write gets a transaction of its own. Without the second beginNewTransaction both writes
    // would join one undo step, and the first undo would empty the lanes at once.
    um().beginNewTransaction();
    chain.writeAutomation ("comp.ratio", motionJson (R"([{"t_s": 1, "value": 2}])"), LaneWrite::wholeLane, nullptr, true);
    um().beginNewTransaction();
    chain.writeAutomation ("comp.ratio", motionJson (R"([{"t_s": 2, "value": 4}])"), LaneWrite::merge, nullptr, true);
    EXPECT_EQ (motionPoints (chain, "comp.ratio"), "1.000:2.000 2.000:4.000");

    um().undo();
    EXPECT_EQ (motionPoints (chain, "comp.ratio"), "1.000:2.000");
    um().undo();
    EXPECT_TRUE (chain.getLanes().empty());
    um().redo();
    um().redo();
    EXPECT_EQ (motionPoints (chain, "comp.ratio"), "1.000:2.000 2.000:4.000");
}

TEST_F (DawParamsInMotionLanes, PointsThatAreNotFiniteNeverReachTheStoredState)
{
    using namespace params_motion_lanes;
    auto& chain = fresh();
    // 1.0e39 is finite as a double but beyond the largest float, about 3.4e38, so it would turn
    // infinite once held as a point's value. With the NaN value and the infinite time also
    // refused, only the point at 3 s is left.
    juce::Array<juce::var> points { motionPoint (1.0, std::numeric_limits<double>::quiet_NaN()), motionPoint (2.0, 1.0e39),
                                    motionPoint (3.0, 5.0), motionPoint (std::numeric_limits<double>::infinity(), 1.0) };
    chain.writeAutomation ("comp.ratio", points, LaneWrite::wholeLane, nullptr, true);
    EXPECT_EQ (motionPoints (chain, "comp.ratio"), "3.000:5.000");
    EXPECT_FALSE (chain.state["pelAutomation"].toString().contains ("null"));

    auto* row = new juce::DynamicObject();
    row->setProperty ("param", "comp.ratio");
    // The stored form may come unsorted. A NaN time compares false with every number and so has no
    // place in an order by time; it is left out and the rest are sorted.
    row->setProperty ("points", juce::Array<juce::var> { motionPoint (4.0, 4.0), motionPoint (std::nan (""), 9.0),
                                                         motionPoint (1.0, 1.0), motionPoint (2.0, 2.0) });
    chain.setAutomationFromVar (juce::Array<juce::var> { juce::var (row) });
    EXPECT_EQ (motionPoints (chain, "comp.ratio"), "1.000:1.000 2.000:2.000 4.000:4.000");
}

//==============================================================================
TEST_F (DawParamsInMotionLanes, RegionOperationsFollowTheirExamples)
{
    auto& chain = fresh();
    using params_motion_lanes::motionPoints;

    // Delete 2..3 s.
    chain.setLanes ({ { "comp.ratio", { { 1.0, 0.0f, 0.0f }, { 2.5, 1.5f, 0.0f }, { 4.0, 3.0f, 0.0f } } } });
    um().beginNewTransaction();
    // The lane rises by 1 per second, so it is 1 at 2 s and 2 at 3 s. The value at the start of
    // the cut is pinned 1 ms before it, the value at its end lands on 2.0, and the point at 4 s
    // moves to 3 s. Both sides thus keep their shape, with a jump between them.
    EXPECT_TRUE (chain.removeRegionFromAutoLanes (2.0, 3.0));
    EXPECT_EQ (motionPoints (chain, "comp.ratio"), "1.000:0.000 1.999:1.000 2.000:2.000 3.000:3.000");
    um().undo();
    EXPECT_EQ (motionPoints (chain, "comp.ratio"), "1.000:0.000 2.500:1.500 4.000:3.000") << "one undo step";

    // A lane that ends before the range is left alone.
    chain.setLanes ({ { "comp.ratio", { { 0.0, 1.0f, 0.0f }, { 1.0, 2.0f, 0.0f } } } });
    EXPECT_FALSE (chain.removeRegionFromAutoLanes (2.0, 3.0));
    EXPECT_EQ (motionPoints (chain, "comp.ratio"), "0.000:1.000 1.000:2.000");

    // Duplicate 0..1 s.
    chain.setLanes ({ { "comp.ratio", { { 0.5, 7.0f, 0.0f } } }, { "eq#0.gain_db", { { 0.5, 1.0f, 0.0f }, { 3.0, 4.0f, 0.0f } } } });
    EXPECT_TRUE (chain.duplicateRegionInAutoLanes (0.0, 1.0));
    EXPECT_EQ (motionPoints (chain, "comp.ratio"), "0.500:7.000 0.999:7.000 1.000:7.000 1.500:7.000 1.999:7.000");
    // The lane climbs 3 in 2.5 s, so at 1 s it is 1 + 0.5 * 1.2 = 1.6, and before its first point
    // it holds 1. The copy therefore starts at 1.0 on 1, ends on 1.6 just before 2 s, and the
    // point at 3 s is pushed to 4 s.
    EXPECT_EQ (motionPoints (chain, "eq#0.gain_db"), "0.500:1.000 0.999:1.600 1.000:1.000 1.500:1.000 1.999:1.600 4.000:4.000");

    // Paste at 4 s, 1 s long, into a straight lane with points at 3 and 5 s (w = 1 at 4 s).
    chain.setLanes ({ { "comp.ratio", { { 3.0, 0.0f, 0.0f }, { 5.0, 2.0f, 0.0f } } } });
    te::DeviceChainPlugin::LaneSlice slice { "comp.ratio", { { 0.0, 10.0f, 0.0f }, { 0.5, 20.0f, 0.0f }, { 1.0, 30.0f, 0.0f } }, 10.0f, 30.0f };
    // Times in the slice count from its own start, so 0.5 lands on 4.5. The lane's value at the
    // opening, 1, is pinned at 3.999 and again at 5.0, where the old lane resumes in place of the
    // slice's closing 30. The old point at 5 s moves to 6 s.
    EXPECT_TRUE (chain.openAndPasteAutoLanes ({ slice }, 4.0, 1.0));
    EXPECT_EQ (motionPoints (chain, "comp.ratio"), "3.000:0.000 3.999:1.000 4.000:10.000 4.500:20.000 5.000:1.000 6.000:2.000");

    // Empty and reversed ranges change nothing.
    const auto before = chain.state["pelAutomation"].toString();
    EXPECT_TRUE (chain.copyRegionOfAutoLanes (2.0, 2.0).empty());
    EXPECT_FALSE (chain.duplicateRegionInAutoLanes (3.0, 2.0));
    EXPECT_FALSE (chain.removeRegionFromAutoLanes (3.0, 3.0));
    EXPECT_FALSE (chain.openAndPasteAutoLanes ({ slice }, 1.0, 0.0));
    EXPECT_EQ (chain.state["pelAutomation"].toString(), before);
}

TEST_F (DawParamsInMotionLanes, ACopiedBoundaryInsideACurveStartsOnTheCurve)
{
    auto& chain = fresh();
    chain.setLanes ({ { "comp.ratio", { { 0.0, 0.0f, 0.5f }, { 4.0, 10.0f, 0.0f } } } });
    const auto slices = chain.copyRegionOfAutoLanes (1.0, 3.0);
    ASSERT_EQ (slices.size(), 1u);
    const auto& points = slices[0].points;
    // Two points would make a straight line from 1 s to 3 s and lose the bend. The curve is
    // followed by several straight segments instead, with times counted from the start of the
    // copied region.
    ASSERT_GE (points.size(), 3u);
    EXPECT_EQ (points[0].time, 0.0);

    for (auto& p : points)
    {
        EXPECT_EQ (p.curve, 0.0f);
        EXPECT_NEAR (p.value, te::DeviceChainPlugin::segmentValue (1.0 + p.time, 0.0, 0.0f, 0.5f, 4.0, 10.0f), 1.0e-5f) << p.time;
    }

    EXPECT_EQ (chain.lanePoints ("comp.ratio").size(), 2u) << "copying changes nothing";
}

//==============================================================================
TEST_F (DawParamsInMotionLanes, RidesRecordOverTheLaneAndGlideBack)
{
    using params_motion_lanes::motionPoints;
    auto& chain = fresh();
    chain.setLanes ({ { "comp.threshold_db", { { 9.0, 0.0f, 0.0f }, { 11.0, 10.0f, 0.0f }, { 13.0, 0.0f, 0.0f } } } });
    const auto stored = chain.state["pelAutomation"].toString();

    um().beginNewTransaction();
    // The lane is 5 at 10 s and 4.995 at 9.999 s. That second value is pinned as an anchor, so the
    // part before the ride keeps its slope.
    ASSERT_TRUE (chain.beginRide ("comp.threshold_db", 10.0, 5.0f, std::nullopt));
    EXPECT_TRUE (chain.overriddenTargets().contains ("comp.threshold_db"));
    chain.ridePoint ("comp.threshold_db", 10.5, 6.0f);
    chain.ridePoint ("comp.threshold_db", 11.5, 7.0f);
    EXPECT_EQ (chain.state["pelAutomation"].toString(), stored) << "nothing stored while riding";
    // The last ridden value, 7, is held to 12.0, and 0.25 s later the lane is met again at 10 - 5
    // * 1.25 = 3.75. That value comes from the lane as it was before the ride, because its peak at
    // 11 s has been overwritten by now.
    chain.endRide ("comp.threshold_db", 12.0, 0.25, false);

    EXPECT_EQ (motionPoints (chain, "comp.threshold_db"),
               "9.000:0.000 9.999:4.995 10.500:6.000 11.500:7.000 12.000:7.000 12.250:3.750 13.000:0.000");
    EXPECT_FALSE (chain.overriddenTargets().contains ("comp.threshold_db"));
    um().undo();
    EXPECT_EQ (motionPoints (chain, "comp.threshold_db"), "9.000:0.000 11.000:10.000 13.000:0.000") << "one undo step";
}

TEST_F (DawParamsInMotionLanes, RideEdgeCases)
{
    using params_motion_lanes::motionPoints;
    auto& chain = fresh();

    // No anchor before 1 ms, and no return point without a lane and a rest value.
    chain.beginRide ("comp.ratio", 0.0005, 2.0f, 3.0f);
    chain.ridePoint ("comp.ratio", 0.5, 4.0f);
    chain.endRide ("comp.ratio", 1.0, 0.0, true);
    EXPECT_EQ (motionPoints (chain, "comp.ratio"), "0.500:4.000 1.000:4.000");
    EXPECT_TRUE (chain.state.hasProperty ("pelAutomation")) << "a ride without glide still stores";
    EXPECT_TRUE (chain.overriddenTargets().isEmpty());

    // The transport moved back: nothing removed; the next points overwrite from there.
    chain.setLanes ({});
    chain.beginRide ("eq#0.gain_db", 10.0, 0.0f, std::nullopt);
    chain.ridePoint ("eq#0.gain_db", 11.5, 1.0f);
    // Going back from 11.5 to 10.8 leaves the point at 11.5 in place. Only the next step forward,
    // from 10.8 to 11.6, clears what lies between the two, and 11.5 goes then.
    chain.ridePoint ("eq#0.gain_db", 10.8, 2.0f);
    EXPECT_EQ (motionPoints (chain, "eq#0.gain_db"), "10.800:2.000 11.500:1.000");
    chain.ridePoint ("eq#0.gain_db", 11.6, 3.0f);
    EXPECT_EQ (motionPoints (chain, "eq#0.gain_db"), "10.800:2.000 11.600:3.000");
    chain.endRide ("eq#0.gain_db", 11.6, 0.25, false);

    // A point within 1 ns is replaced and its segment straightened.
    chain.setLanes ({ { "comp.ratio", { { 10.5, 1.0f, 0.5f }, { 12.0, 2.0f, 0.0f } } } });
    chain.beginRide ("comp.ratio", 10.0, 1.0f, std::nullopt);
    // Inserting beside the old point would leave two points 0.1 ns apart. Replacing it also sets
    // its curve of 0.5 to 0, since the bend belonged to the old segment.
    chain.ridePoint ("comp.ratio", 10.5 + 1.0e-10, 9.0f);
    auto points = chain.lanePoints ("comp.ratio");
    ASSERT_EQ (points.size(), 3u) << "the anchor, the replaced point and the one after";
    EXPECT_EQ (points[1].value, 9.0f);
    EXPECT_EQ (points[1].curve, 0.0f);
    EXPECT_FALSE (chain.beginRide ("nothing.here", 1.0, 0.0f, std::nullopt));
}

//==============================================================================
TEST_F (DawParamsInMotionLanes, LanesKeepTheirBeatsAcrossATempoChange)
{
    using params_motion_lanes::motionPoints;
    auto& chain = chainOf (lane ("A"));
    // Set before the lanes are written, because a tempo change moves them. At 120 bpm the points
    // at 1 s and 2 s lie on beats 2 and 4; at 60 bpm those beats fall at 2 s and 4 s.
    edit->tempoSequence.getTempo (0)->setBpm (120.0);
    chain.setLanes ({ { "comp.ratio", { { 1.0, 2.0f, 0.0f }, { 2.0, 4.0f, 0.0f } } } });

    um().beginNewTransaction();
    edit->tempoSequence.getTempo (0)->setBpm (60.0);
    EXPECT_EQ (motionPoints (chain, "comp.ratio"), "2.000:2.000 4.000:4.000");

    // A single undo brings back both, so the moved lanes were recorded in the same transaction as
    // the tempo. Recorded apart, one undo could leave the lanes on the wrong beats.
    um().undo();
    EXPECT_NEAR (edit->tempoSequence.getBpmAt (te::TimePosition()), 120.0, 1.0e-9);
    EXPECT_EQ (motionPoints (chain, "comp.ratio"), "1.000:2.000 2.000:4.000") << "the tempo and the lanes undo together";
}
