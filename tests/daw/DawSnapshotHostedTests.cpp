/*
 * Checks how hosted plug-ins appear in a track's record, both when their files are absent and when
 * an instance is running. The tests of program names and their cache need no edit. One fixture
 * adds plug-ins with paths that lead nowhere, on a track or inside a rack, and a second one
 * derived from it loads the built test plug-ins. Tests change a plug-in, the quarantine names or
 * the process-wide list of lost files, then call record() again to see the result.
 */
#include "daw/app/Prefs.h"
#include "daw/plugins/PluginFilesLost.h"
#include "daw/snapshot/EditSnapshot.h"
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
#include "tests/engine/HostedPluginTestSupport.h"
#include "tests/support/EditFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"

namespace te = tracktion::engine;

// A list is generic when each of its names is, so "Program 1" beside "Warm Pad" is not. A generic
// name is empty, a number, or a word such as program, preset, patch or prog with or without a
// number; case and outer spaces do not matter. The near misses set the limits: "Programme" goes on
// past the word, "Patch-3" has a hyphen where a dot or one "#" would pass, and "preset ## 2" has
// two signs.
TEST (DawSnapshotHostedPrograms, GenericNamesAreNumbersWithOrWithoutAProgramWord)
{
    struct Case { juce::StringArray names; bool generic; };
    const std::vector<Case> table {
        { { "Program 1" }, true },  { { "Preset #3" }, true }, { { "patch.07" }, true }, { { "12" }, true },
        { { "" }, true },           { {}, true },              { { "  PROG 4 " }, true }, { { "Program", "Preset" }, true },
        { { "Init" }, false },      { { "Patch-3" }, false },  { { "Programme" }, false },
        { { "Program 1", "Warm Pad" }, false },                { { "preset ## 2" }, false },
    };

    for (const auto& c : table)
        EXPECT_EQ (dawsession::programNamesAreGeneric (c.names), c.generic) << c.names.joinIntoString ("|");
}

// The size is tested before an entry is added, and more than 64 entries are needed to clear it.
// The 65th store finds 64 and just adds, which gives 65; the next one finds 65, empties the cache
// and leaves itself as the single entry.
TEST (DawSnapshotHostedPrograms, TheCacheEmptiesBeforeStoringIntoMoreThanSixtyFourEntries)
{
    dawsession::ProgramNameCache cache;

    for (int i = 0; i < 65; ++i)
        cache.store ("edit/" + juce::String (i), 2, { "A", "B" });
    EXPECT_EQ (cache.size(), 65);

    juce::StringArray names;
    EXPECT_TRUE (cache.find ("edit/3", 2, names));
    EXPECT_EQ (names, juce::StringArray ({ "A", "B" }));
    // The entry is found by its key, but it was stored for 2 programs, so asking with 3 counts as
    // a miss.
    EXPECT_FALSE (cache.find ("edit/3", 3, names)) << "a changed program count makes the entry stale";

    // Rebuilding a stale entry is a store too: the cache is cleared and keeps that one.
    cache.store ("edit/3", 3, { "A", "B", "C" });
    EXPECT_EQ (cache.size(), 1);
    EXPECT_TRUE (cache.find ("edit/3", 3, names));
    // This entry was never stale; it went with the rest when the cache was cleared.
    EXPECT_FALSE (cache.find ("edit/4", 2, names));
}

/** Hosted plug-ins whose files are not there: they stay in the list without an instance. */
class DawSnapshotHosted : public qtest::EditTest
{
protected:
    void SetUp() override
    {
        qtest::EditTest::SetUp();
        savedPrefs = dawprefs::live();
        dawprefs::live() = {};
        track (0).setName ("Fx");
    }

    // The lost-file records hold pointers to plug-ins of this edit, so they are cleared before the
    // base class takes the edit down. The list is shared by the process and would otherwise carry
    // over into the next test.
    void TearDown() override
    {
        dawguard::g_pluginFilesLost.clear();
        dawprefs::live() = savedPrefs;
        qtest::EditTest::TearDown();
    }

    // The state of an external plug-in with a path at which no file exists. The name is what the
    // quarantine is compared with, and it also appears in the record.
    static juce::ValueTree hostedState (const juce::String& name)
    {
        return juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::ExternalPlugin::xmlTypeName, nullptr)
                                                .setProperty (te::IDs::filename, "/nowhere/" + name + ".vst3", nullptr)
                                                .setProperty (te::IDs::name, name, nullptr)
                                                .setProperty (te::IDs::pluginFormat, "VST3", nullptr);
    }

    // Appends the plug-in, so it ends up behind those the track already has and its index is not
    // 0.
    te::ExternalPlugin& addHosted (te::PluginList& list, const juce::String& name)
    {
        return dynamic_cast<te::ExternalPlugin&> (*list.insertPlugin (hostedState (name), -1));
    }

    // A rack takes a finished plug-in instead of a state, so the plug-in is first created through
    // the edit's cache. The returned reference relies on the rack keeping the plug-in once the
    // local pointer is gone.
    te::ExternalPlugin& addHosted (te::RackType& rack, const juce::String& name)
    {
        auto plugin = edit->getPluginCache().createNewPlugin (hostedState (name));
        EXPECT_TRUE (rack.addPlugin (plugin, { 0.5f, 0.5f }, false));
        return dynamic_cast<te::ExternalPlugin&> (*plugin);
    }

    // Passes no chain map, and the quarantine names go in as an argument so that each case can
    // bring its own. The result is the record of the first track.
    juce::var record (const juce::StringArray& quarantine = {})
    {
        const auto tracks = editsnapshot::writeTracks (*edit, nullptr, {}, dawsession::returnIdsByBus (*edit), quarantine).tracks;
        return tracks[0];
    }

    static juce::String json (const juce::var& v)              { return juce::JSON::toString (v, true); }
    static juce::String expected (const juce::String& text)    { return json (juce::JSON::parse (text)); }

    dawprefs::Prefs savedPrefs;
};

// A plug-in without an instance keeps its row, marked as failed, with no parameters and without
// latency or program keys.
TEST_F (DawSnapshotHosted, AnUnloadedPluginIsListedFailedAtItsPositionAfterTheOtherKeys)
{
    auto& list = track (0).pluginList;
    auto& hosted = addHosted (list, "Crusher");   // after the volume and the level meter
    const int index = list.indexOf (&hosted);
    ASSERT_GE (index, 1);

    const auto r = record();
    // There is a single row although other plug-ins stand before this one, and "index" still gives
    // the position in the track's whole plug-in list. A reader must therefore not take the row
    // number for the index.
    EXPECT_EQ (json (r["plugins"]), expected (R"([{"index": )" + juce::String (index) + R"(, "name": "Crusher", "format": ")"
                                              + juce::String (hosted.getPluginFormatName() == "VST3" ? "VST3" : "external")
                                              + R"(", "enabled": true, "failed": true, "can_sidechain": false,
                                                  "param_count": 0, "params": []}])"));
    EXPECT_FALSE (r["plugins"][0].hasProperty ("latency_ms"));

    juce::StringArray keys;
    for (auto& p : r.getDynamicObject()->getProperties())
        keys.add (p.name.toString());
    EXPECT_EQ (keys.indexOf ("plugins") + 1, keys.indexOf ("clips"));
}

TEST_F (DawSnapshotHosted, QuarantineIgnoresCaseAndLostFilesNameWhatWasLost)
{
    auto& hosted = addHosted (track (0).pluginList, "Crusher");

    struct Case { juce::StringArray quarantine; bool marked; };
    // The whole name has to match apart from case, so "Crush" does not mark "Crusher".
    for (const auto& c : std::vector<Case> { { { "crusher" }, true }, { { "CRUSHER" }, true }, { { "Crush" }, false }, { {}, false } })
        EXPECT_EQ (record (c.quarantine)["plugins"][0].hasProperty ("quarantined"), c.marked) << c.quarantine.joinIntoString ("|");

    // The plug-in has no instance, so a record with a null instance matches it. The list of files
    // is empty, which gives the general text instead of a path, and the flag at the end becomes
    // "files_lost_shared_code".
    dawguard::g_pluginFilesLost.push_back ({ nullptr, &hosted, nullptr, {}, true });
    auto row = record()["plugins"][0];
    EXPECT_EQ (json (row["files_lost"]), expected (R"(["a file it had mapped"])"));
    EXPECT_EQ (row["files_lost_shared_code"], juce::var (true));

    // A record of another instance does not match; the first matching one counts.
    dawguard::g_pluginFilesLost.clear();
    // Serves just as an address that is not null and so differs from the plug-in's absent
    // instance. There is no such object behind it, so nothing may call through it.
    juce::AudioPluginInstance* otherInstance = reinterpret_cast<juce::AudioPluginInstance*> (&hosted);
    dawguard::g_pluginFilesLost.push_back ({ nullptr, &hosted, otherInstance, { "/x.wav" }, false });
    dawguard::g_pluginFilesLost.push_back ({ nullptr, &hosted, nullptr, { "/a.wav", "/b.wav" }, false });
    dawguard::g_pluginFilesLost.push_back ({ nullptr, &hosted, nullptr, { "/c.wav" }, false });
    row = record()["plugins"][0];
    // The first record is passed over because of its instance, and the second supplies the files.
    // The third matches as well, but its "/c.wav" is not merged in.
    EXPECT_EQ (json (row["files_lost"]), expected (R"(["/a.wav", "/b.wav"])"));
    // A flag that is not set leaves the key out.
    EXPECT_FALSE (row.hasProperty ("files_lost_shared_code"));
}

// A rack has a row of its own kind: the name of the instance, the name of the rack type and no
// parameter list. Its plug-ins get no rows; what they lost is gathered in the rack's row.
TEST_F (DawSnapshotHosted, ARackRowNamesItsTypeAndTheFilesItsPluginsLost)
{
    auto type = edit->getRackList().addNewRackType();
    type->setName ("Space");
    auto& inner = addHosted (*type, "Verb");
    auto& other = addHosted (*type, "Echo");
    auto& list = track (0).pluginList;
    auto rack = list.insertPlugin (te::RackInstance::create (*type), -1);
    const int index = list.indexOf (rack.get());

    auto r = record();
    EXPECT_EQ (json (r["plugins"]), expected (R"([{"index": )" + juce::String (index) + R"(, "name": ")" + rack->getName()
                                              + R"(", "kind": "rack", "enabled": true, "rack": "Space"}])"));

    dawguard::g_pluginFilesLost.push_back ({ nullptr, &inner, nullptr, {}, false });
    dawguard::g_pluginFilesLost.push_back ({ nullptr, &other, nullptr, { "/a.wav", "/b.wav" }, false });
    r = record();
    // One text for each plug-in, starting with its name: two lost files are joined by a comma into
    // a single entry, and an empty list gives the general text.
    EXPECT_EQ (json (r["plugins"][0]["files_lost"]), expected (R"(["Verb: a file it had mapped", "Echo: /a.wav, /b.wav"])"));
}

/** Hosted plug-ins with a loaded instance: the built test plug-ins. */
class DawSnapshotHostedLoaded : public DawSnapshotHosted
{
protected:
    // Places a test plug-in at the given position of track 0 and checks that it has a running
    // instance. The checks are EXPECT ones because ASSERT leaves the function without a value,
    // which a function returning a reference does not allow.
    te::ExternalPlugin& load (const juce::String& name, int index)
    {
        auto description = hosted_test::describeTestPlugin (*engine, name);
        EXPECT_TRUE (description.has_value()) << name;
        auto* plugin = hosted_test::host (*edit, track (0), *description, index);
        EXPECT_NE (plugin, nullptr);
        EXPECT_NE (plugin->getAudioPluginInstance(), nullptr) << name;
        return *plugin;
    }

    // Searches by the "index" value, since that is a position in the plug-in list and need not
    // equal the row's place in the array. Without a match the result is void.
    static juce::var rowAt (const juce::var& r, int index)
    {
        for (auto& row : *r["plugins"].getArray())
            if ((int) row["index"] == index)
                return row;
        return {};
    }
};

// Sets a latency and a program on the running instance, then checks the row's key order and
// values. "failed" and "params_shown" are both absent, because the plug-in is loaded and its
// parameters fit in the list.
TEST_F (DawSnapshotHostedLoaded, ALoadedPluginWritesItsLatencyProgramsAndParameters)
{
    auto& gain = load ("QTestGain", 0);
    auto* latency = hosted_test::paramNamed (gain, "Latency");
    ASSERT_NE (latency, nullptr);
    // The parameter runs from 0 to 1, and 256 / 4096 = 0.0625 asks for 256 samples. The instance
    // may report the new latency later, so the message loop is pumped for up to 5 seconds before
    // the record is taken.
    latency->setParameter (256.0f / 4096.0f, juce::sendNotificationSync);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return gain.getAudioPluginInstance()->getLatencySamples() == 256; }, 5000));
    gain.getAudioPluginInstance()->setCurrentProgram (1);

    const auto row = rowAt (record(), 0);
    ASSERT_TRUE (row.isObject());
    const double rate = gain.getSampleRate();
    // At 44100 Hz, 256 samples last 5.805 ms, written as 5.8. Without a sample rate the expected
    // latency is 0.0, which also avoids a division by zero.
    const auto ms = rate > 0.0 ? editsnapshot::roundAway (256.0 / rate * 1000.0, 1) : 0.0;

    juce::StringArray keys;
    for (auto& p : row.getDynamicObject()->getProperties())
        keys.add (p.name.toString());
    EXPECT_EQ (keys.joinIntoString (","), "index,name,format,enabled,latency_samples,latency_ms,program_count,program,programs,"
                                          "can_sidechain,param_count,params,automation_targets");

    EXPECT_EQ (row["name"].toString(), "QTestGain");
    EXPECT_EQ (row["format"].toString(), "VST3");
    EXPECT_EQ ((int) row["latency_samples"], 256);
    EXPECT_EQ ((double) row["latency_ms"], ms);
    EXPECT_FALSE (row.hasProperty ("failed"));
    EXPECT_EQ (json (row["programs"]), expected (R"(["Unity", "Half", "Mute"])"));
    EXPECT_EQ ((int) row["program_count"], 3);
    // Programs count from 0, so 1 stands for "Half".
    EXPECT_EQ ((int) row["program"], 1);
    EXPECT_EQ (row["can_sidechain"], juce::var (gain.canSidechain()));

    const int count = gain.getAutomatableParameters().size();
    EXPECT_EQ ((int) row["param_count"], count);
    ASSERT_EQ (row["params"].size(), count);
    EXPECT_FALSE (row.hasProperty ("params_shown"));
    // A target is made of the plug-in's index in the list and the parameter's id.
    EXPECT_EQ (row["automation_targets"][0].toString(), "plugin#0." + gain.getAutomatableParameters()[0]->paramID);

    // The first parameter row: QTestGain's "Gain" at 0 dB of -60..12 dB, in the hosted parameter's own range.
    const auto gainRow = row["params"][0];
    EXPECT_EQ (gainRow["name"].toString(), "Gain");
    EXPECT_EQ ((int) gainRow["index"], 0);
}

TEST_F (DawSnapshotHostedLoaded, ManyParametersAreCutToTwentyFourAndTargetsNameTheIndex)
{
    // Three plug-ins inserted before it put the synth at index 3, ahead of the track's own plug-ins.
    auto& list = track (0).pluginList;
    load ("QTestGain", 0);
    load ("QTestGain", 1);
    load ("QTestGain", 2);
    auto& synth = load ("QTestSynth", 3);
    ASSERT_EQ (list.indexOf (&synth), 3);

    const int count = synth.getAutomatableParameters().size();
    // With 24 parameters or fewer nothing would be cut, and the checks below would show nothing.
    ASSERT_GT (count, 24) << "the synth has 40 parameters";

    const auto row = rowAt (record(), 3);
    ASSERT_TRUE (row.isObject());
    // The count gives the full number of parameters even though the list is cut; "params_shown"
    // tells a reader how many rows there are.
    EXPECT_EQ ((int) row["param_count"], count);
    EXPECT_EQ (row["params"].size(), 24);
    EXPECT_EQ ((int) row["params_shown"], 24);
    ASSERT_EQ (row["automation_targets"].size(), 24);
    for (auto& target : *row["automation_targets"].getArray())
        EXPECT_TRUE (target.toString().startsWith ("plugin#3.")) << target.toString();

    // Row 23 still matches parameter 23, so the cut keeps the first 24 in their order.
    EXPECT_EQ (row["params"][23]["name"].toString(), synth.getAutomatableParameters()[23]->getParameterName());
    EXPECT_FALSE (row.hasProperty ("programs")) << "one program with an empty name is generic";
    EXPECT_EQ ((int) row["latency_samples"], 0);
}

// Unlike the built-in synth, a hosted instrument gets an id in a row just where the name alone
// would not tell two parameters apart. Here the names all differ, so no row has one.
TEST_F (DawSnapshotHostedLoaded, AHostedInstrumentListsItsParametersWithoutIdsWhenNamesDiffer)
{
    auto& synth = load ("QTestSynth", 0);
    const auto r = record();
    ASSERT_EQ (r["instrument"].toString(), "plugin");
    EXPECT_EQ (r["instrument_name"].toString(), "QTestSynth");

    const int count = synth.getAutomatableParameters().size();
    // Above 96 the list would be cut, and the comparison with the full count would not hold.
    ASSERT_LE (count, 96);
    ASSERT_TRUE (r["instrument_params"].isArray());
    EXPECT_EQ (r["instrument_params"].size(), count);

    for (auto& row : *r["instrument_params"].getArray())
        EXPECT_FALSE (row.hasProperty ("id")) << "the synth's names are all its own: " << row["name"].toString();

    EXPECT_EQ (r["instrument_params"][0]["name"].toString(), "Osc 1 Level");
    EXPECT_EQ ((double) r["instrument_params"][0]["value"], 1.0);
    EXPECT_EQ ((double) r["instrument_params"][1]["value"], 0.5);
}

TEST_F (DawSnapshotHostedLoaded, AHostedInstrumentIdsOnlyTheParametersThatShareANameAndListsAtMost96)
{
    // The wide synth: a second "Filter Cutoff" after its forty, then 159 macros.
    const qtest::ScopedEnv wide ("QTEST_SYNTH_WIDE", "200");
    // Loaded after the variable is set, because that is what makes this the wide synth. The 40
    // usual parameters, the second "Filter Cutoff" and 159 macros make 200; the check allows for
    // more.
    auto& synth = load ("QTestSynth", 0);
    ASSERT_GE (synth.getNumAutomatableParameters(), 200);

    const auto r = record();
    ASSERT_EQ (r["instrument"].toString(), "plugin");
    ASSERT_TRUE (r["instrument_params"].isArray());
    ASSERT_EQ (r["instrument_params"].size(), 96);

    juce::StringArray named, ids;
    // Collects just the rows that carry an id, so a stray id on another parameter would show up as
    // an extra name.
    for (auto& row : *r["instrument_params"].getArray())
    {
        if (row.hasProperty ("id"))
        {
            named.add (row["name"].toString());
            ids.add (row["id"].toString());
        }
    }

    EXPECT_EQ (named, juce::StringArray ({ "Filter Cutoff", "Filter Cutoff" }));
    ASSERT_EQ (ids.size(), 2);
    EXPECT_NE (ids[0], ids[1]);
    // Counted from 0, the first "Filter Cutoff" is parameter 20 and the second is parameter 40,
    // right after the usual forty. Both lie within the 96 rows written.
    EXPECT_EQ (ids[0], synth.getAutomatableParameter (20)->paramID);
    EXPECT_EQ (ids[1], synth.getAutomatableParameter (40)->paramID);
    EXPECT_EQ ((double) r["instrument_params"][40]["value"], 0.25);
    // The macros start at index 41 with number 1, so index 95 holds number 95 - 41 + 1 = 55.
    EXPECT_EQ (r["instrument_params"][95]["name"].toString(), "Macro 55") << "the 96th row is the last one";
}
