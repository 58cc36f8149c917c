/*
 * Checks the plug-in rows of a track's snapshot record, and apart from them, without an edit, the
 * rule for generic program names and the cache of names. The fixture puts plug-ins whose files do
 * not exist on the first track or into a rack, writes the tracks and compares rows as JSON text.
 * Quarantined names are passed in with each call, while lost files come from a global list that
 * the tests fill and TearDown() clears.
 */
#include "daw/app/Prefs.h"
#include "daw/plugins/PluginFilesLost.h"
#include "daw/snapshot/SnapshotHosted.h"
#include "daw/snapshot/SnapshotTracks.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/Identifiers.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/ExternalPlugin.h"
#include "tests/support/EditFixture.h"

namespace te = tracktion::engine;

TEST (AppSnapshotHostedPrograms, GenericNamesAreNumbersWithOrWithoutAProgramWord)
{
    struct Case { juce::StringArray names; bool generic; };
    // Case and outer blanks do not count, and a word alone, a number alone or no text at all is
    // generic. Between word and number a blank, "." or " #" is accepted, but "-" or "##" is not.
    // One real name, as in "Program 1" with "Warm Pad", makes the whole list not generic.
    const std::vector<Case> table {
        { { "Program 1" }, true },  { { "Preset #3" }, true }, { { "patch.07" }, true }, { { "12" }, true },
        { { "" }, true },           { {}, true },              { { "  PROG 4 " }, true }, { { "Program", "Preset" }, true },
        { { "Init" }, false },      { { "Patch-3" }, false },  { { "Programme" }, false },
        { { "Program 1", "Warm Pad" }, false },                { { "preset ## 2" }, false },
    };

    for (const auto& c : table)
        EXPECT_EQ (dawsession::programNamesAreGeneric (c.names), c.generic) << c.names.joinIntoString ("|");
}

TEST (AppSnapshotHostedPrograms, TheCacheEmptiesBeforeStoringIntoMoreThanSixtyFourEntries)
{
    dawsession::ProgramNameCache cache;

    // The size is tested before storing: the 65th store finds 64 entries, which is not more than
    // 64, and so brings the cache to 65. The next store finds 65 and empties it first.
    for (int i = 0; i < 65; ++i)
        cache.store ("edit/" + juce::String (i), 2, { "A", "B" });
    EXPECT_EQ (cache.size(), 65);

    juce::StringArray names;
    EXPECT_TRUE (cache.find ("edit/3", 2, names));
    EXPECT_EQ (names, juce::StringArray ({ "A", "B" }));
    EXPECT_FALSE (cache.find ("edit/3", 3, names)) << "a changed program count makes the entry stale";

    // Rebuilding a stale entry is a store too: the cache is cleared and keeps that one.
    cache.store ("edit/3", 3, { "A", "B", "C" });
    EXPECT_EQ (cache.size(), 1);
    EXPECT_TRUE (cache.find ("edit/3", 3, names));
    EXPECT_FALSE (cache.find ("edit/4", 2, names));
}

/** Hosted plug-ins whose files are not there: they stay in the list without an instance. */
class AppSnapshotHosted : public qtest::EditTest
{
protected:
    void SetUp() override
    {
        qtest::EditTest::SetUp();
        // The preferences are shared by the whole process, so they are saved and set to their
        // defaults here; otherwise earlier changes could reach these tests.
        savedPrefs = dawprefs::live();
        dawprefs::live() = {};
        track (0).setName ("Fx");
    }

    void TearDown() override
    {
        // The records hold plain pointers to plug-ins of this edit, so they go before the edit is
        // taken down.
        dawguard::g_pluginFilesLost.clear();
        dawprefs::live() = savedPrefs;
        qtest::EditTest::TearDown();
    }

    static juce::ValueTree hostedState (const juce::String& name)
    {
        // The path has no file behind it, so the plug-in keeps its place and name but gets no
        // instance.
        return juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::ExternalPlugin::xmlTypeName, nullptr)
                                                .setProperty (te::IDs::filename, "/nowhere/" + name + ".vst3", nullptr)
                                                .setProperty (te::IDs::name, name, nullptr)
                                                .setProperty (te::IDs::pluginFormat, "VST3", nullptr);
    }

    te::ExternalPlugin& addHosted (te::PluginList& list, const juce::String& name)
    {
        // The index -1 appends. The cast to a reference throws if the list made some other kind of
        // plug-in, so a wrong state fails here at once.
        return dynamic_cast<te::ExternalPlugin&> (*list.insertPlugin (hostedState (name), -1));
    }

    te::ExternalPlugin& addHosted (te::RackType& rack, const juce::String& name)
    {
        // A rack takes a finished plug-in instead of a state, so it is created through the edit's
        // cache first.
        auto plugin = edit->getPluginCache().createNewPlugin (hostedState (name));
        EXPECT_TRUE (rack.addPlugin (plugin, { 0.5f, 0.5f }, false));
        return dynamic_cast<te::ExternalPlugin&> (*plugin);
    }

    juce::var record (const juce::StringArray& quarantine = {})
    {
        // Writes all tracks anew on each call, so a record shows the lost files and names as they
        // are at that moment.
        const auto tracks = editsnapshot::writeTracks (*edit, nullptr, {}, dawsession::returnIdsByBus (*edit), quarantine).tracks;
        return tracks[0];
    }

    // Both sides of a comparison pass through the same one-line writer. Blanks and line breaks in
    // the expected text therefore do not matter, but the order of the keys does.
    static juce::String json (const juce::var& v)              { return juce::JSON::toString (v, true); }
    static juce::String expected (const juce::String& text)    { return json (juce::JSON::parse (text)); }

    dawprefs::Prefs savedPrefs;
};

TEST_F (AppSnapshotHosted, AnUnloadedPluginIsListedFailedAtItsPositionAfterTheOtherKeys)
{
    auto& list = track (0).pluginList;
    auto& hosted = addHosted (list, "Crusher");   // after the volume and the level meter
    // Asked from the list because the edit's own plug-ins come first. They count in the index
    // though they get no row here, so the single row does not have index 0.
    const int index = list.indexOf (&hosted);
    ASSERT_GE (index, 1);

    const auto r = record();
    // The expected format follows the plug-in's own answer: "VST3" if it reports that, otherwise
    // "external".
    EXPECT_EQ (json (r["plugins"]), expected (R"([{"index": )" + juce::String (index) + R"(, "name": "Crusher", "format": ")"
                                              + juce::String (hosted.getPluginFormatName() == "VST3" ? "VST3" : "external")
                                              + R"(", "enabled": true, "failed": true, "can_sidechain": false,
                                                  "param_count": 0, "params": []}])"));
    EXPECT_FALSE (r["plugins"][0].hasProperty ("latency_ms"));

    juce::StringArray keys;
    for (auto& p : r.getDynamicObject()->getProperties())
        keys.add (p.name.toString());
    // "plugins" must come directly before "clips". If both were missing this would compare 0 with
    // -1 and still fail.
    EXPECT_EQ (keys.indexOf ("plugins") + 1, keys.indexOf ("clips"));
}

TEST_F (AppSnapshotHosted, QuarantineIgnoresCaseAndLostFilesNameWhatWasLost)
{
    auto& hosted = addHosted (track (0).pluginList, "Crusher");

    // The whole name has to match: "Crush" does not mark "Crusher".
    struct Case { juce::StringArray quarantine; bool marked; };
    for (const auto& c : std::vector<Case> { { { "crusher" }, true }, { { "CRUSHER" }, true }, { { "Crush" }, false }, { {}, false } })
        EXPECT_EQ (record (c.quarantine)["plugins"][0].hasProperty ("quarantined"), c.marked) << c.quarantine.joinIntoString ("|");

    // The file list is empty, so the row falls back to a general phrase; the final true appears as
    // the shared code key.
    dawguard::g_pluginFilesLost.push_back ({ nullptr, &hosted, nullptr, {}, true });
    auto row = record()["plugins"][0];
    EXPECT_EQ (json (row["files_lost"]), expected (R"(["a file it had mapped"])"));
    EXPECT_EQ (row["files_lost_shared_code"], juce::var (true));

    // A record of another instance does not match; the first matching one counts.
    dawguard::g_pluginFilesLost.clear();
    // Only an address that differs from the plug-in's missing instance is needed. It is compared
    // and must not be used as an object.
    juce::AudioPluginInstance* otherInstance = reinterpret_cast<juce::AudioPluginInstance*> (&hosted);
    // All three name the same plug-in. The first is passed over for its instance, the second
    // matches, and the third matches too but comes later, so only "/a.wav" and "/b.wav" appear.
    dawguard::g_pluginFilesLost.push_back ({ nullptr, &hosted, otherInstance, { "/x.wav" }, false });
    dawguard::g_pluginFilesLost.push_back ({ nullptr, &hosted, nullptr, { "/a.wav", "/b.wav" }, false });
    dawguard::g_pluginFilesLost.push_back ({ nullptr, &hosted, nullptr, { "/c.wav" }, false });
    row = record()["plugins"][0];
    EXPECT_EQ (json (row["files_lost"]), expected (R"(["/a.wav", "/b.wav"])"));
    EXPECT_FALSE (row.hasProperty ("files_lost_shared_code"));
}

TEST_F (AppSnapshotHosted, ARackRowNamesItsTypeAndTheFilesItsPluginsLost)
{
    auto type = edit->getRackList().addNewRackType();
    type->setName ("Space");
    auto& inner = addHosted (*type, "Verb");
    auto& other = addHosted (*type, "Echo");
    auto& list = track (0).pluginList;
    auto rack = list.insertPlugin (te::RackInstance::create (*type), -1);
    const int index = list.indexOf (rack.get());

    auto r = record();
    // A rack's row carries the name of its type and none of the keys for failure or parameters,
    // even though the plug-ins inside have no instance.
    EXPECT_EQ (json (r["plugins"]), expected (R"([{"index": )" + juce::String (index) + R"(, "name": ")" + rack->getName()
                                              + R"(", "kind": "rack", "enabled": true, "rack": "Space"}])"));

    // The records point to the plug-ins inside, not to the rack. The rack's row gathers them with
    // one text for each plug-in, its name in front and its files joined by commas.
    dawguard::g_pluginFilesLost.push_back ({ nullptr, &inner, nullptr, {}, false });
    dawguard::g_pluginFilesLost.push_back ({ nullptr, &other, nullptr, { "/a.wav", "/b.wav" }, false });
    r = record();
    EXPECT_EQ (json (r["plugins"][0]["files_lost"]), expected (R"(["Verb: a file it had mapped", "Echo: /a.wav, /b.wav"])"));
}
