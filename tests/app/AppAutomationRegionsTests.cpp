// Automation through the arrangement's time-region edits: the engine curves through insert,
// delete, duplicate and copy of time. The census, straightening, chain-node keys, markers and
// pasting curves are tested headless (tests/core/).
#include "tests/app/AppClipFixture.h"
#include "tests/support/AutomationRegionSupport.h"

#include "daw/session/DawAutomationRegions.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/racks/MacroParameter.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace automation_regions_tests
{
    using namespace automation_region_support;
}

// Each test writes known points into engine curves, runs one time-range edit through the
// arrangement view and reads the points back as numbers or as time:value text. The curves sit on a
// plugin in the master list, inside racks and, for copying, in a chain node's lanes beside them.
// The master plugin is made on first use and then shared through the fixture, so a test fills its
// curve before the edit it checks.
class AppAutomationRegions : public AppClipFixture
{
protected:
    // Adds the plugin at the first call and returns the same one afterwards, so repeated calls in
    // a test reach one curve.
    te::Plugin* masterPlugin()
    {
        if (master == nullptr)
            master = automation_regions_tests::addPlugin (edit(), edit().getMasterPluginList(), te::VolumeAndPanPlugin::xmlTypeName);

        return master;
    }

    // The member hides the support function of the same name, so the call inside has to be
    // qualified.
    te::RackType::Ptr rackWithCurve (const juce::String& name)
    {
        return automation_region_support::rackWithCurve (edit(), name);
    }

    // A plain pointer that keeps no reference; null until masterPlugin() has run.
    te::Plugin* master = nullptr;
};

TEST_F (AppAutomationRegions, InsertMovesAPointAtTheTimeAndKeepsOneJustBefore)
{
    using namespace automation_regions_tests;
    auto& curve = curveOf (*masterPlugin());
    // The first point lies half a nanosecond before the insert, so a comparison with a coarser
    // tolerance would move it too.
    addPoints (curve, { { 4.0 - 0.0000000005, 0.25f }, { 4.0, 0.5f } });
    view().insertTimeRange (4.0, 6.0);
    EXPECT_EQ (curve.getNumPoints(), 2);
    // The tolerance is finer than the half nanosecond, so a point snapped to 4.0 fails here.
    EXPECT_NEAR (curve.getPointTime (0).inSeconds(), 4.0 - 0.0000000005, 1e-12);
    EXPECT_NEAR (curve.getPointTime (1).inSeconds(), 6.0, 1e-9);
    EXPECT_EQ (undoName(), "insert silence");
}

TEST_F (AppAutomationRegions, DeleteCutsMasterAndUnusedRackCurvesHereAndUsedRacksOnceByTheEngine)
{
    using namespace automation_regions_tests;
    auto& master = curveOf (*masterPlugin());
    addPoints (master, { { 1.0, 0.2f }, { 3.0, 0.4f }, { 5.0, 0.6f } });
    auto used = rackWithCurve ("Used");
    auto unused = rackWithCurve ("Unused");
    auto macro = unused->createMacroParameter();
    addPoints (macro->getCurve(), { { 1.0, 0.1f }, { 5.0, 0.9f } });

    // Two instances share one rack type, so its single curve can be reached through two tracks.
    for (int i = 0; i < 2; ++i)
        track (i).pluginList.insertPlugin (te::RackInstance::create (*used), -1);

    const auto reached = dawsession::pluginsTheEnginesDeleteReaches (edit());
    // One entry despite two instances; the master's plugin and the unused rack's are not in the
    // set.
    EXPECT_EQ (reached.size(), 1);
    EXPECT_TRUE (reached.contains (used->getPlugins()[0]));

    view().deleteTimeRange (2.0, 4.0);
    // The cut keeps the values at its edges: the point inside goes and the gap closes.
    const char* cut = "1.000:0.200 2.000:0.300 2.000:0.500 3.000:0.600";
    EXPECT_EQ (pointsText (master), cut);
    EXPECT_EQ (pointsText (curveOf (*used->getPlugins()[0])), cut) << "cut once, by the engine";
    EXPECT_EQ (pointsText (curveOf (*unused->getPlugins()[0])), cut);
    // The line from 0.1 to 0.9 rises 0.2 a second: 0.3 at 2 s and 0.7 at 4 s, both at 2 s once the
    // gap closes.
    EXPECT_EQ (pointsText (macro->getCurve()), "1.000:0.100 2.000:0.300 2.000:0.700 3.000:0.900");
    EXPECT_EQ (undoName(), "delete time");
}

TEST_F (AppAutomationRegions, DuplicateWithoutPointsInTheRegionStillShiftsLaterMasterAndRackPoints)
{
    using namespace automation_regions_tests;
    auto& master = curveOf (*masterPlugin());
    addPoints (master, { { 6.0, 0.5f } });
    auto rack = rackWithCurve ("Any");   // points at 1 and 5
    view().duplicateTimeRange (2.0, 4.0);
    EXPECT_EQ (pointsText (master), "8.000:0.500");
    // The two-second copy pushes the point at 5 to 7, while the one at 1 lies before the region
    // and stays.
    EXPECT_EQ (pointsText (curveOf (*rack->getPlugins()[0])), "1.000:0.200 7.000:0.600");
    EXPECT_EQ (undoName(), "duplicate time");
}

TEST_F (AppAutomationRegions, CopyingTimeChangesNothingButCopiesStraightPiecesAndAnEdgePoint)
{
    using namespace automation_regions_tests;
    auto& master = curveOf (*masterPlugin());
    addPoints (master, { { 1.0, 0.0f }, { 5.0, 1.0f } });
    // Bends the segment from 1 to 5 s, which the region enters halfway, so the copy has a bend to
    // straighten.
    master.setCurveValue (0, 0.7f, nullptr);
    addPlugin (edit(), track (0).pluginList, te::DeviceChainPlugin::xmlTypeName);
    auto* node = dawsession::chainNodeOfChannel (edit(), "Audio 1");
    ASSERT_NE (node, nullptr);
    node->setLanes ({ { "gain.gain_db", { { 1.0, -6.0f, 0.5f }, { 5.0, 0.0f, 0.0f } } } });
    const auto curveBefore = pointsText (master);
    const auto lanesBefore = node->state.getProperty ("pelAutomation").toString();

    view().copyTimeRange (3.0, 7.0);

    EXPECT_EQ (pointsText (master), curveBefore);
    EXPECT_EQ (node->state.getProperty ("pelAutomation").toString(), lanesBefore);
    const auto clips = dawsession::copyRegionOfEveryCurve (edit(), 3.0, 7.0);
    ASSERT_EQ (clips.size(), 1u);
    EXPECT_EQ (clips[0].owner, "master");
    ASSERT_GE (clips[0].points.size(), 2u);
    EXPECT_NEAR (clips[0].points.front().time, 0.0, 1e-9) << "a point at the region's edge";
    // Copied times count from the region's start: the point at 5 s becomes 2.0, so this checks
    // only the pieces replacing the bend.
    for (auto& p : clips[0].points)
        if (p.time < 2.0)
            EXPECT_EQ (p.curve, 0.0f) << "straight pieces";
    const auto lanes = dawsession::copyRegionOfEveryLane (edit(), 3.0, 7.0);
    ASSERT_EQ (lanes.size(), 1u);
    EXPECT_EQ (lanes[0].channel, "Audio 1");
}

