/*
 * Checks the pad rows that drumPads() reads from a track, and the place those rows take in the
 * track's record. Most tests start from a rack made by addDrumRack(), then change plug-in state or
 * wiring directly and read the rows again, so they depend on each call seeing the current edit.
 * Rows are compared either one column at a time or whole, as JSON text with the same formatting on
 * both sides.
 */
#include "daw/devices/KeyFilterPlugin.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/snapshot/SnapshotPads.h"
#include "daw/snapshot/SnapshotTracks.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/Identifiers.h"
#include "engine/model/PluginManager.h"
#include "engine/plugins/SamplerPlugin.h"
#include "tests/support/DrumPads.h"
#include "tests/support/AudioGen.h"
#include "tests/support/EditFixture.h"

namespace te = tracktion::engine;

class DawSnapshotPads : public qtest::EditTest
{
protected:
    void SetUp() override
    {
        qtest::EditTest::SetUp();
        auto& plugins = engine->getPluginManager();
        // The plug-in cache creates plug-ins by type name, so these types have to be registered
        // before a test builds a rack from them.
        plugins.createBuiltInType<te::DeviceChainPlugin>();
        plugins.createBuiltInType<te::SimplerPlugin>();
        plugins.createBuiltInType<te::KeyFilterPlugin>();
    }

    // Reads one column of the rows. A missing key turns into 0, so the result cannot tell a
    // missing value from a stored zero.
    juce::Array<int> field (const juce::Array<juce::var>& rows, const char* key)
    {
        juce::Array<int> out;
        for (auto& row : rows)
            out.add ((int) row[key]);
        return out;
    }

    static juce::String json (const juce::var& v)              { return juce::JSON::toString (v, true); }
    // Parses the text and writes it out again, so spacing and line breaks in the literal do not
    // matter, while key order still does.
    static juce::String expected (const juce::String& text)    { return json (juce::JSON::parse (text)); }
};

TEST_F (DawSnapshotPads, PadsAreSortedByNoteAndEqualNotesByChain)
{
    // The notes belong to chains 0 to 3 in this order. Sorted, the two 36s come first as chains 1
    // and 3, then 38 from chain 2 and 42 from chain 0.
    app_drum_pads::addDrumRack (*edit, track (0), { 42, 36, 38, 36 });

    const auto pads = dawsession::drumPads (track (0));
    EXPECT_EQ (field (pads, "note"), juce::Array<int> ({ 36, 36, 38, 42 }));
    EXPECT_EQ (field (pads, "chain"), juce::Array<int> ({ 1, 3, 2, 0 }));
    EXPECT_EQ (json (pads), json (juce::var (dawsession::drumPads (track (0)))));
}

TEST_F (DawSnapshotPads, APadRowNamesItsSampleAndListsTheChainsOtherDevices)
{
    // The -1 asks for a chain without a key filter, which must not produce a row.
    auto samplers = app_drum_pads::addDrumRack (*edit, track (0), { 36, -1 });
    const auto file = home().getChildFile ("kits/Big Kick.wav");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (qtest::audio::write (file, qtest::audio::sine (50.0, 0.5f, 0.05, 44100.0), 44100.0));
    samplers[0]->state.setProperty ("source", file.getFullPathName(), nullptr);
    samplers[0]->state.setProperty (te::SimplerPlugin::modeProp(), 1, nullptr);

    // After the sampler: a chain plug-in with a compressor and an EQ, then another plug-in.
    auto rack = dynamic_cast<te::RackInstance&> (*track (0).pluginList.getPlugins().getFirst()).getRackType();
    auto chain = edit->getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {});
    auto other = edit->getPluginCache().createNewPlugin (te::SimplerPlugin::xmlTypeName, {});
    // The last argument turns automatic wiring off, so the plug-in takes no part in the signal
    // path until the loop below connects it.
    rack->addPlugin (chain, {}, false);
    rack->addPlugin (other, {}, false);
    dynamic_cast<te::DeviceChainPlugin&> (*chain).setChain (juce::JSON::parse (R"({"entries": [{"type": "comp"}, {"type": "eq"}]})"));
    // Puts both plug-ins between the sampler and the rack's output. The sampler's direct wire has
    // to go, or it would still reach the output by itself. An empty ID stands for the rack's own
    // input or output; pin 0 is MIDI, pins 1 and 2 are audio.
    for (int pin = 0; pin < 3; ++pin)
    {
        rack->removeConnection (samplers[0]->itemID, pin, {}, pin);
        rack->addConnection (samplers[0]->itemID, pin, chain->itemID, pin);
        rack->addConnection (chain->itemID, pin, other->itemID, pin);
        rack->addConnection (other->itemID, pin, {}, pin);
    }

    const auto pads = dawsession::drumPads (track (0));
    ASSERT_EQ (pads.size(), 1) << "a chain without a key filter gives no pad";
    auto row = pads[0];
    // The rest of the row is compared as a whole without this nested value. The var shares its
    // object, so the key disappears from pads[0] too; the later check reads a new row.
    row.getDynamicObject()->removeProperty ("sampler");
    // The name comes from the file name without its extension. The devices are the two entries of
    // the chain plug-in followed by the extra sampler; the pad's own sampler is not among them.
    // The path goes through JSON so that its separators are escaped.
    EXPECT_EQ (json (row), expected (R"({"chain": 0, "name": "Big Kick", "note": 36, "gain_db": 0.0, "pan": 0.0, "path": )"
                                     + juce::JSON::toString (file.getFullPathName()) + R"(, "open_ended": true, "choke": 0, "tune": 0.0,
                                     "has_chain": true, "devices": ["comp", "eq", "Sampler"]})"));

    // Classic mode is not open-ended; a named pad keeps its name; a gone sample is missing.
    samplers[0]->state.setProperty (te::SimplerPlugin::modeProp(), 0, nullptr);
    // The rack's plug-in list holds the first chain's key filter at index 1, and the cast confirms
    // it.
    auto* key = dynamic_cast<te::KeyFilterPlugin*> (rack->getPlugins()[1]);
    ASSERT_NE (key, nullptr);
    key->state.setProperty ("padName", "Kick", nullptr);
    file.deleteFile();
    row = dawsession::drumPads (track (0))[0];
    EXPECT_EQ (row["open_ended"], juce::var (false));
    EXPECT_EQ (row["name"].toString(), "Kick");
    EXPECT_EQ (row["missing"], juce::var (true));
}

TEST_F (DawSnapshotPads, AnEngineSamplerListsEverySoundAndOtherTracksNone)
{
    EXPECT_TRUE (dawsession::drumPads (track (0)).isEmpty());

    auto* sampler = dynamic_cast<te::SamplerPlugin*> (track (0).pluginList.insertPlugin (
        juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::SamplerPlugin::xmlTypeName, nullptr), -1).get());
    ASSERT_NE (sampler, nullptr);
    const auto file = home().getChildFile ("hit.wav");
    ASSERT_TRUE (qtest::audio::write (file, qtest::audio::sine (440.0, 0.5f, 0.05, 44100.0), 44100.0));
    // All 80 sounds use one file and differ only in name. Index 79 on the last row shows that the
    // list is not cut short.
    for (int i = 0; i < 80; ++i)
        ASSERT_EQ (sampler->addSound (file.getFullPathName(), "s" + juce::String (i), 0.0, 0.0, 0.0f), juce::String());

    const auto pads = dawsession::drumPads (track (0));
    ASSERT_EQ (pads.size(), 80);
    EXPECT_EQ ((int) pads[79]["index"], 79);
    // Rows from an engine sampler carry an index and no chain, unlike rows from a rack.
    EXPECT_FALSE (pads[0].hasProperty ("chain"));
}

TEST_F (DawSnapshotPads, TheTrackRecordCarriesThePadsAfterTheMidiKeys)
{
    app_drum_pads::addDrumRack (*edit, track (0), { 38, 36 });
    const auto tracks = editsnapshot::writeTracks (*edit, nullptr, {}, dawsession::returnIdsByBus (*edit), {}).tracks;
    const auto r = tracks[0];
    juce::StringArray keys;
    for (auto& p : r.getDynamicObject()->getProperties())
        keys.add (p.name.toString());

    EXPECT_EQ (r["instrument"].toString(), "drum_rack");
    EXPECT_EQ (keys.indexOf ("drum_rack") + 1, keys.indexOf ("output"));
    // This also fails when drum_rack is missing: indexOf then gives -1, and no index is below
    // that.
    EXPECT_LT (keys.indexOf ("instrument_enabled"), keys.indexOf ("drum_rack"));
    EXPECT_EQ (field (*r["drum_rack"].getArray(), "note"), juce::Array<int> ({ 36, 38 }));
}
