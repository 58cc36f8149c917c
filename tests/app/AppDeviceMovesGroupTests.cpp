// The chain view's selection handed to rack.group: the hint with nothing selected, the
// command's arguments and the status of its failures read through the command seam, and once
// through the real dock a group and an ungroup that keep the devices' lanes.
#include "tests/app/AppDeviceMovesFixture.h"

#include "daw/devices/RackChainMeta.h"
#include "daw/devices/RackChains.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"

namespace app_device_moves_group_tests
{
    using namespace app_device_moves_tests;
    using Key = DeviceChainView::SelKey;

    class AppDeviceMovesGroup : public AppDeviceMoves
    {
    protected:
        DeviceChainView& dock()         { return *w->deviceView; }

        /** The dock shows the channel with its strip built, then these boxes selected. */
        void showWithSelected (const juce::String& id, std::vector<Key> keys)
        {
            w->selectNode (id);
            const int before = dock().rebuilds;
            dock().scheduleRebuild();
            ASSERT_TRUE (qtest::pumpUntil ([&] { return dock().rebuilds > before; }, 5000));
            dock().selection = std::move (keys);
        }

        te::RackType* rackNamed (const juce::String& name)
        {
            for (auto* rack : edit().getRackList().getTypes())
                if (rack->getName() == name)
                    return rack;

            return nullptr;
        }
    };
}

using namespace app_device_moves_group_tests;

TEST_F (AppDeviceMovesGroup, WithNothingSelectedItSaysHowToSelect)
{
    dock().selection.clear();
    EXPECT_EQ (juce::JSON::toString (w->groupSelectedDevices(), true),
               R"({"ok": false, "error": "select the devices to group"})");
    EXPECT_EQ (w->statusText, "Select the devices to group (click, Shift-click a range, Ctrl-click to add)");
    EXPECT_TRUE (seenKeys().isEmpty()) << "nothing ran";
}

TEST_F (AppDeviceMovesGroup, TheSelectionIsTheCommandsArgumentsAndAFailedReplyIsTheStatus)
{
    struct Case { const char* reply; const char* status; };
    const Case cases[] = {
        { R"({"ok": true, "rack": "Audio Effect Rack"})", "before" },
        { R"({"ok": false, "error": "the rack list is full"})", "the rack list is full" },
        { R"({"ok": false})", "could not group" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reply);
        showWithSelected ("Vox", { { "comp", 1, -1 }, { "eq", -1, -1 } });
        w->onCommandAnswer = [reply = juce::String (c.reply)] (const juce::String& key, const juce::var&) -> std::optional<juce::var>
        {
            if (key == "rack.group")
                return juce::JSON::parse (reply);

            return std::nullopt;
        };
        seen.clear();
        w->sayStatus ("before");

        const auto reply = w->groupSelectedDevices();
        EXPECT_EQ (juce::JSON::toString (reply, true), juce::JSON::toString (juce::JSON::parse (c.reply), true));
        ASSERT_EQ (seen.size(), 1u);
        EXPECT_EQ (seen[0].first, "rack.group");
        EXPECT_EQ (seen[0].second, R"({"track": "Vox", "devices": ["eq", "comp#1"]})") << "in strip order";
        EXPECT_EQ (w->statusText, c.status);
    }
}

TEST_F (AppDeviceMovesGroup, ThroughTheDockTheGroupAndTheUngroupKeepTheLanes)
{
    showWithSelected ("Vox", { { "eq", -1, -1 }, { "comp", 1, -1 } });
    const auto reply = w->groupSelectedDevices (&dock());
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
    EXPECT_EQ (reply["rack"].toString(), "Audio Effect Rack");

    auto* rack = rackNamed ("Audio Effect Rack");
    ASSERT_NE (rack, nullptr);
    const auto chains = dawrack::deriveChains (*rack);
    ASSERT_EQ (chains.size(), 1u);
    auto* rackNode = dawrack::chainNativeNode (chains[0]);
    ASSERT_NE (rackNode, nullptr);

    juce::StringArray inRack;

    if (const auto held = rackNode->getChainVar(); auto* entries = held["entries"].getArray())
        for (auto& entry : *entries)
            inRack.add (entry["type"].toString() + (entry.hasProperty ("ratio") ? ":" + entry["ratio"].toString() : juce::String()));

    EXPECT_EQ (inRack.joinIntoString (" "), "eq eq comp:3");
    EXPECT_EQ (devicesOf ("Vox"), "comp:2 comp:4 duck width");

    juce::StringArray rackLanes;

    for (auto& lane : rackNode->getLanes())
        rackLanes.add (lane.param + "=" + juce::String (lane.points.empty() ? 0.0f : lane.points.front().value));

    EXPECT_EQ (rackLanes.joinIntoString (" "), "comp#0.threshold_db=-11") << "the second compressor's lane went with it";

    // The rack's box alone selected in the dock: the ungroup needs no names.
    const int rackIndex = reply["plugin"];
    showWithSelected ("Vox", { { "plugin", -1, rackIndex } });
    const auto back = w->invokeCommand (dawcmd::idForKey ("rack.ungroup"), juce::JSON::parse ("{}"));
    ASSERT_TRUE ((bool) back["ok"]) << juce::JSON::toString (back, true);
    EXPECT_EQ (rackNamed ("Audio Effect Rack"), nullptr);

    auto types = juce::StringArray::fromTokens (devicesOf ("Vox"), " ", "");
    types.sort (false);
    EXPECT_EQ (types.joinIntoString (" "), "comp:2 comp:3 comp:4 duck eq eq width") << devicesOf ("Vox");
    EXPECT_TRUE (ridesOf ("Vox").contains ("threshold_db=-11")) << ridesOf ("Vox");
}
