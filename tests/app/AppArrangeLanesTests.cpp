// The arrangement's lane operations on a view of the test's own: cropping a lane to a range,
// the clip-id lookups and signature, the chain lookup by track name, and the view state
// carried over to a new view.
#include "tests/app/AppArrangeViewFixture.h"

#include "engine/model/PluginList.h"

class AppArrangeLanes : public AppArrangeViewFixture {};

TEST_F (AppArrangeLanes, CroppingALaneTrimsOnlyWhatOverlaps)
{
    addWave (0, 1.0, 3.0, 0.5);     // starts before the range, ends inside it
    addWave (0, 5.0, 7.0);          // wholly inside
    addWave (0, 9.0, 10.0);         // outside
    auto& v = makeView (1000, 600);

    EXPECT_FALSE (v.cropRange (0, 2.0, 2.001)) << "a range of 1 ms";
    EXPECT_EQ (spans (0), "1.000-3.000 5.000-7.000 9.000-10.000");
    EXPECT_FALSE (v.cropRange (-1, 2.0, 8.0));
    EXPECT_FALSE (v.cropRange (v.laneTracks.size(), 2.0, 8.0));

    auto* first = track (0).getClips()[0];
    EXPECT_TRUE (v.cropRange (0, 2.0, 8.0));
    EXPECT_EQ (spans (0), "2.000-3.000 5.000-7.000 9.000-10.000");
    EXPECT_NEAR (first->getPosition().getOffset().inSeconds(), 1.5, 1e-9) << "the content stays in place";
}

TEST_F (AppArrangeLanes, LookupsAndTheOrderFreeSignature)
{
    auto& v = makeView (1000, 600);
    EXPECT_EQ (v.clipIdSignature(), 0u) << "no clips";

    auto* a = addWave (0, 0.0, 1.0);
    auto* b = addWave (0, 2.0, 3.0);
    addWave (1, 4.0, 5.0);
    v.rebuildClips();
    EXPECT_FALSE (v.hasClipWithId (""));
    EXPECT_TRUE (v.hasClipWithId (a->itemID.toString()));

    // The same pairs in another order on the track give the same digest.
    const auto before = v.clipIdSignature();
    auto stateA = a->state, stateB = b->state;
    auto list = stateA.getParent();
    const int ia = list.indexOf (stateA), ib = list.indexOf (stateB);
    list.moveChild (ib, ia, nullptr);
    ASSERT_NE (list.indexOf (stateA), ia);
    EXPECT_EQ (v.clipIdSignature(), before);

    // A clip on another track changes it.
    b->moveTo (track (1));
    EXPECT_NE (v.clipIdSignature(), before);

    // The master's chain: the first device-chain plug-in of the master list.
    te::DeviceChainPlugin* expected = nullptr;
    for (auto* plugin : edit().getMasterPluginList())
        if ((expected = dynamic_cast<te::DeviceChainPlugin*> (plugin)) != nullptr)
            break;
    EXPECT_EQ (v.nodeForTrackName ("master"), expected);
    EXPECT_EQ (v.nodeForTrackName ("no such track"), nullptr);
}

TEST_F (AppArrangeLanes, TheCarriedStateGoesToANewViewOverTheSameTracks)
{
    auto& v = makeView (1000, 600);
    v.timeSelection = { true, 1.0, 3.0, 1, 0 };
    v.timeSelection.firstLane = 0;
    v.timeSelection.lastLane = 1;
    v.timeClipboard.push_back ({});
    v.timeClipboardStart = 2.0;
    v.timeClipboardLength = 4.0;
    v.followPlayhead = false;
    v.followSuspended = true;
    v.automationEdit = false;
    v.drawMode = true;
    const auto state = v.carriedViewState();

    ArrangeView next (edit(), {}, layout);
    next.restoreCarriedViewState (state);
    EXPECT_TRUE (next.timeSelection.active);
    EXPECT_EQ (next.timeSelection.start, 1.0);
    EXPECT_EQ (next.timeSelection.end, 3.0);
    EXPECT_EQ (next.timeSelection.firstLane, 0);
    EXPECT_EQ (next.timeSelection.lastLane, 1);
    EXPECT_EQ (next.timeClipboard.size(), 1u);
    EXPECT_EQ (next.timeClipboardLength, 4.0);
    EXPECT_FALSE (next.followPlayhead);
    EXPECT_TRUE (next.followSuspended);
    EXPECT_FALSE (next.drawMode) << "draw mode only with automation editing";

    auto withDraw = state;
    withDraw.automationEdit = true;
    next.restoreCarriedViewState (withDraw);
    EXPECT_TRUE (next.drawMode);

    // An end lane's track gone: the selection goes.
    auto gone = state;
    gone.lastTrack = nullptr;
    next.restoreCarriedViewState (gone);
    EXPECT_FALSE (next.timeSelection.active);
}
