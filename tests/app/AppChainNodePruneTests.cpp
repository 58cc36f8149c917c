// The window's map of chain nodes drops exactly the nodes whose plug-in left the edit, also
// when the prune finds the edit's tree as it last walked it.
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <functional>

namespace te = tracktion::engine;

namespace
{
    class AppChainNodePrune : public qtest::TempHomeTest {};
}

TEST_F (AppChainNodePrune, APruneDropsExactlyTheNodesWhosePlugInLeftTheEdit)
{
    auto w = std::make_unique<DawComponent> (folderInHome ("Song"));
    qtest::pumpFor (20);
    w->stopSessionTimer();
    auto& edit = *w->getEdit();

    te::DeviceChainPlugin* chainA = nullptr;
    te::DeviceChainPlugin* chainB = nullptr;
    auto* trackA = dawsession::addBlankAudioTrack (edit, "PruneA", &chainA);
    auto* trackB = dawsession::addBlankAudioTrack (edit, "PruneB", &chainB);
    ASSERT_NE (trackA, nullptr);
    ASSERT_NE (trackB, nullptr);
    ASSERT_NE (chainA, nullptr);
    ASSERT_NE (chainB, nullptr);
    w->trackedNodes["PruneA"] = chainA;
    w->trackedNodes["PruneB"] = chainB;
    w->pruneChainNodes();

    // Made by the cache but never put on a track: not in the edit.
    const auto loose = edit.getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {});
    ASSERT_NE (dynamic_cast<te::DeviceChainPlugin*> (loose.get()), nullptr);

    struct Step { const char* what; std::function<void()> change; juce::StringArray gone; };
    const Step steps[] = {
        { "nothing", [] {}, {} },
        { "a prune again with nothing changed", [] {}, {} },
        { "a node of no plug-in", [&] { w->trackedNodes["PruneNull"] = nullptr; }, { "PruneNull" } },
        { "a node of a plug-in outside the edit", [&] { w->trackedNodes["PruneLoose"] = dynamic_cast<te::DeviceChainPlugin*> (loose.get()); },
          { "PruneLoose" } },
        { "a node moved onto a plug-in outside the edit", [&] { w->trackedNodes["PruneA"] = dynamic_cast<te::DeviceChainPlugin*> (loose.get()); },
          { "PruneA" } },
        { "a track deleted", [&] { edit.deleteTrack (trackB); }, { "PruneB" } },
        { "a track's chain put back under its name", [&] { w->trackedNodes["PruneA"] = chainA; }, {} },
        { "that chain taken off its track", [&] { chainA->removeFromParent(); }, { "PruneA" } },
    };

    for (const auto& step : steps)
    {
        juce::StringArray before;
        for (const auto& [id, node] : w->trackedNodes)
            before.add (id);

        step.change();

        for (const auto& [id, node] : w->trackedNodes)
            if (! before.contains (id))
                before.add (id);

        w->pruneChainNodes();

        for (const auto& id : before)
            EXPECT_EQ (w->trackedNodes.count (id) == 0, step.gone.contains (id)) << step.what << ": " << id;
    }
}
