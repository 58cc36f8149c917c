/*
 * Builds small edits whose tracks hold a device chain, a synth, a sampler or a drum rack, and
 * checks the JSON records the snapshot writers produce for them. The fixture registers the plug-in
 * types, names track 0 and keeps a map from track name to chain. Each call of record() writes the
 * tracks anew with that map, so a test changes a plug-in and then has to read again to see the
 * effect. Expected text is parsed and printed by the same routine as the actual value, which makes
 * a comparison depend on key order and on whole against fractional numbers, but not on spacing.
 */
#include "daw/app/Prefs.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/snapshot/SnapshotChannels.h"
#include "daw/snapshot/SnapshotDevicesChain.h"
#include "daw/snapshot/SnapshotTracks.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/Identifiers.h"
#include "engine/model/PluginManager.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/plugins/SamplerPlugin.h"
#include "tests/support/DrumPads.h"
#include "tests/support/AudioGen.h"
#include "tests/support/EditFixture.h"

namespace te = tracktion::engine;

/** Track records of small edits with a live chain plug-in, read as JSON text so that key
    order, presence and number kinds are checked at once. */
class DawSnapshotDevicesChain : public qtest::EditTest
{
protected:
    // The base set-up runs first because the engine and the tracks used below come from it. The
    // plug-in types are registered before a test inserts one, since addPlugin() hands over no more
    // than a type name that the engine must be able to resolve.
    void SetUp() override
    {
        qtest::EditTest::SetUp();
        savedPrefs = dawprefs::live();
        // The preferences are shared by the whole process. Starting from defaults keeps settings
        // left there by other code from changing the records.
        dawprefs::live() = {};
        auto& plugins = engine->getPluginManager();
        plugins.createBuiltInType<te::DeviceChainPlugin>();
        plugins.createBuiltInType<te::SimplerPlugin>();
        plugins.createBuiltInType<te::KeyFilterPlugin>();
        // chainOn() files a chain under the track's current name, so the name has to be in place
        // before a test adds one.
        track (0).setName ("Keys");
    }

    // Puts the saved preferences back, so that the defaults set for this test do not reach the
    // next one.
    void TearDown() override
    {
        dawprefs::live() = savedPrefs;
        qtest::EditTest::TearDown();
    }

    // Index -1 appends at the end of the list. The result is a raw pointer taken from a temporary
    // reference-counted one, so it relies on the list keeping the plug-in.
    te::Plugin* addPlugin (te::Track& t, const juce::String& type)
    {
        return t.pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, type, nullptr), -1).get();
    }

    // Adds a chain plug-in and enters it in the map that record() passes on. The description is
    // JSON text; when it is empty, setChain() is not called and the chain stays as it was created.
    te::DeviceChainPlugin& chainOn (te::AudioTrack& t, const juce::String& description = {})
    {
        auto& chain = dynamic_cast<te::DeviceChainPlugin&> (*addPlugin (t, te::DeviceChainPlugin::xmlTypeName));
        if (description.isNotEmpty())
            chain.setChain (juce::JSON::parse (description));
        chains[t.getName()] = &chain;
        return chain;
    }

    // Writes the records of the whole edit and picks one by track name, not by position, so the
    // tracks a test reads need distinct names. A missing record is reported as a failure and gives
    // a void value, on which a key lookup gives void again.
    juce::var record (int trackIndex = 0)
    {
        const auto tracks = editsnapshot::writeTracks (*edit, &chains, selection, dawsession::returnIdsByBus (*edit), {}).tracks;
        const auto name = track (trackIndex).getName();
        for (auto& r : *tracks.getArray())
            if (r["name"].toString() == name)
                return r;
        ADD_FAILURE() << "no record for " << name;
        return {};
    }

    /** The record's keys from the first to the last of the given ones, as a JSON object. */
    juce::String keysOf (const juce::var& r, const juce::StringArray& keys)
    {
        // The copy follows the order of the given keys, not that of the record, so a check of
        // positions must read the record's own properties. Absent keys are left out instead of
        // being written as null, which makes them show up as a difference.
        auto* o = new juce::DynamicObject();
        for (auto& key : keys)
            if (r.hasProperty (key))
                o->setProperty (key, r[juce::Identifier (key)]);
        return json (juce::var (o));
    }

    static juce::String json (const juce::var& v)              { return juce::JSON::toString (v, true); }
    static juce::String expected (const juce::String& text)    { return json (juce::JSON::parse (text)); }

    // The fields of a device row without the braces, so that a test can append "params" or close
    // the row at once. The occurrence number counts devices of the same type from 0. No audio runs
    // through these edits, so both levels are expected at -120.0, with a change of 0.0 between
    // them.
    static juce::String levels (const juce::String& type, int occ, bool enabled = true)
    {
        return "\"type\": \"" + type + "\", \"occ\": " + juce::String (occ) + ", \"enabled\": " + (enabled ? "true" : "false")
             + ", \"in_db\": -120.0, \"out_db\": -120.0, \"delta_db\": 0.0, \"out_peak_db\": -120.0";
    }

    // Looked up by track name, with "master" as the key of the master chain. A chain that is not
    // entered here gets no chain keys in the record, even if its plug-in is on the track.
    editsnapshot::LiveChainMap chains;
    // Left as constructed by these tests; it is there because the writer takes one.
    editsnapshot::Selection selection;
    dawprefs::Prefs savedPrefs;
};

// A chain that was never given a description still counts as a chain: it gives a gain of 0.0, a
// width of 1.0 and an empty device list, not absent keys. The whole record is compared, which also
// fixes the place of every key.
TEST_F (DawSnapshotDevicesChain, AChainWithoutDescriptionGivesUnityAndNoDevicesBeforeTheOutput)
{
    chainOn (track (0));

    EXPECT_EQ (json (record()), expected (R"(
        {"index": 0, "name": "Keys", "kind": "stem", "muted": false, "solo": false, "pan": 0.0, "pan_shown": "C",
         "automation_mode": "read", "track_kind": "audio", "gain_db": 0.0, "width": 1.0, "device_count": 0,
         "devices": [], "output": "master", "clips": []})"));

    // Without the map no chain record is written.
    chains.clear();
    // The plug-in is still on the track at this point and just the map is empty, so the keys
    // depend on the map and not on the plug-in list.
    EXPECT_FALSE (record().hasProperty ("gain_db"));
    EXPECT_FALSE (record().hasProperty ("devices"));
}

// A width entry that is switched off leaves the width at 1.0 and moves its setting to "width_off":
// 1.5 disabled gives width 1.0 and width_off 1.5. Once an enabled entry sets the width, a disabled
// one beside it is not shown, as in the row with 0.25 and 2.0. A disabled entry without a number
// reports 1.0.
TEST_F (DawSnapshotDevicesChain, WidthIsTheEnabledSettingAndADisabledOneIsShownApart)
{
    // The last field is compared just where "width_off" is expected; in the other rows its 0.0 has
    // no meaning.
    struct Case { const char* entries; double width; bool hasOff; double off; };
    const std::vector<Case> table {
        { R"([{"type": "width", "width": 1.5, "enabled": false}])",                       1.0, true,  1.5 },
        { R"([{"type": "width", "width": 0.5}])",                                         0.5, false, 0.0 },
        { R"([{"type": "comp"}])",                                                        1.0, false, 0.0 },
        { R"([{"type": "width", "width": 0.25}, {"type": "width", "width": 2.0, "enabled": false}])", 0.25, false, 0.0 },
        { R"([{"type": "width", "enabled": false}])",                                     1.0, true,  1.0 },
    };

    auto& chain = chainOn (track (0));

    for (const auto& c : table)
    {
        // The same chain serves all rows, which works because each new description replaces the
        // one before it.
        chain.setChain (juce::JSON::parse (juce::String (R"({"entries": )") + c.entries + "}"));
        const auto r = record();
        EXPECT_DOUBLE_EQ ((double) r["width"], c.width) << c.entries;
        EXPECT_EQ (r.hasProperty ("width_off"), c.hasOff) << c.entries;
        if (c.hasOff)
            EXPECT_DOUBLE_EQ ((double) r["width_off"], c.off) << c.entries;
    }
}

// Whether a device row carries its settings depends on the track kind and, for audio tracks, on
// clips. The four entries give three devices: the gain entry goes into "gain_db" and is not
// counted. The second compressor gets occurrence 1 although an equalizer stands between the two,
// and a disabled device stays in the list.
TEST_F (DawSnapshotDevicesChain, FullSettingsGoToMidiTracksAndAudioTracksWithoutClips)
{
    auto& chain = chainOn (track (0), R"({"entries": [{"type": "gain", "gain_db": -1.5}, {"type": "comp", "ratio": 2},
                                          {"type": "eq"}, {"type": "comp", "ratio": 8, "enabled": false}]})");
    juce::ignoreUnused (chain);

    // The settings are expected as they were given, with no defaults filled in: the compressor
    // keeps its whole-number ratio of 2, and the equalizer has nothing but its type.
    const auto withParams = expected (R"({"gain_db": -1.5, "width": 1.0, "device_count": 3, "devices": [
        {)" + levels ("comp", 0) + R"(, "params": {"type": "comp", "ratio": 2}},
        {)" + levels ("eq", 0) + R"(, "params": {"type": "eq"}},
        {)" + levels ("comp", 1, false) + R"(, "params": {"type": "comp", "ratio": 8, "enabled": false}}]})");
    // "width_off" is asked for although it is not expected, so that the comparison fails if it
    // turns up.
    const juce::StringArray chainKeys { "gain_db", "width", "width_off", "device_count", "devices" };

    // An audio track without clips.
    EXPECT_EQ (keysOf (record(), chainKeys), withParams);

    // The same track with a clip: levels only.
    track (0).insertMIDIClip ("clip", { te::TimePosition(), te::TimePosition::fromSeconds (2.0) }, nullptr);
    // The clip just inserted is a MIDI clip, so the kind is stated outright instead of being left
    // for the snapshot code to work out from the track.
    track (0).state.setProperty ("qorTrackKind", "audio", nullptr);
    EXPECT_EQ (keysOf (record(), chainKeys), expected (R"({"gain_db": -1.5, "width": 1.0, "device_count": 3, "devices": [
        {)" + levels ("comp", 0) + R"(}, {)" + levels ("eq", 0) + R"(}, {)" + levels ("comp", 1, false) + R"(}]})"));

    // A MIDI track, clips or not.
    track (0).state.setProperty ("qorTrackKind", "midi", nullptr);
    // The clip is still there, so the change of kind alone brings the settings back.
    EXPECT_EQ (keysOf (record(), chainKeys), withParams);
}

// Neighbouring eq, tilt and match_eq entries form one run, and another device between them ends
// it: eq, comp, tilt, sat, eq makes three runs. Two neighbouring equalizers also count as two runs
// when their "after" values differ. The key is written from two runs on, so a single run looks the
// same as none.
TEST_F (DawSnapshotDevicesChain, EqBankRunsAreWrittenFromTwoBanksOn)
{
    // A run count of 0 stands for an absent key, which covers chains with no bank and chains with
    // a single run.
    struct Case { const char* entries; int runs; };
    const std::vector<Case> table {
        { R"([{"type": "eq"}, {"type": "tilt"}, {"type": "match_eq"}])",                      0 },   // one bank
        { R"([{"type": "gain"}, {"type": "eq"}, {"type": "eq"}])",                            0 },
        { R"([{"type": "eq"}, {"type": "comp"}, {"type": "eq"}])",                            2 },
        { R"([{"type": "eq"}, {"type": "comp"}, {"type": "tilt"}, {"type": "sat"}, {"type": "eq"}])", 3 },
        { R"([{"type": "eq"}, {"type": "eq", "after": "1001"}])",                             2 },   // another part
        { R"([{"type": "comp"}])",                                                            0 },
    };

    auto& chain = chainOn (track (0));

    for (const auto& c : table)
    {
        chain.setChain (juce::JSON::parse (juce::String (R"({"entries": )") + c.entries + "}"));
        const auto r = record();
        EXPECT_EQ (r.hasProperty ("eq_bank_runs"), c.runs >= 2) << c.entries;
        // The default of 0 lets an absent key compare equal to the 0 in the table.
        EXPECT_EQ ((int) r.getProperty ("eq_bank_runs", 0), c.runs >= 2 ? c.runs : 0) << c.entries;
    }
}

TEST_F (DawSnapshotDevicesChain, RendersOnlyRidesAndBanksFollowTheDevicesInOrder)
{
    // "print_only" comes out as "devices_render_only" and "rides" as "gain_rides". The compressor
    // named in "print_only" still counts as a device, hence the count of 3, and it parts the two
    // equalizers into two runs.
    chainOn (track (0), R"({"entries": [{"type": "eq"}, {"type": "comp"}, {"type": "eq"}],
                            "print_only": ["comp#0"], "rides": [{"start_s": 1.0, "end_s": 2.0, "delta_db": -3.0}]})");
    track (0).insertMIDIClip ("clip", { te::TimePosition(), te::TimePosition::fromSeconds (2.0) }, nullptr);
    track (0).state.setProperty ("qorTrackKind", "audio", nullptr);

    const auto r = record();
    // This compares values and presence; keysOf() imposes its own order, so the places in the
    // record are checked separately below.
    EXPECT_EQ (keysOf (r, { "device_count", "devices_render_only", "gain_rides", "eq_bank_runs", "output" }),
               expected (R"({"device_count": 3, "devices_render_only": ["comp#0"],
                             "gain_rides": [{"start_s": 1.0, "end_s": 2.0, "delta_db": -3.0}], "eq_bank_runs": 2, "output": "master"})"));

    // In the record they stand after "devices" and before "output".
    const auto keys = [&] { juce::StringArray k; for (auto& p : r.getDynamicObject()->getProperties()) k.add (p.name.toString()); return k; }();
    // Neighbouring indexes show that no other key stands between the two. An absent key would have
    // index -1.
    EXPECT_EQ (keys.indexOf ("devices") + 1, keys.indexOf ("devices_render_only"));
    EXPECT_EQ (keys.indexOf ("eq_bank_runs") + 1, keys.indexOf ("output"));

    // Empty arrays write neither key.
    chains["Keys"]->setChain (juce::JSON::parse (R"({"entries": [], "print_only": [], "rides": []})"));
    // Both keys were in the record before, so this also shows that a new description drops the
    // lists of the old one.
    EXPECT_FALSE (record().hasProperty ("devices_render_only"));
    EXPECT_FALSE (record().hasProperty ("gain_rides"));
}

// Calls the writer directly on an empty object, so "{}" means that it added no key of any kind. An
// absent list, an empty one and a text in place of an array all come out the same way.
TEST_F (DawSnapshotDevicesChain, ChainTruthWritesOnlyWhatIsThere)
{
    auto& chain = chainOn (track (0));
    struct Case { const char* chainText; const char* written; };
    const std::vector<Case> table {
        { R"({"entries": []})",                               "{}" },
        { R"({"entries": [], "print_only": []})",             "{}" },
        { R"({"entries": [], "print_only": "comp"})",         "{}" },
        { R"({"entries": [], "print_only": ["eq#1", "sat#0"]})", R"({"devices_render_only": ["eq#1", "sat#0"]})" },
    };

    for (const auto& c : table)
    {
        chain.setChain (juce::JSON::parse (c.chainText));
        // A new object for each row keeps keys written for an earlier chain out of the comparison.
        juce::DynamicObject::Ptr o = new juce::DynamicObject();
        editsnapshot::chainTruthInto (*o, chain);
        EXPECT_EQ (json (juce::var (o.get())), expected (c.written)) << c.chainText;
    }
}

// The key order differs from that of a track record: on the master the bank runs come before
// "devices_render_only", and on a return the mute, solo and pan keys follow the devices. On the
// master, eq, limiter and tilt make two runs. The return's two neighbouring equalizers make one,
// so its row has no run count.
TEST_F (DawSnapshotDevicesChain, MasterAndReturnsCarryBankRunsAndNoAutomationKeysWithoutAutomation)
{
    // The master list belongs to the edit and not to a track, so addPlugin() cannot be used here.
    auto& masterChain = dynamic_cast<te::DeviceChainPlugin&> (*edit->getMasterPluginList().insertPlugin (
        juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::DeviceChainPlugin::xmlTypeName, nullptr), -1));
    masterChain.setChain (juce::JSON::parse (R"({"entries": [{"type": "eq"}, {"type": "limiter"}, {"type": "tilt"}],
                                                 "print_only": ["limiter#0"]})"));
    // The name has to be set before chainOn(), which uses it as the map key. It is also all that
    // is done here to make this track a return.
    track (1).setName ("return:verb");
    auto& returnChain = chainOn (track (1), R"({"entries": [{"type": "eq"}, {"type": "eq"}]})");
    juce::ignoreUnused (returnChain);
    chains["master"] = &masterChain;

    juce::DynamicObject::Ptr root = new juce::DynamicObject();
    editsnapshot::masterAndReturnsInto (*root, *edit, &chains);

    EXPECT_EQ (json (root->getProperty ("master")), expected (R"({"name": "master", "kind": "master", "gain_db": 0.0,
        "device_count": 3, "devices": [{)" + levels ("eq", 0) + R"(, "params": {"type": "eq"}}, {)" + levels ("limiter", 0)
        + R"(, "params": {"type": "limiter"}}, {)" + levels ("tilt", 0) + R"(, "params": {"type": "tilt"}}],
        "eq_bank_runs": 2, "devices_render_only": ["limiter#0"]})"));

    EXPECT_EQ (json (root->getProperty ("returns")), expected (R"([{"name": "return:verb", "kind": "return", "gain_db": 0.0,
        "device_count": 2, "devices": [{)" + levels ("eq", 0) + R"(, "params": {"type": "eq"}}, {)" + levels ("eq", 1)
        + R"(, "params": {"type": "eq"}}],
        "muted": false, "solo": false, "pan": 0.0, "pan_shown": "C"}])"));
}

// Every row of the built-in synth carries an id, and there is one row for each automatable
// parameter. The test then checks units and shown texts, the order of the keys around the
// instrument, and the enabled flag.
TEST_F (DawSnapshotDevicesChain, TheSynthNamesEveryParameterByIdAndTheListIsCapped)
{
    auto* synth = dynamic_cast<te::FourOscPlugin*> (addPlugin (track (0), te::FourOscPlugin::xmlTypeName));
    ASSERT_NE (synth, nullptr);
    const auto r = record();

    ASSERT_TRUE (r["instrument_params"].isArray());
    EXPECT_EQ (r["instrument_params"].size(), synth->getNumAutomatableParameters());

    for (auto& row : *r["instrument_params"].getArray())
        EXPECT_TRUE (row.hasProperty ("id")) << row["name"].toString();

    // The first row, whole and rounded to 3 decimals halves to even.
    auto first = synth->getAutomatableParameter (0);
    const auto range = first->getValueRange();
    auto* row = new juce::DynamicObject();
    row->setProperty ("name", first->getParameterName());
    row->setProperty ("id", first->paramID);
    row->setProperty ("value", editsnapshot::roundEven (first->getCurrentValue(), 3));
    row->setProperty ("min", editsnapshot::roundEven (range.getStart(), 3));
    // The larger end of the range is taken, so the maximum cannot fall below the minimum even if
    // the range is given in reverse.
    row->setProperty ("max", editsnapshot::roundEven (juce::jmax (range.getStart(), range.getEnd()), 3));
    row->setProperty ("unit", "st");
    row->setProperty ("shows", "0 st");
    EXPECT_EQ (json (r["instrument_params"][0]), json (juce::var (row)));

    // Each knob carries the unit its value counts in and the text the synth shows; a plain
    // amount has neither. The cut-off counts in note numbers and shows its hertz.
    synth->getAutomatableParameterByID ("filterFreq")->setParameter (90.0f, juce::dontSendNotification);
    synth->getAutomatableParameterByID ("ampAttack")->setParameter (0.25f, juce::dontSendNotification);
    synth->getAutomatableParameterByID ("level2")->setParameter (-6.0f, juce::dontSendNotification);
    // The record taken earlier holds the values from before the three changes, so a new one is
    // needed.
    const auto shown = record();
    // Note 90 lies 21 semitones above the A at 440 Hz, and 440 * 2^(21/12) gives the 1480.0 Hz
    // expected for the cut-off. The rows from "ampSustain" on are not set by this test, so their
    // texts depend on the synth's starting values.
    const struct { const char* id; const char* unit; const char* shows; } units[] {
        { "filterFreq", "note", "1480.0 Hz" }, { "ampAttack", "s", "0.250 s" },  { "level2", "dB", "-6.0 dB" },
        { "ampSustain", "%", "80 %" },          { "chorusDepth", "ms", "3.0 ms" }, { "lfoRate1", "Hz", "5.50 Hz" },
        { "fineTune3", "ct", "0 ct" },          { "reverbMix", "", "" },
    };

    for (auto& u : units)
    {
        juce::var found;
        for (auto& p : *shown["instrument_params"].getArray())
            if (p["id"].toString() == u.id)
                found = p;

        ASSERT_TRUE (found.isObject()) << u.id;
        EXPECT_EQ (found["unit"].toString(), u.unit) << u.id;
        EXPECT_EQ (found["shows"].toString(), u.shows) << u.id;
        // An absent unit and an empty one both read as an empty text above. This line settles that
        // a plain amount has no such key at all.
        EXPECT_EQ (found.hasProperty ("unit"), juce::String (u.unit).isNotEmpty()) << u.id;
    }

    // The synth's own records stand right after the parameters, then the MIDI keys.
    juce::StringArray keys;
    for (auto& p : r.getDynamicObject()->getProperties())
        keys.add (p.name.toString());
    const int at = keys.indexOf ("instrument");
    // With an index of -1 the range taken below would start before the array, so the test stops
    // here if the key is absent.
    ASSERT_GE (at, 0);
    // On a MIDI track "midi_armed" keeps its place after "track_kind".
    EXPECT_LT (keys.indexOf ("midi_armed"), at);
    // Seven keys in a row, ending with "output", show that nothing else stands between the synth's
    // records and the output. No chain was added, so there are no device keys.
    EXPECT_EQ (juce::StringArray (keys.begin() + at, 7),
               juce::StringArray ({ "instrument", "instrument_enabled", "instrument_params", "mod_matrix",
                                    "mod_targets", "synth", "output" }));
    EXPECT_EQ (r["instrument_enabled"], juce::var (true));
    synth->setEnabled (false);
    // A synth that is switched off keeps its key with the value false; the key does not vanish.
    EXPECT_EQ (record()["instrument_enabled"], juce::var (false));
}

// An engine sampler writes a short list of notes and names and a full list of settings, each
// holding at most 64 sounds. Both are present even when it has no sound.
TEST_F (DawSnapshotDevicesChain, EngineSamplerSoundsAreCappedAndBothListsAlwaysWritten)
{
    auto* sampler = dynamic_cast<te::SamplerPlugin*> (addPlugin (track (0), te::SamplerPlugin::xmlTypeName));
    ASSERT_NE (sampler, nullptr);

    // None: two empty arrays, "sounds" first.
    auto r = record();
    EXPECT_EQ (keysOf (r, { "sounds", "sampler_sounds" }), expected (R"({"sounds": [], "sampler_sounds": []})"));

    const auto file = home().getChildFile ("hit.wav");
    ASSERT_TRUE (qtest::audio::write (file, qtest::audio::sine (440.0, 0.5f, 0.05, 44100.0), 44100.0));

    // Seventy sounds go past the limit of 64. addSound() returns an error text, so an empty string
    // means success; the sounds can all share one file.
    for (int i = 0; i < 70; ++i)
        ASSERT_EQ (sampler->addSound (file.getFullPathName(), "hit " + juce::String (i), 0.0, 0.0, 0.0f), juce::String());

    sampler->setSoundParams (0, 36, 30, 40);
    // These values and the fine tune of 0.25 are exact in binary, so they are true halfway cases.
    // Rounding away from zero would give -3.3, 0.13 and 0.3 instead.
    sampler->setSoundGains (0, -3.25f, 0.125f);
    sampler->setSoundFineTune (0, 0.25f);
    sampler->setSoundChokeGroup (0, 2);
    sampler->setSoundOpenEnded (0, true);
    // Nothing creates this file, so sound 1 is the missing one, while sound 2 keeps its real file
    // for comparison.
    sampler->setSoundMedia (1, home().getChildFile ("gone.wav").getFullPathName());

    r = record();
    EXPECT_EQ (r["sounds"].size(), 64);
    EXPECT_EQ (r["sampler_sounds"].size(), 64);
    EXPECT_EQ (json (r["sounds"][0]), expected (R"({"note": 36, "name": "hit 0"})"));

    // Halves to even: -3.25 to -3.2, 0.125 to 0.12, 0.25 to 0.2.
    auto* expectedRow = new juce::DynamicObject();
    expectedRow->setProperty ("name", "hit 0");
    expectedRow->setProperty ("key_note", 36);
    expectedRow->setProperty ("min_key", 30);
    expectedRow->setProperty ("max_key", 40);
    expectedRow->setProperty ("gain_db", -3.2);
    expectedRow->setProperty ("pan", 0.12);
    // The path is read back from the sampler, so the comparison holds in whatever form the sampler
    // stores it.
    expectedRow->setProperty ("sample_path", sampler->getSoundMedia (0));
    expectedRow->setProperty ("open_ended", true);
    expectedRow->setProperty ("choke", 2);
    expectedRow->setProperty ("tune", 0.2);
    EXPECT_EQ (json (r["sampler_sounds"][0]), json (juce::var (expectedRow)));

    EXPECT_EQ (r["sampler_sounds"][1]["missing"], juce::var (true));
    // The key is left out for a file that exists, not written as false.
    EXPECT_FALSE (r["sampler_sounds"][2].hasProperty ("missing"));
}

// Unlike the engine sampler, this device writes neither list while it has no sample, though it is
// already named as the instrument. With a sample it gives one sound, named after the file without
// its extension, on key 60 and spanning keys 0 to 127.
TEST_F (DawSnapshotDevicesChain, TheSamplerDeviceWritesItsSoundOnlyWithASample)
{
    auto* device = dynamic_cast<te::SimplerPlugin*> (addPlugin (track (0), te::SimplerPlugin::xmlTypeName));
    ASSERT_NE (device, nullptr);

    auto r = record();
    EXPECT_EQ (r["instrument"].toString(), "sampler");
    EXPECT_FALSE (r.hasProperty ("sampler_sounds"));
    EXPECT_FALSE (r.hasProperty ("sounds"));

    const auto file = home().getChildFile ("samples/Deep Kick.wav");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (qtest::audio::write (file, qtest::audio::sine (60.0, 0.5f, 0.05, 44100.0), 44100.0));
    // The sample is set straight in the plug-in's state, and the next record has to pick it up
    // from there.
    device->state.setProperty ("source", file.getFullPathName(), nullptr);

    r = record();
    EXPECT_EQ (keysOf (r, { "sampler_sounds", "sounds" }), expected (R"({
        "sampler_sounds": [{"name": "Deep Kick", "key_note": 60, "min_key": 0, "max_key": 127}],
        "sounds": [{"note": 60, "name": "Deep Kick"}]})"));
}

TEST_F (DawSnapshotDevicesChain, OnADrumRackTrackTheRackInstanceIsTheInstrument)
{
    app_drum_pads::addDrumRack (*edit, track (0), { 36, 38 });
    // The rack is expected at the front of the list; the cast below confirms it before the rack is
    // switched off.
    auto* rack = track (0).pluginList.getPlugins().getFirst();
    ASSERT_NE (dynamic_cast<te::RackInstance*> (rack), nullptr);

    // A rack instance has no automatable parameters of its own, so no rows are written.
    auto r = record();
    EXPECT_EQ (r["instrument"].toString(), "drum_rack");
    EXPECT_EQ (r["instrument_enabled"], juce::var (true));
    EXPECT_FALSE (r.hasProperty ("instrument_params"));

    rack->setEnabled (false);
    EXPECT_EQ (record()["instrument_enabled"], juce::var (false));
}
