/*
 * Checks the whole snapshot that editsnapshot::snapshot builds from an edit: which top-level keys
 * it holds, their order, and the records under them. Tests fill a SnapshotArgs, change the edit,
 * engine or preferences through the fixture, and call build, which passes everything on in the
 * writer's argument order. Results go through expectSameJson, which is strict about key order and
 * about whole against fractional numbers. Some record writers, such as undoVar, selectionVar and
 * audioDeviceVar, are also called directly where a full snapshot is not needed.
 */
#include "daw/app/Prefs.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawLauncherSnapshots.h"
#include "daw/session/DawLibrary.h"
#include "daw/snapshot/EditSnapshot.h"
#include "daw/snapshot/SnapshotChannels.h"
#include "daw/snapshot/SnapshotDevices.h"
#include "daw/snapshot/SnapshotOrganisation.h"
#include "daw/snapshot/SessionDeviceLists.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/devices/QuantisationTypes.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/FolderTrack.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/model/PluginManager.h"
#include "engine/model/TrackOutput.h"
#include "engine/model/clips/ChordClip.h"
#include "engine/model/clips/MarkerClip.h"
#include "engine/model/clips/PatternGenerator.h"
#include "engine/model/launcher/Scene.h"
#include "engine/model/launcher/SceneList.h"
#include "engine/model/projects/Project.h"
#include "engine/model/projects/ProjectItem.h"
#include "engine/model/tempo/PitchSetting.h"
#include "engine/model/tempo/TempoSetting.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/EditFixture.h"
#include "tests/support/ReplyChecks.h"

namespace te = tracktion::engine;

namespace app_snapshot_top_level_tests
{
    /** Fails with a path when the two values differ in structure, key order, number
        kind (whole or not) or value. */
    inline void expectSameJson (const juce::var& expected, const juce::var& actual, const juce::String& path = "$")
    {
        // The expected value decides which branch runs: object, then array, then plain value. The
        // actual one must be of the same kind, or the comparison stops at this path.
        if (auto* e = expected.getDynamicObject())
        {
            auto* a = actual.getDynamicObject();
            ASSERT_NE (a, nullptr) << path << " is not an object: " << juce::JSON::toString (actual, true);

            juce::StringArray expectedKeys, actualKeys;

            for (auto& p : e->getProperties())
                expectedKeys.add (p.name.toString());

            for (auto& p : a->getProperties())
                actualKeys.add (p.name.toString());

            // Joining the names checks presence and order in one step: "a,b" against "b,a" fails
            // just as a missing key does.
            ASSERT_EQ (expectedKeys.joinIntoString (","), actualKeys.joinIntoString (",")) << path;

            // A failed assertion leaves only the call it happens in, so the remaining keys are
            // still compared and one run can report several differences.
            for (auto& key : expectedKeys)
                expectSameJson (e->getProperty (key), a->getProperty (key), path + "." + key);

            return;
        }

        if (auto* e = expected.getArray())
        {
            auto* a = actual.getArray();
            ASSERT_NE (a, nullptr) << path << " is not an array";
            ASSERT_EQ (e->size(), a->size()) << path;

            for (int i = 0; i < e->size(); ++i)
                expectSameJson (e->getReference (i), a->getReference (i), path + "[" + juce::String (i) + "]");

            return;
        }

        // Int and int64 count as the same kind, but 4 and 4.0 do not. Expected texts must
        // therefore write 120.0 where the snapshot holds a double and 4 where it holds an integer.
        auto whole = [] (const juce::var& v) { return v.isInt() || v.isInt64(); };
        EXPECT_EQ (expected.isString(), actual.isString()) << path;
        EXPECT_EQ (expected.isBool(), actual.isBool()) << path;
        EXPECT_EQ (whole (expected), whole (actual)) << path << ": whole vs fractional number";
        EXPECT_EQ (expected.isDouble(), actual.isDouble()) << path;

        // Doubles are compared with a few units of rounding slack. Everything else is compared as
        // text, which also covers an int against an int64 of equal value.
        if (expected.isDouble())
            EXPECT_DOUBLE_EQ ((double) expected, (double) actual) << path;
        else
            EXPECT_EQ (expected.toString(), actual.toString()) << path;
    }

    inline void expectJson (const char* expectedText, const juce::var& actual)
    {
        auto expected = juce::JSON::parse (juce::String::fromUTF8 (expectedText));
        // Text that does not parse comes back void. Stopping here tells a typing mistake in the
        // test from a wrong snapshot.
        ASSERT_FALSE (expected.isVoid()) << "expected text does not parse";
        expectSameJson (expected, actual);
    }

    inline juce::StringArray keysOf (const juce::var& object)  { return qtest::replies::keysOf (object); }

    /** Every top-level key the snapshot may write, in the order it writes them. */
    inline const juce::StringArray& allTopLevelKeys()
    {
        // The order is what the tests rely on. A new snapshot key has to be added at the place
        // where it is written, or the order test reports it as unknown or out of order.
        static const juce::StringArray keys {
            "plugin_files_lost", "tracks", "master", "returns", "tempo", "groove_amount", "transport",
            "comp_scope_view", "gate_tape_view", "mb_tapes_view", "sat_cards_view", "ott_tapes_view",
            "clip_scope_view", "od_scope_view", "sat_tape_view", "delay_tape_view", "rev_tape_view",
            "ir_print_view", "width_scope_view", "spectrogram_picture", "spectrogram_under",
            "spectrogram_full", "meter_style", "tempo_lane_open", "time_ruler_hidden", "io_section",
            "computer_keyboard", "undo", "racks", "groups", "vcas", "chord_progression", "key_changes",
            "markers", "sections", "scenes", "launcher_loop_bars", "launch_quantisation",
            "launcher_capture", "launcher_snapshots", "library", "edits", "available_plugins_total",
            "available_plugins", "plugin_guard", "midi_inputs", "midi_outputs", "midi_sync",
            "control_surfaces", "osc", "audio_inputs", "audio_in_channels", "audio_outputs",
            "midi_mappings", "audio_device", "selection", "master_delay_ms", "commands"
        };
        return keys;
    }
}

/** The snapshot's arguments, all off by default, so that a test names only what it sets. */
struct SnapshotArgs
{
    juce::ApplicationCommandManager* commands = nullptr;
    // Neither the map nor the project below is owned here, so both must outlive the call to build.
    // Without a map the snapshot writes no "master" and no "returns".
    const editsnapshot::LiveChainMap* chains = nullptr;
    te::Project* project = nullptr;
    bool launcherCapture = false, launcherPlayback = false, compScope = false, tempoLane = false;
    editsnapshot::Selection selection;
    juce::var keyboard;
    // The switches are handed over by position, so an index stands for one fixed view; index 3,
    // for one, is the OTT tapes.
    bool views[10] {};
    int widthScope = 0, spectrogramPicture = 0, spectrogramUnder = 0;
    bool spectrogramFull = false, rulerHidden = false;
};

class DawSnapshotTopLevel : public qtest::EditTest
{
protected:
    void SetUp() override
    {
        // The base class comes first because it provides the engine used on the next line.
        // Registering the device-chain type lets addChain create such a plug-in by its type name.
        qtest::EditTest::SetUp();
        engine->getPluginManager().createBuiltInType<te::DeviceChainPlugin>();
    }

    // Many neighbouring arguments share a type, so swapping two of them would still compile.
    // Keeping the call in this one place means the order has to be right only once.
    juce::var build (const SnapshotArgs& a = {})
    {
        return editsnapshot::snapshot (*edit, a.commands, a.chains, a.project, a.launcherCapture,
                                       a.launcherPlayback, a.compScope, a.tempoLane, a.selection, a.keyboard,
                                       a.views[0], a.views[1], a.views[2], a.views[3], a.views[4], a.views[5],
                                       a.views[6], a.views[7], a.views[8], a.views[9], a.widthScope,
                                       a.spectrogramPicture, a.spectrogramUnder, a.spectrogramFull, a.rulerHidden);
    }

    void removeAllTracks()
    {
        for (auto* t : te::getAudioTracks (*edit))
            edit->deleteTrack (t);

        // Deleting tracks can leave undo steps behind. They are cleared so that an edit emptied
        // this way reads depth 0 and an empty history.
        edit->getUndoManager().clearUndoHistory();
    }

    // The plug-in goes in at index 0, ahead of whatever the list already holds, which makes it the
    // first device chain there. A delay of 0 is not stored at all, so the property stays absent.
    te::DeviceChainPlugin& addChain (te::PluginList& list, double trackDelayMs = 0.0)
    {
        auto plugin = list.insertPlugin (edit->getPluginCache().createNewPlugin (
                                             juce::Identifier (te::DeviceChainPlugin::xmlTypeName), {}), 0);
        auto* chain = dynamic_cast<te::DeviceChainPlugin*> (plugin.get());
        EXPECT_NE (chain, nullptr);

        if (trackDelayMs != 0.0)
            chain->state.setProperty ("trackDelayMs", trackDelayMs, nullptr);

        return *chain;
    }

    // The name matters beyond display: tracks named "return:..." are listed under "returns" and
    // those named "bus:..." under "groups".
    te::AudioTrack& namedTrack (int index, const juce::String& name)
    {
        track (index).setName (name);
        return track (index);
    }
};

TEST_F (DawSnapshotTopLevel, AnEmptyUneditedEditHasOnlyTheAlwaysKeysInOrder)
{
    using namespace app_snapshot_top_level_tests;
    // The fixture's edit has tracks of its own, so they go first; otherwise "tracks" would not be
    // an empty array.
    removeAllTracks();
    auto snap = build();

    const juce::StringArray expected { "tracks", "tempo", "transport", "spectrogram_picture", "spectrogram_under",
                                       "meter_style", "undo", "markers", "available_plugins", "plugin_guard",
                                       "midi_inputs", "midi_outputs", "midi_sync", "control_surfaces", "osc",
                                       "audio_inputs", "audio_in_channels", "audio_outputs", "midi_mappings",
                                       "audio_device", "commands" };
    EXPECT_EQ (keysOf (snap).joinIntoString (","), expected.joinIntoString (","));

    expectJson (R"({"can_undo": false, "can_redo": false, "depth": 0, "history": []})", snap["undo"]);
    expectJson ("[]", snap["tracks"]);
    expectJson ("[]", snap["markers"]);
    expectJson (R"({"quarantined": [], "suspects": [], "last_exit_clean": true})", snap["plugin_guard"]);

    auto* commands = snap["commands"].getArray();
    ASSERT_NE (commands, nullptr);
    // The command list is complete even though no command manager was passed: there is one record
    // per entry in dawcmd::specs.
    ASSERT_EQ ((size_t) commands->size(), dawcmd::specs().size());

    for (int i = 0; i < commands->size(); ++i)
        EXPECT_TRUE (commands->getReference (i).isObject()) << i;

    EXPECT_EQ (snap["commands"][0]["key"].toString(), juce::String (dawcmd::specs().front().key));
}

TEST_F (DawSnapshotTopLevel, KeysKeepTheirOrderWhetherOrNotEarlierKeysArePresent)
{
    using namespace app_snapshot_top_level_tests;
    auto& order = allTopLevelKeys();

    // Keys may be absent but may not move: each must sit further along the full list than the one
    // before. Strictly greater also rejects a repeated key, and starting at -1 lets the key at
    // index 0 pass.
    auto expectInOrder = [&] (const juce::var& snap)
    {
        int last = -1;

        for (auto& key : keysOf (snap))
        {
            auto at = order.indexOf (key);
            ASSERT_GE (at, 0) << "unknown key " << key;
            EXPECT_GT (at, last) << key << " out of order";
            last = at;
        }
    };

    auto bare = build();
    expectInOrder (bare);

    // Now with every argument set, a master and a return, a groove, a marker, a project,
    // a selection and a master delay: the keys that were there keep their relative places.
    namedTrack (1, "return:1");
    // The 2 ms delay is there to bring out master_delay_ms, which a chain without a delay leaves
    // out.
    auto& master = addChain (edit->getMasterPluginList(), 2.0);
    // The map is keyed by "master" for the master list and by the track's name for a return. A
    // return's name must match its entry exactly, or its record is not written.
    editsnapshot::LiveChainMap chains { { "master", &master }, { "return:1", &addChain (track (1).pluginList) } };
    edit->state.appendChild (juce::ValueTree ("PELVARONGROOVE").setProperty ("amount", 0.5, nullptr), nullptr);
    edit->getMarkerManager().createMarker (1, te::TimePosition::fromSeconds (1.0), te::TimeDuration::fromSeconds (1.0), nullptr);
    // With a project passed in, the snapshot gains "library" and "edits", both of which are
    // expected below.
    auto library = dawsession::ensureLibraryProject (*engine, home().getChildFile ("songs"));
    ASSERT_NE (library, nullptr);

    SnapshotArgs all;
    all.chains = &chains;
    all.project = library.get();
    all.compScope = all.tempoLane = all.spectrogramFull = all.rulerHidden = true;
    std::fill (std::begin (all.views), std::end (all.views), true);
    all.widthScope = 2;
    all.keyboard = juce::JSON::parse (R"({"on": true})");
    // One selected track is enough for the "selection" key to appear.
    all.selection.tracks.add ("1");

    auto full = build (all);
    expectInOrder (full);

    for (auto* key : { "master", "returns", "groove_amount", "comp_scope_view", "ir_print_view", "width_scope_view",
                       "spectrogram_full", "tempo_lane_open", "time_ruler_hidden", "computer_keyboard", "library",
                       "edits", "selection", "master_delay_ms" })
        EXPECT_TRUE (full.hasProperty (key)) << key;

    // The full snapshot is reduced to the keys that the bare one had. If bare is a, c and full is
    // a, b, c, the result is a, c. A lost key or a changed order would make the two lists differ.
    auto bareKeys = keysOf (bare);
    juce::StringArray sharedKeys;

    for (auto& key : keysOf (full))
        if (bareKeys.contains (key))
            sharedKeys.add (key);

    EXPECT_EQ (sharedKeys.joinIntoString (","), bareKeys.joinIntoString (","));
}

TEST_F (DawSnapshotTopLevel, ViewChoicesMapTheirNumbers)
{
    // Each row gives three numbers and the texts they turn into; a null width text means that no
    // key is written.
    struct Case { int width, picture, under; const char* widthText; const char* pictureText; const char* underText; };
    // The last row holds out-of-range numbers, and each setting falls back its own way. Width 3
    // writes no key, picture -1 reads "tape" as 0 does, but under 5 reads "bands" and not the
    // "off" of 0.
    const Case cases[] = {
        { 0, 0, 0, nullptr, "tape", "off" },
        { 1, 1, 1, "level", "ridge", "bands" },
        { 2, 2, 2, "lissa", "tape", "notes" },
        { 3, -1, 5, nullptr, "tape", "bands" },
    };

    for (auto& c : cases)
    {
        SnapshotArgs a;
        a.widthScope = c.width;
        a.spectrogramPicture = c.picture;
        a.spectrogramUnder = c.under;
        auto snap = build (a);

        if (c.widthText == nullptr)
            EXPECT_FALSE (snap.hasProperty ("width_scope_view")) << c.width;
        else
            EXPECT_EQ (snap["width_scope_view"].toString(), juce::String (c.widthText));

        EXPECT_EQ (snap["spectrogram_picture"].toString(), juce::String (c.pictureText)) << c.picture;
        EXPECT_EQ (snap["spectrogram_under"].toString(), juce::String (c.underText)) << c.under;
    }

    // The mixer's input and output section follows the live preference.
    auto saved = dawprefs::live();
    dawprefs::live().showIoSection = true;
    EXPECT_TRUE ((bool) build()["io_section"]);
    dawprefs::live().showIoSection = false;
    EXPECT_FALSE (build().hasProperty ("io_section"));
    dawprefs::live() = saved;

    // A computer keyboard that is off (void) writes nothing.
    EXPECT_FALSE (build().hasProperty ("computer_keyboard"));

    // The face switches are written only as true, each under its own key.
    SnapshotArgs a;
    a.views[3] = true;  // the OTT tapes
    auto snap = build (a);
    EXPECT_TRUE ((bool) snap["ott_tapes_view"]);

    // All the other face switches are checked, so a switch wired to a neighbour's key would be
    // noticed.
    for (auto* key : { "comp_scope_view", "gate_tape_view", "mb_tapes_view", "sat_cards_view", "clip_scope_view",
                       "od_scope_view", "sat_tape_view", "delay_tape_view", "rev_tape_view", "ir_print_view" })
        EXPECT_FALSE (snap.hasProperty (key)) << key;
}

TEST_F (DawSnapshotTopLevel, UndoListsTheSixteenMostRecentStepsOfAllTwenty)
{
    // With no room for units but at least 100 transactions to keep, none of the twenty steps is
    // dropped. The depth of 20 depends on that.
    juce::UndoManager undo (0, 100);
    juce::ValueTree tree ("T");

    for (int i = 1; i <= 20; ++i)
    {
        // Each change needs its own transaction; without this call they would all fall into one
        // and count as a single step.
        undo.beginNewTransaction ("step " + juce::String (i));
        tree.setProperty ("v", i, &undo);
    }

    auto record = editsnapshot::undoVar (undo);
    EXPECT_EQ ((int) record["depth"], 20);
    EXPECT_EQ (record["next_undo"].toString(), "step 20");
    EXPECT_FALSE (record.hasProperty ("next_redo"));

    auto* history = record["history"].getArray();
    ASSERT_NE (history, nullptr);
    ASSERT_EQ (history->size(), 16);

    // The newest step comes first: index 0 is "step 20" and index 15 is "step 5", so steps 1 to 4
    // are counted in the depth but not listed.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (history->getReference (i).toString(), "step " + juce::String (20 - i));

    // After one undo the list moves back by one, from 19 down to 4, and still has sixteen entries.
    // The undone step appears as next_redo and not in the history.
    undo.undo();
    app_snapshot_top_level_tests::expectJson (R"({"can_undo": true, "can_redo": true, "next_undo": "step 19",
        "next_redo": "step 20", "depth": 19, "history": ["step 19", "step 18", "step 17", "step 16", "step 15",
        "step 14", "step 13", "step 12", "step 11", "step 10", "step 9", "step 8", "step 7", "step 6", "step 5",
        "step 4"]})", editsnapshot::undoVar (undo));
}

TEST_F (DawSnapshotTopLevel, GrooveAmountIsClampedAndWrittenOnlyAwayFromOne)
{
    // stored is what the edit holds, amount is what grooveAmount returns, and written is what the
    // snapshot shows, with nullopt for no key.
    struct Case { std::optional<double> stored; double amount; std::optional<double> written; };
    // Values are held between 0 and 1, so 1.7 reads 1.0 and -0.2 reads 0.0. A value close enough
    // to 1 also writes nothing: 0.9999995 is 0.0000005 away and is left out, while 0.999998 is
    // 0.000002 away and is written.
    const Case cases[] = {
        { std::nullopt, 1.0, std::nullopt },
        { 1.0000005,    1.0, std::nullopt },
        { 0.9999995,    0.9999995, std::nullopt },
        { 1.7,          1.0, std::nullopt },
        { -0.2,         0.0, 0.0 },
        { 0.5,          0.5, 0.5 },
        { 0.999998,     0.999998, 0.999998 },
    };

    for (auto& c : cases)
    {
        // The node from the case before is removed first, since a lookup by name finds the first
        // match and would keep returning the old amount. In the first case there is nothing to
        // remove, and the call does nothing.
        edit->state.removeChild (edit->state.getChildWithName ("PELVARONGROOVE"), nullptr);

        if (c.stored)
            edit->state.appendChild (juce::ValueTree ("PELVARONGROOVE").setProperty ("amount", *c.stored, nullptr), nullptr);

        EXPECT_DOUBLE_EQ (dawsession::grooveAmount (*edit), c.amount);
        auto snap = build();
        EXPECT_EQ (snap.hasProperty ("groove_amount"), c.written.has_value()) << c.amount;

        if (c.written)
        {
            // An amount of 0.0 has to stay a fractional number and not turn into a whole 0.
            EXPECT_TRUE (snap["groove_amount"].isDouble());
            EXPECT_DOUBLE_EQ ((double) snap["groove_amount"], *c.written);
        }
    }
}

TEST_F (DawSnapshotTopLevel, MasterDelayIsRoundedToHundredthsAwayFromZero)
{
    // 1.125 ms is 112.5 hundredths, which rounds up to 113; -2.344 is -234.4, so -234.
    struct Case { double delayMs; std::optional<double> written; };
    // A delay of 0.005 ms either way counts as none, although rounding alone would make it 0.01.
    // Just beyond that, -0.006 is -0.6 hundredths, which rounds to -1 and is written as -0.01.
    const Case cases[] = { { 0.004, std::nullopt }, { 0.005, std::nullopt }, { -0.005, std::nullopt },
                           { 1.125, 1.13 }, { -2.344, -2.34 }, { -0.006, -0.01 }, { 40.0, 40.0 } };

    // The chain is created once and its delay property overwritten for each case, so nothing of
    // the case before remains.
    auto& chain = addChain (edit->getMasterPluginList());

    for (auto& c : cases)
    {
        chain.state.setProperty ("trackDelayMs", c.delayMs, nullptr);
        auto snap = build();
        EXPECT_EQ (snap.hasProperty ("master_delay_ms"), c.written.has_value()) << c.delayMs;

        if (c.written)
            EXPECT_DOUBLE_EQ ((double) snap["master_delay_ms"], *c.written) << c.delayMs;
    }

    // Only the first device-chain plug-in of the master counts.
    chain.state.setProperty ("trackDelayMs", 0.0, nullptr);
    // Index -1 appends, so this chain with its 5 ms stands behind the one that addChain put at the
    // front. The first chain's delay is 0, and no key appears.
    edit->getMasterPluginList().insertPlugin (
        edit->getPluginCache().createNewPlugin (juce::Identifier (te::DeviceChainPlugin::xmlTypeName), {}), -1)
        ->state.setProperty ("trackDelayMs", 5.0, nullptr);
    EXPECT_FALSE (build().hasProperty ("master_delay_ms"));
}

TEST_F (DawSnapshotTopLevel, SelectionIsWrittenOnlyWhenSomethingIsSelected)
{
    using namespace app_snapshot_top_level_tests;
    editsnapshot::Selection focusOnly;
    focusOnly.focusedTrack = "Bass";
    focusOnly.trackFocus = true;
    focusOnly.startSeconds = 1.0;   // a time range is copied but not in force
    focusOnly.endSeconds = 2.0;
    // Focus alone does not make a selection. The result is void, and build then leaves the key
    // out.
    EXPECT_TRUE (editsnapshot::selectionVar (focusOnly, {}, -1).isVoid());

    SnapshotArgs a;
    a.selection = focusOnly;
    EXPECT_FALSE (build (a).hasProperty ("selection"));

    // With real selections added, the same focus fields are written too, and the start and end
    // that were held back appear once hasTimeRange is set.
    auto everything = focusOnly;
    everything.tracks = { "Bass", "Drums" };
    everything.hasTimeRange = true;
    everything.devices = { "eq", "comp#1" };
    everything.devicesTrack = "Bass";
    expectJson (R"({"tracks": ["Bass", "Drums"], "focused_track": "Bass", "track_focus": true, "start_s": 1.0,
                    "end_s": 2.0, "clip": {"track": "Drums", "clip": 3},
                    "devices": {"track": "Bass", "devices": ["eq", "comp#1"]}})",
                editsnapshot::selectionVar (everything, "Drums", 3));

    // Each of the four parts alone is enough.
    editsnapshot::Selection timeOnly;
    timeOnly.hasTimeRange = true;
    timeOnly.startSeconds = 0.5;
    timeOnly.endSeconds = 0.75;
    expectJson (R"({"start_s": 0.5, "end_s": 0.75})", editsnapshot::selectionVar (timeOnly, {}, -1));
    // Clip 0 is a valid index, the first clip, which is why the calls without a clip pass -1.
    expectJson (R"({"clip": {"track": "Keys", "clip": 0}})", editsnapshot::selectionVar ({}, "Keys", 0));

    editsnapshot::Selection devicesOnly;
    devicesOnly.devices = { "limiter" };
    // The devices part still names its track when none was set, as an empty text, so a reader
    // finds both fields.
    expectJson (R"({"devices": {"track": "", "devices": ["limiter"]}})", editsnapshot::selectionVar (devicesOnly, {}, -1));
}

TEST_F (DawSnapshotTopLevel, ReturnsShowTheirPanAndOnlyLiveChains)
{
    using namespace app_snapshot_top_level_tests;
    auto& ret = namedTrack (1, "return:A");
    auto& chain = addChain (ret.pluginList);
    // The pan is read from the track's volume plug-in, not from the device chain, so both have to
    // exist for this record.
    auto* volume = ret.getVolumePlugin();
    ASSERT_NE (volume, nullptr);

    // n = |pan| x 50 rounded away from zero: 25, 12.5 -> 13, 0.45 -> 0.
    struct Case { float pan; double written; const char* shown; };
    // The last row is a pan too small to show: -0.0004 is written as zero and reads "C". The sign
    // of that zero does not matter, as -0.0 and 0.0 compare equal.
    const Case cases[] = { { -0.5f, -0.5, "25L" }, { 0.25f, 0.25, "13R" }, { 0.009f, 0.009, "C" },
                           { 1.0f, 1.0, "50R" }, { -0.0004f, -0.0, "C" } };

    editsnapshot::LiveChainMap chains { { "return:A", &chain } };
    SnapshotArgs a;
    a.chains = &chains;

    for (auto& c : cases)
    {
        volume->setPan (c.pan);
        auto snap = build (a);
        ASSERT_TRUE (snap["returns"].isArray());
        auto record = snap["returns"][0];
        EXPECT_DOUBLE_EQ ((double) record["pan"], c.written) << c.pan;
        EXPECT_EQ (record["pan_shown"].toString(), juce::String (c.shown)) << c.pan;
    }

    volume->setPan (-0.5f);
    // At 0.005 ms the delay is still treated as none. The record below is compared key by key, so
    // an unexpected delay_ms would fail it.
    chain.state.setProperty ("trackDelayMs", 0.005, nullptr);
    expectJson (R"({"name": "return:A", "kind": "return", "gain_db": 0.0, "device_count": 0, "devices": [],
                    "muted": false, "solo": false, "pan": -0.5, "pan_shown": "25L"})", build (a)["returns"][0]);

    chain.state.setProperty ("trackDelayMs", 2.346, nullptr);
    // 2.346 ms is 234.6 hundredths, which rounds to 235 and gives 2.35, the same rounding as for
    // the master.
    EXPECT_DOUBLE_EQ ((double) build (a)["returns"][0]["delay_ms"], 2.35);

    // No "master" without a map entry for it; a return missing from the map is left out.
    EXPECT_FALSE (build (a).hasProperty ("master"));
    // An entry with a null chain counts like a missing one. With no return left, the "returns" key
    // itself goes away and no empty array is written.
    editsnapshot::LiveChainMap none { { "return:A", nullptr } };
    a.chains = &none;
    EXPECT_FALSE (build (a).hasProperty ("returns"));
    a.chains = nullptr;
    EXPECT_FALSE (build (a).hasProperty ("returns"));
}

TEST_F (DawSnapshotTopLevel, MasterRecordReadsItsStoredChain)
{
    using namespace app_snapshot_top_level_tests;
    auto& master = addChain (edit->getMasterPluginList());
    // Five entries yield three devices. The gain entry moves to gain_db, the entry with an empty
    // type is skipped, and the disabled comp still counts. The second eq gets occ 1 because one eq
    // comes before it; the comp in between keeps its own count from 0.
    master.setChain (juce::JSON::parse (R"({"entries": [{"type": "gain", "gain_db": -3.5}, {"type": "eq"},
                                            {"type": "comp", "enabled": false}, {"type": ""}, {"type": "eq"}]})"));
    editsnapshot::LiveChainMap chains { { "master", &master } };
    SnapshotArgs a;
    a.chains = &chains;

    // The gain entry is the stem gain, not a device; an entry without a type is no device
    // either. Without a level slot of its own a device reads no change (delta 0). Each
    // device carries its settings, as a track's devices do.
    expectJson (R"({"name": "master", "kind": "master", "gain_db": -3.5, "device_count": 3, "devices": [
        {"type": "eq", "occ": 0, "enabled": true, "in_db": -120.0, "out_db": -120.0, "delta_db": 0.0, "out_peak_db": -120.0,
         "params": {"type": "eq"}},
        {"type": "comp", "occ": 0, "enabled": false, "in_db": -120.0, "out_db": -120.0, "delta_db": 0.0, "out_peak_db": -120.0,
         "params": {"type": "comp", "enabled": false}},
        {"type": "eq", "occ": 1, "enabled": true, "in_db": -120.0, "out_db": -120.0, "delta_db": 0.0, "out_peak_db": -120.0,
         "params": {"type": "eq"}}],
        "eq_bank_runs": 2})",
                build (a)["master"]);
}

TEST_F (DawSnapshotTopLevel, TempoListsEverySetting)
{
    using namespace app_snapshot_top_level_tests;
    // A new edit already has one tempo and one time signature at beat 0, so both lists start with
    // an entry before anything is inserted.
    expectJson (R"({"bpm": 120.0, "numerator": 4, "denominator": 4,
                    "tempos": [{"beat": 0.0, "at_s": 0.0, "bpm": 120.0, "curve": 1.0}],
                    "time_sigs": [{"beat": 0.0, "at_s": 0.0, "numerator": 4, "denominator": 4}]})",
                build()["tempo"]);

    // A second tempo at beat 8: eight beats at 120 BPM last 4 s. A 3/4 from beat 16 comes
    // after four more beats at 90 BPM (4 x 60 / 90 = 2.666... s).
    edit->tempoSequence.insertTempo (te::BeatPosition::fromBeats (8.0), 90.0, 1.0f);
    // Beat 12 lies four beats after the tempo change. Its time is 4 s for the first eight beats
    // plus 4 x 60 / 90 s for the rest, about 6.667 s.
    auto sig = edit->tempoSequence.insertTimeSig (te::BeatPosition::fromBeats (12.0));
    ASSERT_NE (sig, nullptr);
    sig->setNumerator (3);

    auto tempo = build()["tempo"];
    // The single bpm field still reads 120 after the insertion; the 90 shows up in the list alone.
    EXPECT_DOUBLE_EQ ((double) tempo["bpm"], 120.0);
    ASSERT_EQ (tempo["tempos"].size(), 2);
    EXPECT_DOUBLE_EQ ((double) tempo["tempos"][1]["beat"], 8.0);
    // Exactly 4 s means that the tempo holds at 120 right up to beat 8, with no glide towards 90.
    EXPECT_DOUBLE_EQ ((double) tempo["tempos"][1]["at_s"], 4.0);
    EXPECT_DOUBLE_EQ ((double) tempo["tempos"][1]["bpm"], 90.0);
    ASSERT_EQ (tempo["time_sigs"].size(), 2);
    EXPECT_DOUBLE_EQ ((double) tempo["time_sigs"][1]["at_s"], 4.0 + 4.0 * 60.0 / 90.0);
    EXPECT_EQ ((int) tempo["time_sigs"][1]["numerator"], 3);
}

TEST_F (DawSnapshotTopLevel, CountInBarsOnlyForTheBarModes)
{
    using C = te::Edit::CountIn;
    // The beat modes do count in, but for less than a bar, so they read 0 here and show their
    // length through count_in_beats.
    const std::pair<C, int> cases[] = { { C::none, 0 }, { C::oneBar, 1 }, { C::twoBar, 2 }, { C::oneBeat, 0 }, { C::twoBeat, 0 } };

    for (auto [mode, bars] : cases)
    {
        edit->setCountInMode (mode);
        auto transport = build()["transport"];
        EXPECT_EQ ((int) transport["count_in_bars"], bars) << (int) mode;
        // The number of beats is taken from the edit itself, so the record is checked against the
        // engine's own count for each mode.
        EXPECT_EQ ((int) transport["count_in_beats"], edit->getNumCountInBeats());
    }
}

TEST_F (DawSnapshotTopLevel, AutomationWriteLooksAtEveryTrackReturnsIncluded)
{
    namedTrack (1, "return:A");
    EXPECT_FALSE ((bool) build()["transport"]["automation_write"]);

    track (1).setAutomationMode (te::AutomationMode::latch);
    EXPECT_TRUE ((bool) build()["transport"]["automation_write"]) << "a return alone in latch";

    // The return goes back to read first, so that track 0 in touch is the only possible reason for
    // the flag.
    track (1).setAutomationMode (te::AutomationMode::read);
    track (0).setAutomationMode (te::AutomationMode::touch);
    EXPECT_TRUE ((bool) build()["transport"]["automation_write"]) << "one track in touch";
}

TEST_F (DawSnapshotTopLevel, TransportKeysAndSessionMode)
{
    using namespace app_snapshot_top_level_tests;
    SnapshotArgs a;
    a.launcherPlayback = true;
    auto transport = build (a)["transport"];
    // The list is exact, so it also shows that loop_held_for_deck is absent until its property is
    // set. session_mode comes last and is there because launcherPlayback was passed as true.
    EXPECT_EQ (keysOf (transport).joinIntoString (","),
               "position_s,playing,recording,metronome,count_in_beats,count_in_bars,metronome_record_only,loop_on,"
               "loop_start_s,loop_end_s,punch,retrospective_s,automation_write,session_mode");
    EXPECT_EQ ((int) transport["retrospective_s"], 30) << "the engine's default buffer";

    edit->getTransportState().setProperty ("pelvaronDeckLoopHeld", true, nullptr);
    EXPECT_TRUE ((bool) build()["transport"]["loop_held_for_deck"]);
    // This build uses the default arguments, with launcher playback off, and the key is then
    // missing and not false.
    EXPECT_FALSE (build()["transport"].hasProperty ("session_mode"));
}

TEST_F (DawSnapshotTopLevel, MarkersLibraryAndEdits)
{
    using namespace app_snapshot_top_level_tests;
    auto& markers = edit->getMarkerManager();
    // "id" is the number given at creation, 4 and 7 here, while "index" is the marker's place in
    // the list, 0 and 1. The two must not be mixed up when a marker is looked up.
    markers.createMarker (4, te::TimePosition::fromSeconds (2.5), te::TimeDuration::fromSeconds (1.0), nullptr)->setName ("Verse");
    markers.createMarker (7, te::TimePosition::fromSeconds (8.0), te::TimeDuration::fromSeconds (1.0), nullptr)->setName ("Chorus");
    expectJson (R"([{"index": 0, "id": 4, "name": "Verse", "position_s": 2.5},
                    {"index": 1, "id": 7, "name": "Chorus", "position_s": 8.0}])", build()["markers"]);

    auto folder = home().getChildFile ("Song");
    ASSERT_TRUE (folder.createDirectory());
    auto library = dawsession::ensureLibraryProject (*engine, folder);
    ASSERT_NE (library, nullptr);
    auto main = library->createNewItem (folder.getChildFile ("Main.tracktionedit"), "edit", "Main", {},
                                        te::ProjectItem::Category::edit, false);
    auto kick = library->createNewItem (folder.getChildFile ("kick.wav"), "wave", "kick", {},
                                        te::ProjectItem::Category::imported, false);
    // No kick.wav is written to disk in this test; the 1.5 s in the record is the length stored on
    // the project item.
    kick->setLength (1.5);
    // This ties the open edit to its item in the project, which is where current_id comes from.
    edit->setProjectItemID (main->getID());

    SnapshotArgs a;
    a.project = library.get();
    auto snap = build (a);

    // The longer placeholders are replaced first. If MAIN went before MAINPATH, the path field
    // would end up as the id followed by "PATH". Replacement minds upper and lower case, so the
    // name "Main" is left alone.
    auto expectedLibrary = juce::String (R"({"name": "NAME", "item_count": 2, "items": [
        {"id": "MAIN", "name": "Main", "type": "edit", "category": "edit", "length_s": 0.0, "path": "MAINPATH"},
        {"id": "KICK", "name": "kick", "type": "wave", "category": "imported", "length_s": 1.5, "path": "KICKPATH"}]})")
        .replace ("NAME", library->getName()).replace ("MAINPATH", main->getSourceFile().getFullPathName())
        .replace ("KICKPATH", folder.getChildFile ("kick.wav").getFullPathName())
        .replace ("MAIN", main->getID().toString()).replace ("KICK", kick->getID().toString());
    expectJson (expectedLibrary.toRawUTF8(), snap["library"]);

    // The list holds edits only, so the wave item counts in the library but does not appear here.
    auto expectedEdits = juce::String (R"({"current_id": "MAIN", "list": [{"id": "MAIN", "name": "Main"}]})")
                             .replace ("MAIN", main->getID().toString());
    expectJson (expectedEdits.toRawUTF8(), snap["edits"]);
}

TEST_F (DawSnapshotTopLevel, AvailablePluginsAreCappedAndLeaveOutTheWorkstationsOwn)
{
    auto description = [] (const juce::String& name, const juce::String& maker, const juce::String& file)
    {
        juce::PluginDescription d;
        d.name = name;
        d.manufacturerName = maker;
        d.fileOrIdentifier = file;
        d.pluginFormatName = "VST3";
        return d;
    };

    juce::Array<juce::PluginDescription> list;
    // The name alone does not exclude a plug-in. The second entry shares the first one's name but
    // has another maker, and it is the one that stays.
    list.add (description ("QUORVEL", "QUORVEL", "/own.vst3"));
    list.add (description ("QUORVEL", "Another", "/other.vst3"));
    list.add (description ("Chain", "Pelvaron", "aufx,Pvr1,Pvrg"));

    auto hostable = editsnapshot::hostablePluginTypes (list);
    ASSERT_EQ (hostable.size(), 1);
    EXPECT_EQ (hostable[0].manufacturerName, "Another");

    // 200 sits exactly at the cap, where nothing is cut and no total is written. 250 lies beyond
    // it, so 200 are listed and the total tells how many there were.
    for (int total : { 200, 250 })
    {
        juce::Array<juce::PluginDescription> many (list);

        // The list starts with three descriptions, two of which will be left out. Filling up to
        // total + 2 therefore leaves exactly total plug-ins after the filter: 202 entries for 200.
        for (int i = 1; many.size() < total + 2; ++i)
            many.add (description ("Fx " + juce::String (i), "Maker", "/fx" + juce::String (i) + ".vst3"));

        juce::DynamicObject out;
        editsnapshot::availablePluginsInto (out, many);
        EXPECT_EQ (out.hasProperty ("available_plugins_total"), total > 200) << total;

        if (total > 200)
            EXPECT_EQ ((int) out.getProperty ("available_plugins_total"), total);

        EXPECT_EQ (out.getProperty ("available_plugins").size(), 200);
        // Filtering happens before the cap, so the first listed plug-in is the kept one from the
        // start of the list.
        EXPECT_EQ (out.getProperty ("available_plugins")[0]["name"].toString(), "QUORVEL");
    }
}

TEST_F (DawSnapshotTopLevel, GroupsNameTheirMembersAndWhereTheyGo)
{
    using namespace app_snapshot_top_level_tests;
    // The four tracks must exist before namedTrack uses indexes up to 3.
    edit->ensureNumberOfAudioTracks (4);
    auto& busA = namedTrack (0, "bus:A");
    auto& busB = namedTrack (1, "bus:B");
    auto& drums = namedTrack (2, "Drums");
    namedTrack (3, "Bass");
    // Drums goes to bus:A and bus:A goes to bus:B. Members are direct feeds only: B lists bus:A
    // but not Drums, and Bass, sent to neither bus, is in no group.
    busA.getOutput().setOutputToTrack (&busB);
    drums.getOutput().setOutputToTrack (&busA);

    auto& chain = addChain (busB.pluginList);
    chain.setChain (juce::JSON::parse (R"({"entries": [{"type": "gain"}, {"type": "comp"}]})"));
    // Only bus:B has a live chain in the map, so A's record carries no device keys at all. The
    // gain entry of B's chain is not counted as a device, which leaves a count of 1.
    editsnapshot::LiveChainMap chains { { "bus:B", &chain } };
    SnapshotArgs a;
    a.chains = &chains;

    // Ids and outputs drop the "bus:" prefix while names and members keep it. Devices here carry
    // no "params", unlike those of the master record.
    expectJson (R"([{"id": "A", "name": "bus:A", "members": ["Drums"], "output": "B"},
                    {"id": "B", "name": "bus:B", "members": ["bus:A"], "device_count": 1,
                     "devices": [{"type": "comp", "occ": 0, "enabled": true, "in_db": -120.0, "out_db": -120.0,
                                  "delta_db": 0.0, "out_peak_db": -120.0}], "output": "master"}])",
                build (a)["groups"]);
}

TEST_F (DawSnapshotTopLevel, SceneKeysOnlyWithAScene)
{
    using namespace app_snapshot_top_level_tests;
    // The loop length and the capture flag are set before any scene exists, to show that the
    // missing scenes are what holds these keys back.
    edit->state.setProperty ("pelvaronLauncherLoopBars", 4.0, nullptr);
    SnapshotArgs a;
    a.launcherCapture = true;

    auto none = build (a);

    for (auto* key : { "scenes", "launcher_loop_bars", "launch_quantisation", "launcher_capture" })
        EXPECT_FALSE (none.hasProperty (key)) << key;

    // Two scenes are made and only the second is named, so the first shows that an unnamed scene
    // is written with an empty name.
    edit->getSceneList().ensureNumberOfScenes (2);
    edit->getSceneList().getScene (1)->name = "Drop";
    auto snap = build (a);
    expectJson (R"([{"index": 0, "name": ""}, {"index": 1, "name": "Drop"}])", snap["scenes"]);
    EXPECT_DOUBLE_EQ ((double) snap["launcher_loop_bars"], 4.0);
    EXPECT_EQ (snap["launch_quantisation"].toString(), "1 Bar") << "an edit without the setting launches on bars";
    EXPECT_TRUE ((bool) snap["launcher_capture"]);

    auto keys = keysOf (snap);
    // Neighbouring positions are checked, not just the order, so a key slipped in between these
    // four would fail.
    EXPECT_EQ (keys.indexOf ("scenes") + 1, keys.indexOf ("launcher_loop_bars"));
    EXPECT_EQ (keys.indexOf ("launcher_loop_bars") + 1, keys.indexOf ("launch_quantisation"));
    EXPECT_EQ (keys.indexOf ("launch_quantisation") + 1, keys.indexOf ("launcher_capture"));
}

TEST_F (DawSnapshotTopLevel, DeckSnapshotsNameTheirTracksAsTheyAreNowAndMarkTheGoneOnes)
{
    using namespace app_snapshot_top_level_tests;
    edit->ensureNumberOfAudioTracks (2);
    auto& drums = namedTrack (0, "Drums");
    namedTrack (1, "Bass");
    EXPECT_FALSE (build ({}).hasProperty ("launcher_snapshots")) << "nothing stored";

    // The first entry holds the real id of the drums track under an outdated name and comes out as
    // "Drums": the id decides. "Bass" has no id and is matched by its name; lacking a scene, it
    // gets -1. "Keys" matches no track and is marked gone, with its stored name kept.
    dawsession::writeLauncherSnapshots (*edit, juce::JSON::parse (juce::String (R"([
        {"name": "Verse", "on": [{"track": "Old drums", "track_id": "ID", "scene": 2}, {"track": "Bass"},
                                 {"track": "Keys", "scene": 1}],
         "follow": {"action": "next", "after_bars": 8}},
        {"name": "Empty", "on": [], "follow": "not an object"}
    ])").replace ("ID", drums.itemID.toString())));

    // The second snapshot's "follow" was a plain text and is dropped, while the snapshot itself
    // stays, with an empty "on" list.
    expectJson (R"([{"name": "Verse", "on": [{"track": "Drums", "scene": 2}, {"track": "Bass", "scene": -1},
                                             {"track": "Keys", "scene": 1, "gone": true}],
                     "follow": {"action": "next", "after_bars": 8}},
                    {"name": "Empty", "on": []}])",
                build ({})["launcher_snapshots"]);

    dawsession::writeLauncherSnapshots (*edit, juce::var (juce::Array<juce::var>()));
    EXPECT_FALSE (build ({}).hasProperty ("launcher_snapshots")) << "an empty list writes no key";
}

TEST_F (DawSnapshotTopLevel, AudioDeviceWithoutADeviceHasEmptyNamesAndNoLatency)
{
    auto& devices = engine->getDeviceManager();
    // The expected text assumes that no device is open. With one open, its name and latencies
    // would be filled in, so the test stops here.
    ASSERT_EQ (devices.getCurrentAudioDevice(), nullptr);

    auto record = editsnapshot::audioDeviceVar (*engine);
    // Rate and block size come from the device manager and may be 0 without a device, so the
    // division below is guarded. As an example, 512 samples at 44100 Hz are 116.1 tenths of a
    // millisecond, which rounds to 116 and gives 11.6 ms.
    auto rate = devices.getSampleRate();
    auto block = devices.getBlockSize();
    // Tenths of a millisecond, halves up: floor (x * 10 + 0.5) / 10 for a positive x.
    auto bufferMs = rate > 0 ? std::floor (block * 10000.0 / rate + 0.5) / 10.0 : 0.0;

    // The buffer length is printed with one decimal so that it parses as a fractional number even
    // when it is 0.0; a plain 0 would fail the kind check.
    app_snapshot_top_level_tests::expectJson (
        juce::String (R"({"name": "", "type": "", "sample_rate_hz": RATE, "buffer_size": BLOCK, "buffer_ms": MS,
                          "input_latency_ms": 0.0, "output_latency_ms": 0.0, "roundtrip_latency_ms": 0.0})")
            .replace ("RATE", juce::String (juce::roundToInt (rate))).replace ("BLOCK", juce::String (block))
            .replace ("MS", juce::String (bufferMs, 1)).toRawUTF8(),
        record);
}

TEST_F (DawSnapshotTopLevel, KeyChangesOnlyWhenTheKeyIsNotPlainCMajor)
{
    using namespace app_snapshot_top_level_tests;
    auto& pitches = edit->pitchSequence;
    ASSERT_EQ (pitches.getNumPitches(), 1);
    // Pitch and scale are set outright, so the check does not depend on the key a new edit starts
    // with.
    pitches.getPitch (0)->setPitch (0);
    pitches.getPitch (0)->setScaleID (te::Scale::major);
    EXPECT_FALSE (build().hasProperty ("key_changes")) << "C major alone";

    // A second entry at beat 8: 8 beats at 120 BPM are 4 s.
    pitches.insertPitch (te::BeatPosition::fromBeats (8.0), 69, te::Scale::minor);
    // The scale names are asked of the engine, so the test does not fix their spelling.
    auto major = te::Scale::getNameForType (te::Scale::major);
    auto minor = te::Scale::getNameForType (te::Scale::minor);
    // Pitch 69 is 5 x 12 + 9, and pitch class 9 is A. With a second entry in place, the C major at
    // beat 0 is listed too.
    expectJson (juce::String (R"([{"tonic": "C", "scale": "MAJ", "start_beat": 0.0, "at_s": 0.0},
                                  {"tonic": "A", "scale": "MIN", "start_beat": 8.0, "at_s": 4.0}])")
                    .replace ("MAJ", major).replace ("MIN", minor).toRawUTF8(),
                build()["key_changes"]);

    // The tonic is the pitch class, made non-negative.
    const std::pair<int, const char*> tonics[] = { { -1, "B" }, { 61, "C#" }, { 71, "B" }, { 12, "C" } };

    // Negative pitches wrap upwards: -1 becomes 11, a B, just as 71 does (5 x 12 + 11). 61 leaves
    // 1, a C#, and 12 leaves 0, a C.
    for (auto [pitch, tonic] : tonics)
    {
        // The property is written straight to the entry's state, and keyChanges is then called
        // directly, without building a snapshot.
        pitches.getPitch (1)->state.setProperty ("pitch", pitch, nullptr);
        EXPECT_EQ (dawsession::keyChanges (*edit)[1].tonic, juce::String (tonic)) << pitch;
    }
}

TEST_F (DawSnapshotTopLevel, ChordsFollowOneAnotherFromTheClipStart)
{
    using namespace app_snapshot_top_level_tests;
    EXPECT_FALSE (build().hasProperty ("chord_progression"));

    // The clip starts at 4 s, which is beat 8 at 120 BPM; each chord lasts 4 beats.
    auto* clip = dynamic_cast<te::ChordClip*> (edit->ensureChordTrack()->insertNewClip (
        te::TrackItem::Type::chord, "Chords", { te::TimePosition::fromSeconds (4.0), te::TimePosition::fromSeconds (8.0) }));
    ASSERT_NE (clip, nullptr);
    // Two chords of four beats fill the clip exactly, since its 4 s are eight beats at 120 BPM.
    clip->getPatternGenerator()->setChordProgressionFromChordNames ({ "C", "G" });

    // Each start is the clip's first beat plus the lengths of the chords before it: 8 for C, then
    // 8 + 4 = 12 for G. The positions count from the start of the edit, not of the clip.
    expectJson (R"([{"chord": "C", "start_beat": 8.0, "beats": 4.0}, {"chord": "G", "start_beat": 12.0, "beats": 4.0}])",
                build()["chord_progression"]);
}

TEST_F (DawSnapshotTopLevel, OnlyTopLevelVcaFoldersAreListed)
{
    using namespace app_snapshot_top_level_tests;
    // The last argument asks for a plain folder and not a submix, which is the kind listed under
    // "vcas".
    auto outer = edit->insertNewFolderTrack (te::TrackInsertPoint (nullptr, nullptr), nullptr, false);
    ASSERT_NE (outer, nullptr);
    outer->setName ("Strings");
    // Passing the outer folder as the parent nests this one inside it, so it must not get an entry
    // of its own.
    auto inner = edit->insertNewFolderTrack (te::TrackInsertPoint (outer.get(), nullptr), nullptr, false);
    ASSERT_NE (inner, nullptr);
    inner->setName ("Inner");
    // The audio track moves into the outer folder, and its new name then has to appear among that
    // folder's members.
    edit->moveTrack (&track (0), te::TrackInsertPoint (outer.get(), nullptr));
    track (0).setName ("Violin");

    auto vcas = build()["vcas"];
    ASSERT_EQ (vcas.size(), 1);
    EXPECT_EQ (vcas[0]["name"].toString(), "Strings");
    EXPECT_EQ (keysOf (vcas[0]).joinIntoString (","), "name,gain_db,members");
    EXPECT_TRUE (vcas[0]["members"].getArray()->contains ("Violin"));
}

TEST_F (DawSnapshotTopLevel, MidiInputsReportTheirFilters)
{
    using namespace app_snapshot_top_level_tests;
    auto& devices = engine->getDeviceManager();
    auto& input = devices.createVirtualMidiDevice ("Keys");

    // Channels count from 1 to 16. Only 1 and 10 are let through, and the record lists those
    // numbers as they are, not from 0.
    for (int channel = 1; channel <= 16; ++channel)
        input.setChannelAllowed (channel, channel == 1 || channel == 10);

    input.setQuantisationType ("None");
    input.setMinimumLengthMs (0.0);

    // The note filter's end is exclusive and capped at 128; an end of 0 or less gives 0.
    const std::pair<juce::Range<int>, std::pair<int, int>> ranges[] = {
        { { 0, 128 }, { 0, 127 } }, { { 12, 200 }, { 12, 127 } }, { { 0, 0 }, { 0, 0 } }, { { 36, 61 }, { 36, 60 } } };

    // The high note is the last one included: an end of 61 gives 60, and an end of 200 is cut to
    // 128 and gives 127. An end of 0 would give -1 and is raised to 0.
    for (auto& [range, expected] : ranges)
    {
        input.setNoteFilterRange (range);
        auto info = dawsession::midiInputInfo (input);
        EXPECT_EQ (info.noteLow, expected.first) << range.getEnd();
        EXPECT_EQ (info.noteHigh, expected.second) << range.getEnd();
    }

    // The loop leaves the filter at 36 to 60, so the full range is set again before the whole
    // record is compared.
    input.setNoteFilterRange ({ 0, 128 });
    auto snap = build();
    auto* inputs = snap["midi_inputs"].getArray();
    ASSERT_NE (inputs, nullptr);
    juce::var keys;

    // Other MIDI inputs may be listed as well, depending on the machine, so the row is picked by
    // the name given above.
    for (auto& row : *inputs)
        if (row["name"].toString() == "Keys")
            keys = row;

    ASSERT_TRUE (keys.isObject());
    // Values that depend on the device's own defaults are read from it and put into the text. The
    // delay keeps one decimal so that it parses as a fractional number, as the strict comparison
    // requires.
    expectJson (juce::String (R"({"name": "Keys", "enabled": ENABLED, "channels": [1, 10], "note_low": 0, "note_high": 127,
                                  "velocity_override": false, "adjust_ms": ADJUST, "record_mode": "MODE",
                                  "input_quantize": "off", "quantize_choices": ["off", "1 Bar", "1/2", "1/2T", "1/4",
                                  "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32", "1/32T", "1/64"]})")
                    .replace ("ENABLED", input.isEnabled() ? "true" : "false")
                    .replace ("ADJUST", juce::String (input.getManualAdjustmentMs(), 1))
                    .replace ("MODE", input.isReplacingExistingClips() ? "replace" : input.isMergingRecordings() ? "merge" : "new")
                    .toRawUTF8(),
                keys);
}

TEST_F (DawSnapshotTopLevel, QuantiseChoicesFollowTheEngineWithoutItsNoneAndNoneReadsOff)
{
    const auto choices = dawsession::midiInputQuantizeChoices();
    // The comparison below skips the first choice and takes size - 1 of them, which needs at least
    // one entry.
    ASSERT_FALSE (choices.isEmpty());
    EXPECT_EQ (choices[0], "off");

    juce::StringArray fromEngine;
    for (auto& name : te::quantisation::getTypeNames())
        if (! name.equalsIgnoreCase ("none") && ! name.equalsIgnoreCase ("(none)"))
            fromEngine.add (name);
    // Behind "off" the names must match the engine's in content and order, with both spellings of
    // its "none" left out.
    EXPECT_EQ (juce::StringArray (choices.begin() + 1, choices.size() - 1), fromEngine);
    // Two empty lists would also compare equal, so this makes sure that there was something to
    // compare.
    EXPECT_GT (fromEngine.size(), 0);

    auto& input = engine->getDeviceManager().createVirtualMidiDevice ("Quantised");
    struct Case { const char* type; const char* written; };
    // Either spelling of none, in capitals or not, and an empty type all read "off". A real type
    // such as "1/16T" passes through unchanged.
    for (const auto& c : { Case { "None", "off" }, Case { "(NONE)", "off" }, Case { "", "off" }, Case { "1/16T", "1/16T" } })
    {
        input.setQuantisationType (c.type);
        EXPECT_EQ (dawsession::midiInputInfo (input).inputQuantise, c.written) << c.type;
    }
}

TEST_F (DawSnapshotTopLevel, MidiMappingsListOnlyControllerIds)
{
    using namespace app_snapshot_top_level_tests;
    auto* volume = track (0).getVolumePlugin();
    ASSERT_NE (volume, nullptr);
    track (0).setName ("Bass");

    auto& mappings = edit->getParameterControlMappings();
    // The controller number is what remains above 65536: 65543 - 65536 = 7. The channel is written
    // as it was given, 2.
    mappings.addMapping (65543, 2, *volume->volParam);
    // This mapping is a valid one for the pan, with an id that is not a MIDI controller. It has to
    // be left out without affecting the entry before it.
    mappings.addMapping (200000, 1, *volume->panParam);

    // Controller id 65543 is CC 7; 200000 lies outside the MIDI controller ids.
    expectJson (juce::String (R"([{"track": "Bass", "param": "PARAM", "cc": 7, "channel": 2}])")
                    .replace ("PARAM", volume->volParam->paramID).toRawUTF8(),
                build()["midi_mappings"]);
}
