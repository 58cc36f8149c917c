/*
 * Checks how the racks of an edit are written into a snapshot: which racks are listed, how their
 * wiring splits into chains and device rows, and where names, levels and macro targets come from.
 * A test usually makes a rack, adds plug-ins, wires them with chainUp(), places the rack on the
 * first track and reads the result through racks(). Wiring has to follow adding, because
 * connections refer to the IDs of plug-ins already in the rack. The rounding used for levels and
 * pans is also tested by itself.
 */
#include "daw/app/StoredIds.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackChainMeta.h"
#include "daw/snapshot/SnapshotRacks.h"
#include "daw/snapshot/SnapshotTracks.h"

#include "engine/model/Identifiers.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginManager.h"
#include "engine/model/racks/MacroParameter.h"
#include "engine/model/racks/RackIdentifiers.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/EditFixture.h"

namespace te = tracktion::engine;

/** Racks built plug-in by plug-in and wired into serial chains. */
class DawSnapshotRacks : public qtest::EditTest
{
protected:
    void SetUp() override
    {
        qtest::EditTest::SetUp();
        // Has to happen before addTo() asks the plug-in cache for this type by name.
        engine->getPluginManager().createBuiltInType<te::DeviceChainPlugin>();
    }

    // The rack made here is only in the edit's rack list. It counts as placed once a test inserts
    // an instance of it somewhere.
    te::RackType::Ptr newRack (const juce::String& name)
    {
        auto rack = edit->getRackList().addNewRackType();
        rack->setName (name);
        return rack;
    }

    te::Plugin::Ptr addTo (te::RackType& rack, const juce::String& type)
    {
        auto plugin = edit->getPluginCache().createNewPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, type, nullptr));
        // Added without automatic wiring, so a plug-in stays unconnected until chainUp() is called
        // for it.
        EXPECT_TRUE (rack.addPlugin (plugin, { 0.5f, 0.5f }, false));
        return plugin;
    }

    /** Wires input -> each plug-in in turn -> output. */
    static void chainUp (te::RackType& rack, const juce::Array<te::Plugin*>& plugins)
    {
        // An empty ID means the rack itself: its input when used as a source, its output when used
        // as a destination. With no plug-ins the input is therefore wired straight to the output.
        te::EditItemID from;
        for (auto* plugin : plugins)
        {
            // Three wires per step, pin 0 for MIDI and pins 1 and 2 for audio. One plug-in gives 3
            // wires in and 3 out, 6 in all.
            for (int pin = 0; pin < 3; ++pin)
                rack.addConnection (from, pin, plugin->itemID, pin);
            from = plugin->itemID;
        }
        for (int pin = 0; pin < 3; ++pin)
            rack.addConnection (from, pin, {}, pin);
    }

    // Reads the edit anew on each call. The result is void when no racks key was written, so a
    // test that must tell a missing key from an empty value calls racksInto() itself.
    juce::var racks()
    {
        juce::DynamicObject::Ptr root = new juce::DynamicObject();
        editsnapshot::racksInto (*root, *edit, nullptr);
        return root->getProperty ("racks");
    }

    static juce::String json (const juce::var& v)              { return juce::JSON::toString (v, true); }
    static juce::String expected (const juce::String& text)    { return json (juce::JSON::parse (text)); }
};

TEST_F (DawSnapshotRacks, ARackPlacedOnlyInsideAnUnplacedRackIsListedAndOnePlacedNowhereIsNot)
{
    auto inner = newRack ("Inner");
    auto outer = newRack ("Outer");
    newRack ("Nowhere");
    // Racks refuse to take racks, but a stored edit may hold one inside another.
    juce::ValueTree place (te::IDs::PLUGININSTANCE);
    place.appendChild (te::RackInstance::create (*inner), nullptr);
    outer->state.appendChild (place, nullptr);
    // Confirms that the outer rack really sees the stored instance, as the checks below would
    // otherwise say nothing about nesting.
    ASSERT_EQ (outer->getPlugins().size(), 1);

    // Being held by Outer is enough to list Inner, although Outer itself is on no track and is
    // left out. Without plug-ins the row has no chains key.
    EXPECT_EQ (json (racks()), expected (R"([{"name": "Inner", "plugins": [], "connections": 0}])"));

    track (0).pluginList.insertPlugin (te::RackInstance::create (*outer), -1);
    const auto listed = racks();
    ASSERT_EQ (listed.size(), 2);
    // Placing Outer adds it after Inner, so the rows come in the order the racks were made.
    EXPECT_EQ (listed[0]["name"].toString(), "Inner");
    EXPECT_EQ (listed[1]["name"].toString(), "Outer");
    EXPECT_EQ (json (listed[1]["plugins"]), expected (R"(["Inner"])"));

    // Without any placed rack the key is absent.
    track (0).pluginList.getPlugins().getLast()->removeFromParent();
    // Taking the instance off the track is not enough: Outer would still hold Inner, and Inner
    // would still be listed.
    edit->getRackList().removeRackType (outer);
    juce::DynamicObject::Ptr root = new juce::DynamicObject();
    editsnapshot::racksInto (*root, *edit, nullptr);
    EXPECT_FALSE (root->hasProperty ("racks"));
}

TEST_F (DawSnapshotRacks, AChainPluginExpandsIntoOneRowPerEntryInTheSameSlot)
{
    auto rack = newRack ("Bus");
    auto chain = addTo (*rack, te::DeviceChainPlugin::xmlTypeName);
    dynamic_cast<te::DeviceChainPlugin&> (*chain).setChain (juce::JSON::parse (
        R"({"entries": [{"type": "eq", "uid": "a"}, {"type": "comp", "uid": "b"}, {"type": "eq", "uid": "c", "enabled": false}]})"));
    chainUp (*rack, { chain.get() });
    track (0).pluginList.insertPlugin (te::RackInstance::create (*rack), -1);

    // The three rows below share this node, as their devices live inside one plug-in. It joins the
    // rack's name and the ID of that plug-in.
    const auto node = "rack:Bus#" + chain->itemID.toString();
    // The index counts all entries of the plug-in, while occ counts earlier entries of the same
    // type. For eq, comp, eq the indexes are 0, 1, 2 and occ is 0, 0, 1.
    const auto row = [&] (const char* type, const char* label, int index, int occ, const char* params)
    {
        return juce::String (R"({"slot": 0, "kind": "device", "name": ")") + label + R"(", "device": ")" + type
             + R"(", "device_index": )" + juce::String (index) + R"(, "occ": )" + juce::String (occ)
             + R"(, "node": ")" + node + R"(", "params": )" + params + "}";
    };

    // The chain takes its name from the labels of its devices. An entry that is switched off still
    // gets a row and its part of the name.
    EXPECT_EQ (json (racks()[0]), expected (R"({"name": "Bus", "plugins": ["Pelvaron Chain"], "connections": 6, "chains": [
        {"index": 0, "name": "EQ | Compressor | EQ", "mute": false, "solo": false, "volume_db": 0.0, "pan": 0.0, "devices": [)"
        + row ("eq", "EQ", 0, 0, R"({"type": "eq", "uid": "a"})") + ", "
        + row ("comp", "Compressor", 1, 0, R"({"type": "comp", "uid": "b"})") + ", "
        + row ("eq", "EQ", 2, 1, R"({"type": "eq", "uid": "c", "enabled": false})") + "]}]}"));
}

TEST_F (DawSnapshotRacks, ChainsAreNamedMutedAndLevelledFromWhatIsStored)
{
    auto rack = newRack ("Par");
    juce::Array<te::Plugin::Ptr> faders;
    // Each plug-in is wired from input to output by itself, which makes three parallel chains.
    for (int i = 0; i < 3; ++i)
    {
        // Chains of only their tails: the level and pan the records read are the tails'.
        faders.add (addTo (*rack, te::VolumeAndPanPlugin::xmlTypeName));
        faders.getLast()->state.setProperty (storedids::chainTail, true, nullptr);
        chainUp (*rack, { faders.getLast().get() });
    }
    track (0).pluginList.insertPlugin (te::RackInstance::create (*rack), -1);

    // Stored entries match chains by position, and there are two for three chains. The first gives
    // a name, the second only mute and solo, and the third chain has none, so the last two fall
    // back to names numbered from 1.
    juce::ValueTree meta (storedids::qorChains);
    meta.appendChild (juce::ValueTree (storedids::chain).setProperty (storedids::chainName, "Dry", nullptr), nullptr);
    meta.appendChild (juce::ValueTree (storedids::chain).setProperty (storedids::chainMute, true, nullptr)
                                                        .setProperty (storedids::chainSolo, true, nullptr), nullptr);
    rack->state.appendChild (meta, nullptr);

    auto& second = dynamic_cast<te::VolumeAndPanPlugin&> (*faders[1]);
    second.setVolumeDb (-3.75f);
    second.setPan (0.125f);

    const auto chains = racks()[0]["chains"];
    ASSERT_EQ (chains.size(), 3);
    EXPECT_EQ (chains[0]["name"].toString(), "Dry");
    EXPECT_EQ (chains[1]["name"].toString(), "Chain 2");
    EXPECT_EQ (chains[2]["name"].toString(), "Chain 3");
    EXPECT_EQ (chains[1]["mute"], juce::var (true));
    EXPECT_EQ (chains[1]["solo"], juce::var (true));
    // A chain with no stored mute is written as false, not left without the key.
    EXPECT_EQ (chains[0]["mute"], juce::var (false));
    // 0.125 lies exactly between 0.12 and 0.13 and goes to the even digit.
    EXPECT_DOUBLE_EQ ((double) chains[1]["pan"], 0.12);
    // The plug-in stores volume as a fader position, so the level read back may be slightly off
    // -3.75. The exact check therefore rounds the value read back, and the next one only asks for
    // a result near -3.8.
    EXPECT_DOUBLE_EQ ((double) chains[1]["volume_db"], editsnapshot::roundEven (second.getVolumeDb(), 1));
    EXPECT_NEAR ((double) chains[1]["volume_db"], -3.8, 0.1);
}

TEST_F (DawSnapshotRacks, TenthsAndHundredthsRoundTiesToEven)
{
    struct Case { float value; int decimals; double written; };
    // Quarters and eighths are exact in binary, so the scaled values are real ties: -32.5 goes to
    // -32, -37.5 to -38, 12.5 to 12 and 37.5 to 38. The row for -0.05 expects -0.5 to become zero;
    // the comparison treats -0.0 and 0.0 as equal.
    const std::vector<Case> table {
        { -3.25f, 1, -3.2 }, { -3.75f, 1, -3.8 }, { 0.125f, 2, 0.12 }, { 0.375f, 2, 0.38 },
        { 2.5f, 0, 2.0 },    { 3.5f, 0, 4.0 },    { -0.15f, 1, -0.2 }, { -0.05f, 1, -0.0 }, { 1.0f, 1, 1.0 },
    };

    for (const auto& c : table)
        EXPECT_DOUBLE_EQ (editsnapshot::roundEven (c.value, c.decimals), c.written) << c.value;
}

TEST_F (DawSnapshotRacks, PluginRowsListTwelveParametersAndMacrosTheirTargets)
{
    auto rack = newRack ("Synths");
    auto synth = addTo (*rack, te::FourOscPlugin::xmlTypeName);
    auto loose = addTo (*rack, te::VolumeAndPanPlugin::xmlTypeName);   // wired to nothing: a chain of its own
    chainUp (*rack, { synth.get() });
    track (0).pluginList.insertPlugin (te::RackInstance::create (*rack), -1);

    auto macro = rack->createMacroParameter();
    macro->macroName = "Bright";
    // The two numbers are an amount and an offset: 0.25 is the low end and 0.25 + 0.5 = 0.75 the
    // high end. The second target, with 1.0 and 0.0, covers the full range from 0 to 1.
    ASSERT_TRUE (macro->assignTo (*synth->getAutomatableParameter (2), 0.5f, 0.25f));
    ASSERT_TRUE (macro->assignTo (*loose->getAutomatableParameter (0), 1.0f, 0.0f));

    const auto r = racks()[0];
    const auto row = r["chains"][0]["devices"][0];
    EXPECT_EQ ((int) row["param_count"], synth->getNumAutomatableParameters());
    // The cut to twelve shows only if the synth has more parameters than that. The row still
    // reports the full number in param_count.
    ASSERT_GT (synth->getNumAutomatableParameters(), 12);
    EXPECT_EQ (row["params"].size(), 12);
    EXPECT_EQ (json (row["params"][0]), json (juce::JSON::parse ("{\"index\": 0, \"name\": "
        + juce::JSON::toString (synth->getAutomatableParameter (0)->getParameterName())
        + ", \"value\": " + juce::JSON::toString ((double) synth->getAutomatableParameter (0)->getCurrentValue()) + "}")));

    const auto targets = r["macros"][0]["targets"];
    EXPECT_EQ (r["macros"][0]["name"].toString(), "Bright");
    ASSERT_EQ (targets.size(), 2);
    // A target is found by chain, slot and parameter index, so the synth's parameter 2 is in chain
    // 0, slot 0. The unwired plug-in forms chain 1.
    EXPECT_EQ (json (targets[0]), expected (R"({"chain": 0, "slot": 0, "param": 2, "param_name": )"
        + juce::JSON::toString (synth->getAutomatableParameter (2)->getParameterName())
        + R"(, "device": ")" + synth->getName() + R"(", "min": 0.25, "max": 0.75})"));
    EXPECT_EQ (json (targets[1]), expected (R"({"chain": 1, "slot": 0, "param": 0, "param_name": )"
        + juce::JSON::toString (loose->getAutomatableParameter (0)->getParameterName())
        + R"(, "device": ")" + loose->getName() + R"(", "min": 0.0, "max": 1.0})"));
}
