// Rack chains in a session with no window: the node map's rack entries follow the racks, the
// node id of a native node, the plug-in a chain and slot address, and the saved edit, whose
// reopening finds the rack chain's native node under its id again.
#include "daw/app/StoredIds.h"
#include "daw/core/DeviceOps.h"
#include "daw/core/RackOps.h"
#include "daw/core/project/ChainHarvest.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackModel.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginCache.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/CoreSessionFixture.h"

namespace core_rack_model_tests
{
    namespace te = tracktion::engine;

    class CoreRackModel : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            SessionTest::SetUp();
            edit().ensureNumberOfAudioTracks (1);
        }

        te::AudioTrack& firstTrack()   { return *te::getAudioTracks (edit())[0]; }
        dawsession::TrackedNodes& nodes()   { return session->mixResults().chainNodes; }

        /** A rack named "Bus FX" on the first track: chain 0 with a device chain after a
            volume plug-in, chain 1 with a volume plug-in only. */
        te::RackType::Ptr busRack()
        {
            auto rack = edit().getRackList().addNewRackType();
            rack->setName ("Bus FX");
            for (int c = 0; c < 2; ++c)
            {
                dawrack::addChain (*rack, {});
                dawrack::addPluginToChain (*rack, c, edit().getPluginCache().createNewPlugin (te::VolumeAndPanPlugin::xmlTypeName, {}), -1);
            }
            node = dawrack::ensureChainNativeNode (*rack, 0, 1);
            firstTrack().pluginList.insertPlugin (te::RackInstance::create (*rack), 0);
            return rack;
        }

        juce::StringArray rackEntries()
        {
            juce::StringArray ids;
            for (auto& [id, plugin] : nodes())
                if (id.startsWith ("rack:"))
                    ids.add (id);
            return ids;
        }

        te::DeviceChainPlugin* node = nullptr;
    };
}

using namespace core_rack_model_tests;

TEST_F (CoreRackModel, TheNodeMapHoldsEachRackChainsNativeNodeUnderItsId)
{
    auto rack = busRack();
    ASSERT_NE (node, nullptr);
    const auto id = "rack:Bus FX#" + node->itemID.toString();
    nodes()["rack:Gone#5"] = node;   // an entry of a rack that no longer exists

    dawcore::chainharvest::harvest (*session);

    EXPECT_EQ (rackEntries(), juce::StringArray (id));
    EXPECT_EQ (nodes()[id], node);

    // The rack goes: so does its entry.
    firstTrack().pluginList[0]->removeFromParent();
    edit().getRackList().removeRackType (rack);
    dawcore::chainharvest::syncRackNodes (*session);
    EXPECT_TRUE (rackEntries().isEmpty());
}

TEST_F (CoreRackModel, ANativeNodeNamesItsChainAndNoneTheFirstChainWithout)
{
    auto rack = busRack();
    EXPECT_EQ (dawcore::rackops::nodeIdForRackNode (*rack, node), "rack:Bus FX#" + node->itemID.toString());
    EXPECT_EQ (dawcore::rackops::nodeIdForRackNode (*rack, nullptr), "rack:Bus FX#i1");

    auto other = edit().getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {});
    EXPECT_EQ (dawcore::rackops::nodeIdForRackNode (*rack, dynamic_cast<te::DeviceChainPlugin*> (other.get())), "");

    dawrack::ensureChainNativeNode (*rack, 1, 0);
    EXPECT_EQ (dawcore::rackops::nodeIdForRackNode (*rack, nullptr), "");
}

TEST_F (CoreRackModel, ADeviceIsAddressedByChainAndSlot)
{
    auto rack = busRack();
    const auto chains = dawrack::deriveChains (*rack);
    const auto state = rack->state.createCopy();

    struct Case { const char* args; te::Plugin* expected; };
    const Case cases[] = {
        { R"({"chain": 0, "slot": 1})", node },
        { R"({"chain": 0, "slot": 0})", chains[0].plugins[0] },
        { R"({"chain": 1, "slot": 0})", chains[1].plugins[0] },
        { R"({"chain": 0, "slot": 2})", nullptr },    // the tail is no slot
        { R"({"chain": 2, "slot": 0})", nullptr },
        { R"({"chain": -1, "slot": 0})", nullptr },
        { R"({"slot": 0})", nullptr },
        { R"({"chain": 0})", nullptr },
        { "{}", nullptr },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dawcore::rackops::rackDeviceAt (*rack, juce::JSON::parse (c.args)), c.expected) << c.args;

    EXPECT_TRUE (rack->state.isEquivalentTo (state));
}

TEST_F (CoreRackModel, TheSavedSessionKeepsTailsAndChainMeta)
{
    auto rack = busRack();
    auto chains = dawrack::deriveChains (*rack);
    dawrack::setChainVolumeDb (*rack, chains, 1, -9.0f);
    dawrack::chainMeta (*rack, 1, true).setProperty (storedids::chainName, "Parallel", nullptr);
    dawrack::chainMeta (*rack, 1, true).setProperty (storedids::chainMute, true, nullptr);
    dawrack::applyMuteSolo (*rack, chains);

    ASSERT_TRUE (session->save());

    ASSERT_TRUE (edit().editFileRetriever != nullptr);
    auto saved = juce::parseXML (edit().editFileRetriever());
    ASSERT_NE (saved, nullptr);
    const auto tree = juce::ValueTree::fromXml (*saved);
    juce::ValueTree stored;
    std::function<void (const juce::ValueTree&)> find = [&] (const juce::ValueTree& t)
    {
        if (t.hasType (storedids::qorChains))
            stored = t;
        for (auto child : t)
            if (! stored.isValid())
                find (child);
    };
    find (tree);

    ASSERT_TRUE (stored.isValid());
    ASSERT_EQ (stored.getNumChildren(), 2);
    EXPECT_EQ (stored.getChild (1)[storedids::chainName].toString(), "Parallel");
    EXPECT_TRUE ((bool) stored.getChild (1)[storedids::chainMute]);
    EXPECT_TRUE ((bool) stored.getChild (1)[storedids::chainStashed]);
    EXPECT_NEAR ((double) stored.getChild (1)[storedids::chainStashDb], -9.0, 0.01);

    int tails = 0;
    std::function<void (const juce::ValueTree&)> count = [&] (const juce::ValueTree& t)
    {
        tails += (bool) t.getProperty (storedids::chainTail, false) ? 1 : 0;
        for (auto child : t)
            count (child);
    };
    count (stored.getParent());
    EXPECT_EQ (tails, 2);

    // The saved song opened again finds the rack chain's native node under its id (a session
    // nothing shows reads its chains from the edit).
    const auto id = "rack:Bus FX#" + node->itemID.toString();
    const auto nodeId = node->itemID;
    reopen (false);
    auto* found = dawcore::devices::chainNode (session->tracks(), id);
    ASSERT_NE (found, nullptr);
    EXPECT_EQ (found->getPluginType(), juce::String (te::DeviceChainPlugin::xmlTypeName));
    EXPECT_EQ (found->itemID, nodeId);
}
