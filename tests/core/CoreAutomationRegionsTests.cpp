// Automation through time-region edits on a headless session: the engine curves through the
// time commands' insert, delete, duplicate and copy of time, the curve census and its
// addresses, straightening, chain-node keys, markers to points, a span duplicate of one
// track, and pasting curves.
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawAutomationRegions.h"

#include "engine/model/MarkerManager.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/clips/MarkerClip.h"
#include "engine/model/racks/MacroParameter.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/LowPassPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/AutomationRegionSupport.h"
#include "tests/support/CoreSessionFixture.h"

#include <set>

namespace te = tracktion::engine;

namespace core_automation_regions_tests
{
    using namespace automation_region_support;
}

// These tests put known points into engine curves and device-chain lanes, run a time edit, and
// compare the resulting points as "time:value" text. Some edits go through the time commands,
// which also shows the undo description; others call the dawsession functions directly to reach a
// single rule. Curves belong to one of three kinds of owner, a track, the master list or a rack,
// and much of the checking is about which owners an edit touches. The fixture supplies two tracks,
// one shared master plug-in and racks whose volume curve already has points.
class CoreAutomationRegions : public qtest::SessionTest
{
protected:
    /** Two tracks, "Audio 1" and "Audio 2". */
    void SetUp() override
    {
        // The base set-up has to come first, because setTrackCount works on the session it makes.
        qtest::SessionTest::SetUp();
        setTrackCount (2);
    }

    // The index counts from 0, so track (0) is "Audio 1". It isn't checked, so stay within the two
    // tracks from SetUp.
    te::AudioTrack& track (int i)   { return *te::getAudioTracks (edit())[i]; }

    te::Plugin* masterPlugin()
    {
        // Made on first use and then reused, so repeated calls within a test reach the same curve,
        // and tests that never ask get no extra master plug-in.
        if (master == nullptr)
            master = core_automation_regions_tests::addPlugin (edit(), edit().getMasterPluginList(), te::VolumeAndPanPlugin::xmlTypeName);

        return master;
    }

    te::RackType::Ptr rackWithCurve (const juce::String& name)
    {
        // The qualified name is needed: inside the class, the plain name finds this one-argument
        // member and hides the two-argument helper.
        return automation_region_support::rackWithCurve (edit(), name);
    }

    // Not owned here; it points at the plug-in that addPlugin returned for the master list of this
    // test's edit.
    te::Plugin* master = nullptr;
};

TEST_F (CoreAutomationRegions, CensusAddressesPluginsByTypeNameAndOccurrencePerOwner)
{
    using namespace core_automation_regions_tests;
    // Two of a kind on one track and one on the next show that the occurrence number counts per
    // owner. The device chain and the rack with a macro cover the special cases.
    addPlugin (edit(), track (0).pluginList, te::LowPassPlugin::xmlTypeName);
    addPlugin (edit(), track (0).pluginList, te::LowPassPlugin::xmlTypeName);
    addPlugin (edit(), track (1).pluginList, te::LowPassPlugin::xmlTypeName);
    addPlugin (edit(), track (0).pluginList, te::DeviceChainPlugin::xmlTypeName);
    auto rack = rackWithCurve ("Unused");
    auto macro = rack->createMacroParameter();

    juce::StringArray seen;
    bool chainListed = false;

    // With false, curves without points are listed too; with true, further down, they are dropped.
    for (auto& e : dawsession::everyEngineCurveParam (edit(), false))
    {
        // A plug-in has several parameters that share one address, so duplicates are skipped. The
        // array keeps first-seen order, which the check on the macro's place relies on.
        seen.addIfNotAlreadyThere (e.owner + "|" + e.device);
        chainListed = chainListed || dynamic_cast<te::DeviceChainPlugin*> (e.param->getPlugin()) != nullptr;
        EXPECT_EQ (e.onTrack, e.owner.startsWith ("Audio")) << e.owner;
    }

    // The plug-in's name is read from the rack instead of being spelled out, so the address
    // follows whatever name it has there.
    const auto rackDevice = "rack:Unused|volume:" + rack->getPlugins()[0]->getName() + "#0";

    // Two of one type and name count #0 and #1; the volume plug-in of another name is #0 of
    // its own text; the next track starts again at #0.
    for (auto text : { juce::String ("Audio 1|lowpass:Low/High-Pass Filter#0"), juce::String ("Audio 1|lowpass:Low/High-Pass Filter#1"),
                       juce::String ("Audio 1|volume:Volume & Pan#0"), juce::String ("Audio 2|lowpass:Low/High-Pass Filter#0"), rackDevice })
        EXPECT_TRUE (seen.contains (text)) << text << " in " << seen.joinIntoString (", ");

    // A #2 here would mean that the low-pass on "Audio 2" had been counted along with the two on
    // "Audio 1".
    EXPECT_FALSE (seen.contains ("Audio 1|lowpass:Low/High-Pass Filter#2"));
    EXPECT_FALSE (chainListed) << "the device-chain plug-in keeps its automation in its lanes";
    EXPECT_EQ (seen.indexOf ("rack:Unused|macro"), seen.size() - 1) << "macros come after the rack's plug-ins";

    // With points only, just the rack's curve is listed.
    const auto withPoints = dawsession::everyEngineCurveParam (edit(), true);
    // The size is asserted, not just expected, because the next line reads element 0.
    ASSERT_EQ (withPoints.size(), 1u);
    EXPECT_EQ (withPoints[0].owner, "rack:Unused");
}

TEST_F (CoreAutomationRegions, StraighteningNeedsABentSegmentAwayFromItsPoints)
{
    using namespace core_automation_regions_tests;
    auto* p = masterPlugin();
    auto& param = *p->getAutomatableParameters()[0];
    auto& curve = param.getCurve();
    addPoints (curve, { { 1.0, 0.0f }, { 3.0, 1.0f }, { 5.0, 0.0f } });
    // A bend is stored on the point that starts the segment, so index 0 shapes the stretch from 1
    // s to 3 s.
    curve.setCurveValue (0, 0.6f, nullptr);   // 1..3 bends, 3..5 is straight

    struct Case { double time; bool changes; const char* why; };
    const Case cases[] = {
        { 1.0000005, false, "within 1 µs of a point" },
        { 4.0, false, "a straight segment" },
        { 0.5, false, "before the first point" },
        { 6.0, false, "after the last point" },
    };

    // None of these calls may alter the curve, as the cut at 2 s below still needs the bend in
    // place.
    for (auto& c : cases)
        EXPECT_EQ (dawsession::straightenEngineCurveAt (param, c.time, nullptr), c.changes) << c.why;

    // Read before the call, because straightening rewrites the segment. The new point at 2 s must
    // take this value so that the curve doesn't jump at the cut.
    const float before = curve.getValueAt (te::TimePosition::fromSeconds (2.0));
    ASSERT_TRUE (dawsession::straightenEngineCurveAt (param, 2.0, nullptr));
    bool pointAtCut = false;

    for (int i = 0; i < curve.getNumPoints(); ++i)
    {
        pointAtCut = pointAtCut || std::abs (curve.getPointTime (i).inSeconds() - 2.0) < 1e-9;

        // Points before 3 s start the pieces of the formerly bent segment. The point at 3 s starts
        // the next segment, which was straight already.
        if (curve.getPointTime (i).inSeconds() < 3.0)
            EXPECT_EQ (curve.getPointCurve (i), 0.0f) << "every piece is straight";
    }

    EXPECT_TRUE (pointAtCut);
    EXPECT_NEAR (curve.getValueAt (te::TimePosition::fromSeconds (2.0)), before, 1e-6f);

    // A curve with one point is left alone.
    auto& other = *addPlugin (edit(), track (0).pluginList, te::LowPassPlugin::xmlTypeName)->getAutomatableParameters()[0];
    addPoints (other.getCurve(), { { 1.0, 0.5f } }, 0.5f);
    // One point makes no segment, so there is nothing to split.
    EXPECT_FALSE (dawsession::straightenEngineCurveAt (other, 0.5, nullptr));
}

TEST_F (CoreAutomationRegions, ChannelKeysAndMarkersToPoints)
{
    for (int i = 0; i < 2; ++i)
        core_automation_regions_tests::addPlugin (edit(), track (i).pluginList, te::DeviceChainPlugin::xmlTypeName);

    auto nodes = dawsession::everyChainNode (edit());
    ASSERT_FALSE (nodes.empty());
    // A set drops repeats, so equal sizes prove that no node was listed twice.
    std::set<te::DeviceChainPlugin*> unique (nodes.begin(), nodes.end());
    EXPECT_EQ (unique.size(), nodes.size()) << "each node once";

    auto* first = dawsession::chainNodeOfChannel (edit(), "Audio 1");
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (track (0).pluginList.contains (first));
    // A node can be addressed by its track's name or by "::node:" and its item ID; both must give
    // the same node, and an unknown ID gives null.
    EXPECT_EQ (dawsession::chainNodeOfChannel (edit(), "::node:" + first->itemID.toString()), first);
    EXPECT_EQ (dawsession::chainNodeOfChannel (edit(), "::node:999999999"), nullptr);

    // "Master" and "master " are track names, not the master key.
    EXPECT_EQ (dawsession::chainNodeOfChannel (edit(), "Master"), nullptr);
    EXPECT_EQ (dawsession::chainNodeOfChannel (edit(), "master "), nullptr);
    // Once a track really bears the name, the same key that gave null above resolves to that
    // track's node.
    track (1).setName ("Master");
    EXPECT_EQ (dawsession::chainNodeOfChannel (edit(), "Master"), dawsession::chainNodeOfChannel (edit(), "::node:" + dynamic_cast<te::DeviceChainPlugin*> (dawsession::chainNodeOfChannel (edit(), "Master"))->itemID.toString()));
    EXPECT_TRUE (track (1).pluginList.contains (dawsession::chainNodeOfChannel (edit(), "Master")));

    auto& markers = edit().getMarkerManager();
    // The two lengths sit on either side of the limit: 0.002 s is left as it is, while 0.0021 s is
    // cut to 0.001 s with its start unmoved.
    auto two = markers.createMarker (1, te::TimePosition::fromSeconds (1.0), te::TimeDuration::fromSeconds (0.002), nullptr);
    auto longer = markers.createMarker (2, te::TimePosition::fromSeconds (3.0), te::TimeDuration::fromSeconds (0.0021), nullptr);
    dawsession::makeMarkersPoints (edit());
    EXPECT_NEAR (two->getPosition().time.getLength().inSeconds(), 0.002, 1e-9);
    EXPECT_NEAR (longer->getPosition().time.getLength().inSeconds(), 0.001, 1e-9);
    EXPECT_NEAR (longer->getPosition().getStart().inSeconds(), 3.0, 1e-9);
}

TEST_F (CoreAutomationRegions, SpanDuplicateOfOneTrackLeavesOtherOwnersAlone)
{
    using namespace core_automation_regions_tests;
    // The same two points go into the master, the edited track and the other track, so any
    // difference afterwards comes from who owns the curve.
    auto& master = curveOf (*masterPlugin());
    addPoints (master, { { 3.0, 0.3f }, { 6.0, 0.6f } });
    auto* own = addPlugin (edit(), track (0).pluginList, te::LowPassPlugin::xmlTypeName);
    auto* other = addPlugin (edit(), track (1).pluginList, te::LowPassPlugin::xmlTypeName);
    addPoints (curveOf (*own), { { 3.0, 0.3f }, { 6.0, 0.6f } });
    addPoints (curveOf (*other), { { 3.0, 0.3f }, { 6.0, 0.6f } });
    auto usedHere = rackWithCurve ("Here");
    auto elsewhere = rackWithCurve ("Elsewhere");
    // A rack curve is reached through the track that holds an instance of the rack, so one rack is
    // placed on each track to tell them apart.
    track (0).pluginList.insertPlugin (te::RackInstance::create (*usedHere), -1);
    track (1).pluginList.insertPlugin (te::RackInstance::create (*elsewhere), -1);
    // Kept as text before the edit, since the curve references show whatever the curves hold at
    // the time they are read.
    const auto masterBefore = pointsText (master), otherBefore = pointsText (curveOf (*other)),
               elsewhereBefore = pointsText (curveOf (*elsewhere->getPlugins()[0]));

    dawsession::duplicateRegionInLanesOf (edit(), track (0), 2.0, 4.0);

    EXPECT_EQ (pointsText (master), masterBefore);
    EXPECT_EQ (pointsText (curveOf (*other)), otherBefore);
    EXPECT_EQ (pointsText (curveOf (*elsewhere->getPlugins()[0])), elsewhereBefore);
    EXPECT_NE (pointsText (curveOf (*own)), "3.000:0.300 6.000:0.600") << "the track's own curve is duplicated";
    // The region 2 s to 4 s is 2 s long, so the rack's point at 5 s, after the region, moves to 7
    // s.
    EXPECT_TRUE (pointsText (curveOf (*usedHere->getPlugins()[0])).contains ("7.000:0.600")) << "its rack's later point moves";
}

TEST_F (CoreAutomationRegions, PastingIntoAnEmptyCurveAddsOnlyTheClipWithItsOpeningAndClosingPoints)
{
    using namespace core_automation_regions_tests;
    auto* p = masterPlugin();
    // The clip has one point, 1 s after its start, plus the values 0.2 and 0.8 for its opening and
    // closing edges. The device address stays empty until the census below supplies it.
    dawsession::CurveClip clip { "master", "", p->getAutomatableParameters()[0]->paramID, { { 1.0, 0.5f, 0.0f } }, 0.2f, 0.8f };

    // The paste finds its target by owner, device and parameter, so the address is taken from the
    // same census instead of being written by hand.
    for (auto& e : dawsession::everyEngineCurveParam (edit(), false))
        if (e.param.get() == p->getAutomatableParameters()[0])
            clip.device = e.device;

    struct Case { double at; const char* expected; };
    const Case cases[] = {
        { 10.0, "10.000:0.200 11.000:0.500 11.999:0.800" },
    };

    for (auto& c : cases)
    {
        curveOf (*p).clear (nullptr);
        const auto pastes = dawsession::prepareCurvePaste (edit(), { clip }, c.at);
        ASSERT_EQ (pastes.size(), 1u);
        // An empty curve has no earlier value to hold before the paste or to resume after it, so
        // no points beyond the clip's own are expected.
        EXPECT_FALSE (pastes[0].hadPoints);
        dawsession::applyCurvePaste (edit(), pastes, c.at, 2.0);
        EXPECT_EQ (pointsText (curveOf (*p)), c.expected) << c.at;
    }

    // Below 1 ms with points in the curve: no point before the paste, the old value resumes at the end.
    curveOf (*p).clear (nullptr);
    // With its single point at 5 s, the curve reads 0.9 throughout, so 0.9 is the value to resume
    // after the paste.
    addPoints (curveOf (*p), { { 5.0, 0.9f } });
    const auto held = dawsession::prepareCurvePaste (edit(), { clip }, 0.0005);
    ASSERT_EQ (held.size(), 1u);
    EXPECT_TRUE (held[0].hadPoints);
    dawsession::applyCurvePaste (edit(), held, 0.0005, 2.0);
    // A point 1 ms ahead of 0.0005 s would fall below zero, so the first point must be the paste's
    // own start.
    EXPECT_NEAR (curveOf (*p).getPointTime (0).inSeconds(), 0.0005, 1e-9) << pointsText (curveOf (*p));
    EXPECT_TRUE (pointsText (curveOf (*p)).contains ("2.001:0.900")) << pointsText (curveOf (*p));

    // A renamed owner finds no target.
    clip.owner = "Audio 9";
    // An unmatched target yields an empty list instead of a paste with nowhere to go.
    EXPECT_TRUE (dawsession::prepareCurvePaste (edit(), { clip }, 1.0).empty());
}

//==============================================================================
TEST_F (CoreAutomationRegions, InsertMovesAPointAtTheTimeAndKeepsOneJustBefore)
{
    using namespace core_automation_regions_tests;
    auto& curve = curveOf (*masterPlugin());
    // The first point lies half a nanosecond before the insert time. It must stay put while the
    // one at exactly 4 s moves by 2 s to 6 s, so the comparison can't use a wider tolerance.
    addPoints (curve, { { 4.0 - 0.0000000005, 0.25f }, { 4.0, 0.5f } });
    ok ("time.insert", R"({"start_s": 4.0, "length_s": 2.0})");
    EXPECT_EQ (curve.getNumPoints(), 2);
    EXPECT_NEAR (curve.getPointTime (0).inSeconds(), 4.0 - 0.0000000005, 1e-12);
    EXPECT_NEAR (curve.getPointTime (1).inSeconds(), 6.0, 1e-9);
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "insert silence");
}

TEST_F (CoreAutomationRegions, DeleteCutsMasterAndUnusedRackCurvesHereAndUsedRacksOnceByTheEngine)
{
    using namespace core_automation_regions_tests;
    auto& master = curveOf (*masterPlugin());
    addPoints (master, { { 1.0, 0.2f }, { 3.0, 0.4f }, { 5.0, 0.6f } });
    auto used = rackWithCurve ("Used");
    auto unused = rackWithCurve ("Unused");
    auto macro = unused->createMacroParameter();
    addPoints (macro->getCurve(), { { 1.0, 0.1f }, { 5.0, 0.9f } });

    // One rack type with an instance on both tracks: its plug-ins and curves are shared, so
    // cutting once per instance would cut the same curve twice.
    for (int i = 0; i < 2; ++i)
        track (i).pluginList.insertPlugin (te::RackInstance::create (*used), -1);

    // These are the plug-ins whose curves the engine's own delete handles. The used rack's plug-in
    // appears once despite its two instances, and neither the master's nor the unused rack's is
    // among them.
    const auto reached = dawsession::pluginsTheEnginesDeleteReaches (edit());
    EXPECT_EQ (reached.size(), 1);
    EXPECT_TRUE (reached.contains (used->getPlugins()[0]));

    ok ("time.delete", R"({"start_s": 2.0, "end_s": 4.0})");
    // The cut keeps the values at its edges: the point inside goes and the gap closes.
    const char* cut = "1.000:0.200 2.000:0.300 2.000:0.500 3.000:0.600";
    // The curve reads 0.3 at 2 s and 0.5 at 4 s. Both values end up at 2 s once the gap closes,
    // and the point at 5 s moves to 3 s.
    EXPECT_EQ (pointsText (master), cut);
    // The rack's own points, 0.2 at 1 s and 0.6 at 5 s, lie on the same straight line as the
    // master's, so the same text fits. A second cut would remove the point now at 3 s.
    EXPECT_EQ (pointsText (curveOf (*used->getPlugins()[0])), cut) << "cut once, by the engine";
    EXPECT_EQ (pointsText (curveOf (*unused->getPlugins()[0])), cut);
    // The macro rises by 0.2 a second, from 0.1 at 1 s to 0.9 at 5 s, which gives 0.3 at 2 s and
    // 0.7 at 4 s.
    EXPECT_EQ (pointsText (macro->getCurve()), "1.000:0.100 2.000:0.300 2.000:0.700 3.000:0.900");
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "delete time");
}

TEST_F (CoreAutomationRegions, DuplicateWithoutPointsInTheRegionStillShiftsLaterMasterAndRackPoints)
{
    using namespace core_automation_regions_tests;
    auto& master = curveOf (*masterPlugin());
    addPoints (master, { { 6.0, 0.5f } });
    auto rack = rackWithCurve ("Any");   // points at 1 and 5
    ok ("time.duplicate", R"({"start_s": 2.0, "end_s": 4.0})");
    // The region adds 2 s, so the point moves from 6 s to 8 s. Nothing is added for the copy, as
    // the region held no points.
    EXPECT_EQ (pointsText (master), "8.000:0.500");
    // No track holds this rack, yet its point at 5 s still moves to 7 s while the one at 1 s,
    // before the region, stays.
    EXPECT_EQ (pointsText (curveOf (*rack->getPlugins()[0])), "1.000:0.200 7.000:0.600");
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "duplicate time");
}

TEST_F (CoreAutomationRegions, CopyingTimeChangesNothingButCopiesStraightPiecesAndAnEdgePoint)
{
    using namespace core_automation_regions_tests;
    auto& master = curveOf (*masterPlugin());
    addPoints (master, { { 1.0, 0.0f }, { 5.0, 1.0f } });
    // The bend makes the copy's straight pieces a real test, because the region starts at 3 s,
    // inside this segment.
    master.setCurveValue (0, 0.7f, nullptr);
    addPlugin (edit(), track (0).pluginList, te::DeviceChainPlugin::xmlTypeName);
    auto* node = dawsession::chainNodeOfChannel (edit(), "Audio 1");
    ASSERT_NE (node, nullptr);
    node->setLanes ({ { "gain.gain_db", { { 1.0, -6.0f, 0.5f }, { 5.0, 0.0f, 0.0f } } } });
    const auto curveBefore = pointsText (master);
    // The lanes are compared as stored in the node's state, so a rewrite that changed the stored
    // text would show up.
    const auto lanesBefore = node->state.getProperty ("pelAutomation").toString();

    ok ("time.copy", R"({"start_s": 3.0, "end_s": 7.0})");

    EXPECT_EQ (pointsText (master), curveBefore);
    EXPECT_EQ (node->state.getProperty ("pelAutomation").toString(), lanesBefore);
    // Called directly so that the copied points can be inspected. Just the master curve has
    // points, and the chain's lane is copied separately below.
    const auto clips = dawsession::copyRegionOfEveryCurve (edit(), 3.0, 7.0);
    ASSERT_EQ (clips.size(), 1u);
    EXPECT_EQ (clips[0].owner, "master");
    ASSERT_GE (clips[0].points.size(), 2u);
    // Clip times count from the region's start, so 3 s in the song is 0 here.
    EXPECT_NEAR (clips[0].points.front().time, 0.0, 1e-9) << "a point at the region's edge";
    for (auto& p : clips[0].points)
        if (p.time < 2.0)
            EXPECT_EQ (p.curve, 0.0f) << "straight pieces";
    const auto lanes = dawsession::copyRegionOfEveryLane (edit(), 3.0, 7.0);
    ASSERT_EQ (lanes.size(), 1u);
    EXPECT_EQ (lanes[0].channel, "Audio 1");
}
