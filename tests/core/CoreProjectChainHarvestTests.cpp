// The session's map of device chains read from the edit, as an opening or a switch fills it,
// on a session with no window: every track's chain and the master's, the plain tracks named,
// and the racks' chains rebuilt (an entry no rack gives any more gone).
#include "daw/core/project/ChainHarvest.h"
#include "daw/devices/DeviceChainPlugin.h"

#include "engine/model/racks/RackTypeList.h"
#include "tests/support/CoreSessionFixture.h"

namespace core_chain_harvest_tests
{
    namespace te = tracktion::engine;

    class CoreProjectChainHarvest : public qtest::SessionTest
    {
    protected:
        static te::DeviceChainPlugin* chainOf (te::Track& track)
        {
            auto* audio = dynamic_cast<te::AudioTrack*> (&track);
            return audio != nullptr ? audio->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>() : nullptr;
        }
    };
}

using namespace core_chain_harvest_tests;

TEST_F (CoreProjectChainHarvest, EveryChainIsMappedAndThePlainTracksNamed)
{
    for (const auto* name : { "A", "Drums", "B" })
        ok ("track.add_blank", juce::String (R"({"name": ")") + name + R"("})");

    trackNamed ("Drums")->setName ("bus:Drums");
    ok ("device.add", R"({"track": "A", "type": "eq"})");
    ok ("rack.group", R"({"track": "A", "devices": ["eq"]})");

    auto& nodes = session->mixResults().chainNodes;
    nodes.clear();
    nodes["rack:Gone"] = edit().getMasterPluginList().findFirstPluginOfType<te::DeviceChainPlugin>();

    EXPECT_EQ (dawcore::chainharvest::harvest (*session), juce::StringArray ({ "A", "B" })) << "a bus is no plain track";

    for (const auto* name : { "A", "bus:Drums", "B" })
    {
        ASSERT_NE (trackNamed (name), nullptr) << name;
        EXPECT_NE (nodes[name], nullptr) << name;
        EXPECT_EQ (nodes[name], chainOf (*trackNamed (name))) << name;
    }

    EXPECT_EQ (nodes["master"], edit().getMasterPluginList().findFirstPluginOfType<te::DeviceChainPlugin>());
    EXPECT_EQ (nodes.count ("rack:Gone"), 0u) << "a chain no rack gives goes";

    // The rack's chains are mapped under their node ids.
    ASSERT_EQ (edit().getRackList().size(), 1);
    int rackEntries = 0;

    for (const auto& [id, node] : nodes)
        if (id.startsWith ("rack:"))
        {
            ++rackEntries;
            ASSERT_NE (node, nullptr) << id;
            EXPECT_EQ (node->getOwnerTrack(), nullptr) << id << " is the rack's, not a track's";
        }

    EXPECT_GE (rackEntries, 1);
    EXPECT_EQ (nodes.size(), (size_t) (4 + rackEntries));

    // Once the rack is gone, so are its entries; the tracks' stay.
    edit().getRackList().removeRackType (edit().getRackList().getRackType (0));
    dawcore::chainharvest::syncRackNodes (*session);
    EXPECT_EQ (nodes.size(), 4u);
}
