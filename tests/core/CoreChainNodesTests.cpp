// A session's chain-node map: a prune drops exactly the nodes whose plug-in left the edit, also
// when it finds the edit's tree as it last walked it; lookups are exact and wire a node once;
// wired chains report their changes as co-edits; duck sidechains follow their triggers; the
// overrides cleared on every mapped node after a prune; a deleted track takes its node along;
// a track a command makes is mapped by the session; shared, the map answers the session's chain
// lookups.
#include "daw/core/AutomationOps.h"
#include "daw/core/ChainHooks.h"
#include "daw/core/ChainNodes.h"
#include "daw/core/DeviceOps.h"
#include "daw/core/TrackStructure.h"
#include "daw/core/brain/MixApply.h"
#include "daw/core/project/ChainHarvest.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawOpening.h"

#include "engine/model/PluginCache.h"
#include "tests/support/CoreSessionFixture.h"

#include <algorithm>
#include <functional>
#include <set>

namespace core_chain_nodes_tests
{
    namespace te = tracktion::engine;

    class CoreChainNodes : public qtest::SessionTest
    {
    protected:
        std::map<juce::String, te::DeviceChainPlugin*>& nodes() { return session->mixResults().chainNodes; }
        void prune() { dawcore::chainnodes::prune (*session); }
        te::DeviceChainPlugin* nodeFor (const juce::String& id) { return dawcore::chainhooks::wiredNode (*session, id); }

        /** The edit holds audio tracks of these names first, and they and the master have
            their chains mapped. */
        void openWith (const juce::StringArray& names)
        {
            edit().ensureNumberOfAudioTracks (names.size());

            for (int i = 0; i < names.size(); ++i)
                te::getAudioTracks (edit())[i]->setName (names[i]);

            nodes() = dawsession::insertTrackedNodes (edit(), names);
        }

        static juce::var chainWith (juce::Array<juce::var> entries)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("entries", entries);
            return juce::var (o);
        }

        static juce::var entry (std::initializer_list<std::pair<const char*, juce::var>> pairs)
        {
            auto* o = new juce::DynamicObject();

            for (auto& [k, v] : pairs)
                o->setProperty (k, v);

            return juce::var (o);
        }
    };
}

using namespace core_chain_nodes_tests;

TEST_F (CoreChainNodes, APruneDropsExactlyTheNodesWhosePlugInLeftTheEdit)
{
    te::DeviceChainPlugin* chainA = nullptr;
    te::DeviceChainPlugin* chainB = nullptr;
    auto* trackA = dawsession::addBlankAudioTrack (edit(), "PruneA", &chainA);
    auto* trackB = dawsession::addBlankAudioTrack (edit(), "PruneB", &chainB);
    ASSERT_NE (trackA, nullptr);
    ASSERT_NE (trackB, nullptr);
    ASSERT_NE (chainA, nullptr);
    ASSERT_NE (chainB, nullptr);
    nodes()["PruneA"] = chainA;
    nodes()["PruneB"] = chainB;
    prune();

    // Made by the cache but never put on a track: not in the edit.
    const auto loose = edit().getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {});
    ASSERT_NE (dynamic_cast<te::DeviceChainPlugin*> (loose.get()), nullptr);

    struct Step { const char* what; std::function<void()> change; juce::StringArray gone; };
    const Step steps[] = {
        { "nothing", [] {}, {} },
        { "a prune again with nothing changed", [] {}, {} },
        { "a node of no plug-in", [&] { nodes()["PruneNull"] = nullptr; }, { "PruneNull" } },
        { "a node of a plug-in outside the edit", [&] { nodes()["PruneLoose"] = dynamic_cast<te::DeviceChainPlugin*> (loose.get()); },
          { "PruneLoose" } },
        { "a node moved onto a plug-in outside the edit", [&] { nodes()["PruneA"] = dynamic_cast<te::DeviceChainPlugin*> (loose.get()); },
          { "PruneA" } },
        { "a track deleted", [&] { edit().deleteTrack (trackB); }, { "PruneB" } },
        { "a track's chain put back under its name", [&] { nodes()["PruneA"] = chainA; }, {} },
        { "that chain taken off its track", [&] { chainA->removeFromParent(); }, { "PruneA" } },
    };

    for (const auto& step : steps)
    {
        juce::StringArray before;
        for (const auto& [id, node] : nodes())
            before.add (id);

        step.change();

        for (const auto& [id, node] : nodes())
            if (! before.contains (id))
                before.add (id);

        prune();

        for (const auto& id : before)
            EXPECT_EQ (nodes().count (id) == 0, step.gone.contains (id)) << step.what << ": " << id;
    }
}

TEST_F (CoreChainNodes, LookupIsExactAndWiresOnce)
{
    openWith ({ "Vox", "Bass" });

    struct Case { const char* id; bool found; };
    const Case cases[] = { { "Vox", true }, { "vox", false }, { "VOX", false }, { "master", true }, { "Drums", false }, { "", false } };

    for (const auto& c : cases)
        EXPECT_EQ (nodeFor (c.id) != nullptr, c.found) << c.id;

    auto* vox = nodeFor ("Vox");
    ASSERT_NE (vox, nullptr);
    EXPECT_TRUE (vox->isWired());
    EXPECT_NE (vox->onLevelChange, nullptr);
    EXPECT_NE (vox->onChainStructure, nullptr);

    // A second lookup keeps the hooks it found.
    bool ownHookRan = false;
    vox->onParameterChange = [&ownHookRan] (const juce::String&, int, const juce::String&, double) { ownHookRan = true; };
    EXPECT_EQ (nodeFor ("Vox"), vox);
    vox->onParameterChange ("comp", 0, "ratio", 2.0);
    EXPECT_TRUE (ownHookRan);

    // A rack's chain is answered but never wired.
    auto* bass = nodes()["Bass"];
    nodes().erase ("Bass");
    nodes()["rack:1/0"] = bass;
    EXPECT_EQ (nodeFor ("rack:1/0"), bass);
    EXPECT_FALSE (bass->isWired());
}

TEST_F (CoreChainNodes, WiredChainsReportTheirChangesAsCoedits)
{
    openWith ({ "Vox" });
    auto* vox = nodeFor ("Vox");
    ASSERT_NE (vox, nullptr);
    const auto before = host.coedits.size();

    vox->setChain (chainWith ({ entry ({ { "type", "gain" }, { "gain_db", 0.0 } }),
                                entry ({ { "type", "comp" }, { "enabled", true }, { "ratio", 2.0 } }) }));
    vox->setChain (chainWith ({ entry ({ { "type", "gain" }, { "gain_db", -3.0 } }),
                                entry ({ { "type", "comp" }, { "enabled", false }, { "ratio", 4.0 } }) }));
    vox->setChain (chainWith ({ entry ({ { "type", "gain" }, { "gain_db", -3.0 } }) }));

    auto coedits = host.coedits;
    coedits.removeRange (0, before);
    EXPECT_EQ (coedits, juce::StringArray ({ "/api/add_device?device_type=comp&stem=Vox",
                                             "/api/device_param?device_type=comp&occurrence=0&param=ratio&value=2.0000&stem=Vox",
                                             "/api/device_order?order=comp#0&after=-&stem=Vox",
                                             "/api/set_stem?stem=Vox&gain_db=-3.00",
                                             "/api/device_param?stem=Vox&device_type=comp&occurrence=0&param=ratio&value=4.0000",
                                             "/api/device_enabled?device_type=comp&occurrence=0&enabled=false&stem=Vox",
                                             "/api/remove_device?device_type=comp&occurrence=0&stem=Vox" }))
        << coedits.joinIntoString ("\n");
}

TEST_F (CoreChainNodes, DuckingChainsGetTheirTriggerTrackAsSidechain)
{
    openWith ({ "Vox", "Bass", "Pad" });
    auto duckOn = [] (const juce::String& stem)
    {
        return chainWith ({ entry ({ { "type", "duck" }, { "key_stem_id", stem } }) });
    };

    // What the session window's wireDuckSidechains does: the map pruned, then each ducker wired.
    auto wire = [this]
    {
        prune();
        dawcore::mixapply::wireDuckSidechains (nodes());
    };

    nodes()["Bass"]->setChain (duckOn ("Vox"));
    nodes()["Pad"]->setChain (duckOn ("Pad"));       // keyed by itself
    nodes()["master"]->setChain (duckOn ("Vox"));    // the master never ducks

    wire();

    EXPECT_EQ (nodes()["Bass"]->getSidechainSourceID(), trackNamed ("Vox")->itemID);
    EXPECT_FALSE (nodes()["Pad"]->hasSidechainSource());
    EXPECT_FALSE (nodes()["master"]->hasSidechainSource());

    // The trigger's track goes: the map loses it and the source is cleared.
    edit().deleteTrack (trackNamed ("Vox"));
    wire();

    EXPECT_EQ (nodes().count ("Vox"), 0u);
    EXPECT_EQ (nodeFor ("Vox"), nullptr);
    EXPECT_FALSE (nodes()["Bass"]->hasSidechainSource());
}

TEST_F (CoreChainNodes, ClearingOverridesPrunesTheMapAndClearsEveryMappedNode)
{
    openWith ({ "Bass" });
    auto* lead = dawsession::addBlankAudioTrack (edit(), "Lead", nullptr);
    ASSERT_NE (lead, nullptr);
    ASSERT_TRUE (dawcore::trackstructure::registerChainNode (*session, lead));
    ASSERT_EQ (nodes().count ("Lead"), 1u);
    auto* bass = nodes().at ("Bass");

    // Overrides cleared on every mapped node, and the automation is drawn again.
    bass->setTargetOverridden ("eq.gain_db", true);
    nodes().at ("Lead")->setTargetOverridden ("comp.threshold_db", true);
    const int redraws = host.automationRedraws;
    dawcore::chainnodes::clearOverrides (*session);
    EXPECT_TRUE (bass->overriddenTargets().isEmpty());
    EXPECT_TRUE (nodes().at ("Lead")->overriddenTargets().isEmpty());
    EXPECT_GT (host.automationRedraws, redraws);

    // A deleted track's node leaves the map before the clear touches it; the others stay.
    bass->setTargetOverridden ("eq.gain_db", true);
    edit().deleteTrack (lead);
    dawcore::chainnodes::clearOverrides (*session);
    EXPECT_EQ (nodes().count ("Lead"), 0u);
    EXPECT_EQ (nodes().count ("Bass"), 1u);
    EXPECT_TRUE (bass->overriddenTargets().isEmpty());
}

TEST_F (CoreChainNodes, ARackMadeOrUngroupedByACommandIsInTheMapAsTheWindowKeepsIt)
{
    openWith ({ "Kick" });
    ok ("rack.create", R"({"track": "Kick", "name": "R"})");
    const auto rackNode = ok ("rack.device_add", R"({"rack": "R", "device": "comp", "chain": 0})")["node"].toString();
    ASSERT_TRUE (rackNode.startsWith ("rack:")) << rackNode;

    // The rack's chain is mapped under its node id, as a change of hosted plug-ins maps it.
    ASSERT_EQ (nodes().count (rackNode), 1u);
    EXPECT_EQ (nodes().at (rackNode), dawcore::devices::chainNode (session->tracks(), rackNode));

    // Ungrouped, the rack's chain leaves the map.
    ok ("rack.ungroup", R"({"rack": "R"})");
    EXPECT_EQ (nodes().count (rackNode), 0u);
}

TEST_F (CoreChainNodes, DeletingATrackTakesItsNodeAlong)
{
    // The map as the session window holds it from its opening on: every chain of the edit.
    dawcore::chainharvest::harvest (*session);
    session->addBlankTrack ("Vox", false);
    session->addBlankTrack ("Bass", false);
    ASSERT_NE (nodeFor ("Vox"), nullptr);
    const auto before = (int) nodes().size();

    session->deleteTrack ("Vox", true);
    EXPECT_EQ (session->tracks().trackById ("Vox"), nullptr);
    EXPECT_EQ (nodeFor ("Vox"), nullptr);
    EXPECT_NE (nodeFor ("Bass"), nullptr);
    EXPECT_EQ ((int) nodes().size(), before - 1);
    EXPECT_EQ (session->mixResults().chainNodeCount, before - 1);
}

TEST_F (CoreChainNodes, ATrackACommandMakesIsInTheMapAndTheCountUntilItIsDeleted)
{
    // Each way a command makes a track: the session maps its chain node itself and counts it,
    // so a session no window holds keeps the same map and count the window's does.
    struct Case { const char* key; const char* args; };
    const Case cases[] = {
        { "track.add_midi", "{}" },
        { "track.add_midi", R"({"name": "Keys"})" },
        { "track.add_drum_kit", R"({"kit": "empty"})" },
    };

    for (const auto& c : cases)
    {
        const int madeBefore = host.madeTracks.size();
        ok (c.key, c.args);
        ASSERT_EQ (host.madeTracks.size(), madeBefore + 1) << c.key << " " << c.args;
        const auto name = host.madeTracks[madeBefore];
        auto* track = trackNamed (name);
        ASSERT_NE (track, nullptr) << name;

        auto* chain = track->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();
        ASSERT_NE (chain, nullptr) << name;
        ASSERT_EQ (nodes().count (name), 1u) << c.key << " " << c.args;
        EXPECT_EQ (nodes().at (name), chain) << name;
        EXPECT_EQ (session->mixResults().chainNodeCount, (int) nodes().size()) << name;
    }

    // Deleted, each leaves the map and the count, as the window counted its nodes.
    for (const auto& name : host.madeTracks)
    {
        session->deleteTrack (name, true);
        EXPECT_EQ (trackNamed (name), nullptr) << name;
        EXPECT_EQ (nodes().count (name), 0u) << name;
        EXPECT_EQ (session->mixResults().chainNodeCount, (int) nodes().size()) << name;
    }
}

TEST_F (CoreChainNodes, ASharedMapAnswersTheSessionsChainLookups)
{
    openWith ({ "Vox", "Bass" });
    auto* vox = nodes().at ("Vox");
    auto* bass = nodes().at ("Bass");
    te::DeviceChainPlugin* loneChain = nullptr;
    ASSERT_NE (dawsession::addBlankAudioTrack (edit(), "Lone", &loneChain), nullptr);
    ASSERT_NE (loneChain, nullptr);

    // Unshared, the edit answers: a track the map does not hold is still found.
    EXPECT_EQ (dawcore::chainFor (*session, "Lone"), loneChain);

    dawcore::chainnodes::shareMap (*session);

    // Shared, the map answers, exactly, and wires what it answers.
    struct Case { const char* id; te::DeviceChainPlugin* chain; };
    const Case cases[] = { { "Vox", vox }, { "Bass", bass }, { "Lone", nullptr }, { "vox", nullptr }, { "", nullptr } };

    for (const auto& c : cases)
        EXPECT_EQ (dawcore::chainFor (*session, c.id), c.chain) << c.id;

    EXPECT_TRUE (vox->isWired());

    // Every chain is each mapped node once, after a prune: an alias of a node counts once,
    // and a node whose track left the edit is gone from the list and the map.
    nodes()["alias"] = vox;
    auto* bassTrack = trackNamed ("Bass");
    ASSERT_NE (bassTrack, nullptr);
    edit().deleteTrack (bassTrack);

    const auto chains = dawcore::everyChain (*session);
    EXPECT_EQ (std::count (chains.begin(), chains.end(), vox), 1);
    EXPECT_EQ (std::count (chains.begin(), chains.end(), bass), 0);
    EXPECT_EQ (std::count (chains.begin(), chains.end(), loneChain), 0);
    EXPECT_EQ (nodes().count ("Bass"), 0u);
    EXPECT_EQ (chains.size(), std::set<te::DeviceChainPlugin*> (chains.begin(), chains.end()).size());
}
