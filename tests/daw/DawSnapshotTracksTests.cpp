/*
 * Checks what dawsession and editsnapshot report about the tracks of an edit, mainly through the
 * "tracks" array that becomes JSON. A test changes the fixture's edit through engine calls or raw
 * state properties, then asks for a record by track name; this runs a new walk over the whole
 * edit, so changes made between two lookups show up. Records are compared key by key, or as whole
 * JSON text where the order of keys matters. Smaller queries, such as sends, return ids,
 * instrument type and rounding, are also called directly. The second fixture adds virtual MIDI
 * inputs for the tests of monitoring and arming.
 */
#include "daw/app/Prefs.h"
#include "daw/app/StoredIds.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/snapshot/EditSnapshot.h"
#include "daw/snapshot/SnapshotTracks.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/inputs/EditInputDevices.h"
#include "engine/model/FolderTrack.h"
#include "engine/model/Identifiers.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginManager.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "tests/support/AudioGen.h"
#include "tests/support/EditFixture.h"

namespace te = tracktion::engine;

/** Small edits walked into their "tracks" array, with no live chains, no selection and
    fresh preferences. */
class DawSnapshotTracks : public qtest::EditTest
{
protected:
    // The base SetUp has to run first, since the plugin types are registered on the engine it
    // provides.
    void SetUp() override
    {
        qtest::EditTest::SetUp();
        // dawprefs::live() is shared state that outlives a single test, so its contents are kept
        // here and put back in TearDown. A test may therefore write to it freely, as the monitor
        // mode test does.
        savedPrefs = dawprefs::live();
        dawprefs::live() = {};
        auto& plugins = engine->getPluginManager();
        // Registered by hand so that add() can create these two from nothing but their
        // xmlTypeName.
        plugins.createBuiltInType<te::DeviceChainPlugin>();
        plugins.createBuiltInType<te::SimplerPlugin>();
    }

    void TearDown() override
    {
        dawprefs::live() = savedPrefs;
        qtest::EditTest::TearDown();
    }

    // Appends after the tracks that are already there, so call order is track order and thus
    // decides "index". The edit owns the track; the reference stays good as long as the track
    // remains in the edit.
    te::AudioTrack& addTrack (const juce::String& name)
    {
        auto t = edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr);
        t->setName (name);
        return *t;
    }

    // Index -1 appends, so the order of calls is the order of plugins in the list. Several tests
    // rely on that, for instance to say which chain or aux return is the first. The list keeps the
    // plugin; the caller gets a plain pointer.
    te::Plugin* add (te::Track& t, const juce::String& type)
    {
        return t.pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, type, nullptr), -1).get();
    }

    // Gives the track an aux return on this bus. Whether the track also has a return id depends on
    // the "return:" prefix in the name passed in, as the test of bus 8 shows.
    te::AudioTrack& addReturn (const juce::String& name, int bus)
    {
        auto& t = addTrack (name);
        dynamic_cast<te::AuxReturnPlugin&> (*add (t, te::AuxReturnPlugin::xmlTypeName)).setBusNumber (bus);
        return t;
    }

    // Adds one more send at each call, even if the track already sends to that bus; the duplicate
    // in the sends test is built this way.
    void addSend (te::Track& t, int bus, float db)
    {
        auto& send = dynamic_cast<te::AuxSendPlugin&> (*add (t, te::AuxSendPlugin::xmlTypeName));
        send.setBusNumber (bus);
        send.setGainDb (db);
    }

    // Return ids are collected anew for each walk, so returns added since the last one are seen.
    // The selection is the fixture's member: change it before calling and the next walk uses it.
    editsnapshot::TrackWalk walk()
    {
        return editsnapshot::writeTracks (*edit, nullptr, selection, dawsession::returnIdsByBus (*edit), {});
    }

    /** The record of the track with this name. */
    juce::var recordOf (const juce::String& name)
    {
        // The array is held in a local var because its elements are visited by reference; looping
        // straight over a temporary walk result would leave them dangling. The first record with
        // the name wins, so names within a test should be unique.
        const auto tracks = walk().tracks;
        for (auto& r : *tracks.getArray())
            if (r["name"].toString() == name)
                return r;
        // The failure does not stop the test, but it is needed: a void var has no properties, so a
        // check that some key is absent would otherwise pass for a misspelt track name.
        ADD_FAILURE() << "no record for " << name;
        return {};
    }

    static juce::String json (const juce::var& v)              { return juce::JSON::toString (v, true); }
    // Parsing and writing the text again removes its layout, so only content counts. Key order
    // survives the round trip, and so does the difference between 0 and 0.0, which means that a
    // whole-record comparison also checks the order of keys and whether a number is an integer or
    // a double.
    static juce::String expected (const juce::String& text)    { return json (juce::JSON::parse (text)); }

    // Default, meaning nothing selected, until a test sets a field.
    editsnapshot::Selection selection;
    dawprefs::Prefs savedPrefs;
};

// The name alone keeps a track out: "return:verb" has no aux return plugin here. Indexes count the
// records written, not the tracks in the edit, so "bus:1", the fourth track, gets 1 and "Vox", the
// fifth, gets 2.
TEST_F (DawSnapshotTracks, ReturnsAndTheSinkGetNoRecordAndTheIndexSkipsThem)
{
    track (0).setName ("Drums");
    track (1).setName ("return:verb");
    addTrack ("sink:null");
    addTrack ("bus:1");
    addTrack ("Vox");

    // Bare tracks: a fader at centre, no colour, no clips, nothing routed; the stems are
    // audio by their (absent) content, the bus has no track kind.
    EXPECT_EQ (json (walk().tracks), expected (R"([
        {"index": 0, "name": "Drums", "kind": "stem", "muted": false, "solo": false, "pan": 0.0, "pan_shown": "C",
         "automation_mode": "read", "track_kind": "audio", "output": "master", "clips": []},
        {"index": 1, "name": "bus:1", "kind": "bus", "muted": false, "solo": false, "pan": 0.0, "pan_shown": "C",
         "automation_mode": "read", "output": "master", "clips": []},
        {"index": 2, "name": "Vox", "kind": "stem", "muted": false, "solo": false, "pan": 0.0, "pan_shown": "C",
         "automation_mode": "read", "track_kind": "audio", "output": "master", "clips": []}
    ])"));
}

// Sets nearly all the optional keys on one track and compares the whole record, which pins where
// each key stands among the others.
TEST_F (DawSnapshotTracks, OwnStateKeysStandInTheirPlaces)
{
    auto& t = track (0);
    t.setName ("Keys");
    t.setColour (juce::Colour (0xff12abef));
    t.setMute (true);
    t.setSolo (true);
    t.setAutomationMode (te::AutomationMode::latch);
    // Only the stored property brings out "keep_latency"; the bare tracks of the other tests have
    // no such key.
    t.state.setProperty ("keepLatency", false, nullptr);
    auto* chain = add (t, te::DeviceChainPlugin::xmlTypeName);
    // The delay is kept on the device chain plugin, not on the track. -2.125 ms is -212.5
    // hundredths, which rounds away from zero to -2.13.
    chain->state.setProperty ("trackDelayMs", -2.125, nullptr);
    t.getVolumePlugin()->setPan (-0.3f);
    track (1).setName ("Other");
    track (1).setColour (juce::Colour (0x0012abef));   // transparent: no colour

    EXPECT_EQ (json (recordOf ("Keys")), expected (R"(
        {"index": 0, "name": "Keys", "kind": "stem", "colour": "#12ABEF", "muted": true, "solo": true,
         "pan": -0.3, "pan_shown": "15L", "delay_ms": -2.13, "keep_latency": false, "automation_mode": "latch",
         "track_kind": "audio", "output": "master", "clips": []})"));
    // The colour was set, but with alpha 0, and that counts as having none.
    EXPECT_FALSE (recordOf ("Other").hasProperty ("colour"));
}

// Number and readout are rounded separately from the fader's value: 0.0123 is written as 0.012,
// while 0.0123 * 50 = 0.615 gives "1R". A pan can thus be non-zero in "pan" and still read "C", as
// 0.004 does.
TEST_F (DawSnapshotTracks, PanIsRoundedToThreeDecimalsAndShownInFiftiethsFromCentre)
{
    struct Case { float pan; double shown; const char* readout; };
    // The -0.0 row passes for either sign of zero, since EXPECT_DOUBLE_EQ treats both as equal.
    const std::vector<Case> table {
        { 0.004f,    0.004,  "C"   },   // 0.2 of a step rounds to centre
        { -0.3f,     -0.3,   "15L" },
        { 0.0123f,   0.012,  "1R"  },   // 0.615 steps
        { 0.0126f,   0.013,  "1R"  },
        { -0.0004f,  -0.0,   "C"   },
        { 1.0f,      1.0,    "50R" },
        { -1.0f,     -1.0,   "50L" },
    };

    auto& t = track (0);
    for (const auto& c : table)
    {
        t.getVolumePlugin()->setPan (c.pan);
        const auto r = recordOf (t.getName());
        EXPECT_DOUBLE_EQ ((double) r["pan"], c.shown) << c.pan;
        EXPECT_EQ (r["pan_shown"].toString(), c.readout) << c.pan;
    }

    // A track without a fader has neither key.
    t.getVolumePlugin()->removeFromParent();
    EXPECT_FALSE (recordOf (t.getName()).hasProperty ("pan"));
    EXPECT_FALSE (recordOf (t.getName()).hasProperty ("pan_shown"));
}

TEST_F (DawSnapshotTracks, PanReadoutRoundsHalvesAwayFromCentre)
{
    struct Case { double pan; const char* text; };
    const std::vector<Case> table {
        { -1.0, "50L" }, { -0.5, "25L" }, { 0.009, "C" }, { 0.25, "13R" }, { -0.25, "13L" },
        { 0.01, "1R" },  { -0.01, "1L" }, { 0.0, "C" },   { 1.0, "50R" },  { 0.0099, "C" },
    };

    for (const auto& c : table)
        EXPECT_EQ (dawcmd::panReadout (c.pan), c.text) << c.pan;
}

// A delay is written only when its size is above 0.005 ms, then rounded to hundredths: 0.0051 ms
// is 0.51 hundredths and becomes 0.01.
TEST_F (DawSnapshotTracks, TrackDelayReadsTheFirstChainAndRoundsHalvesAwayFromZero)
{
    struct Case { double ms; bool present; double written; };
    const std::vector<Case> table {
        { 0.004,  false, 0.0 },
        { -0.005, false, 0.0 },     // the size must exceed 0.005
        { 0.0051, true,  0.01 },
        { 1.125,  true,  1.13 },    // 112.5 hundredths: away from zero
        { -2.125, true,  -2.13 },
        { 3.0,    true,  3.0 },
    };

    auto& t = track (0);
    auto* first = add (t, te::DeviceChainPlugin::xmlTypeName);
    auto* second = add (t, te::DeviceChainPlugin::xmlTypeName);
    // A decoy. In the rows where the first chain's delay is too small the key must be missing,
    // which shows that the walk does not go on to the second chain.
    second->state.setProperty ("trackDelayMs", 40.0, nullptr);

    for (const auto& c : table)
    {
        first->state.setProperty ("trackDelayMs", c.ms, nullptr);
        const auto r = recordOf (t.getName());
        // An assertion that ends the test, because the value below means nothing if presence is
        // already wrong.
        ASSERT_EQ (r.hasProperty ("delay_ms"), c.present) << c.ms;
        if (c.present)
            EXPECT_DOUBLE_EQ ((double) r["delay_ms"], c.written) << c.ms;
    }
}

// Runs the same values through both rounding functions, whose results differ only when the scaled
// value falls on a half, or lands on one through lost precision.
TEST_F (DawSnapshotTracks, HalvesToEvenRoundInSinglePrecision)
{
    struct Case { float value; int decimals; double even; double away; };
    const std::vector<Case> table {
        { 0.125f,  2, 0.12,  0.13 },    // 12.5 exactly: to the even 12
        { 0.375f,  2, 0.38,  0.38 },    // 37.5: 38 is even
        { 2.5f,    0, 2.0,   3.0 },
        { -2.5f,   0, -2.0,  -3.0 },
        { 3.5f,    0, 4.0,   4.0 },
        { 0.1f,    1, 0.1,   0.1 },
        // 1.2345f is 1.23450005…, above the half; times 1000 in single precision it is
        // exactly 1234.5 (the float step there is 0.000122), which goes to the even 1234.
        { 1.2345f, 3, 1.234, 1.235 },
    };

    for (const auto& c : table)
    {
        EXPECT_DOUBLE_EQ (editsnapshot::roundEven (c.value, c.decimals), c.even) << c.value;
        // The cast happens before scaling, so the product is worked out in double: 1.2345f * 1000
        // stays slightly above 1234.5 and goes to 1235, where the single precision product goes to
        // 1234.
        EXPECT_DOUBLE_EQ (editsnapshot::roundAway ((double) c.value, c.decimals), c.away) << c.value;
    }
}

// A send is matched to a return through its bus number and stored under the return's id, the part
// of the name after "return:". A send to a bus without a return is dropped.
TEST_F (DawSnapshotTracks, SendsAreByReturnIdInOrderAndALaterSendReplacesAnEarlierOne)
{
    track (0).setName ("Gtr");
    addReturn ("return:verb", 3);
    addReturn ("return:delay", 5);
    auto& t = track (0);
    addSend (t, 3, -12.0f);
    addSend (t, 5, -6.0f);
    addSend (t, 3, -3.04f);     // the later send to "verb" wins
    addSend (t, 9, -1.0f);      // no return on bus 9

    const auto sends = dawsession::trackSendsDb (dawsession::returnIdsByBus (*edit), t);
    // Four sends give two entries: the second one on bus 3 overwrites the first, and bus 9 has no
    // id. The assertion also keeps the at() calls below from throwing on an empty map.
    ASSERT_EQ (sends.size(), 2u);
    // The query gives the gain unrounded; the tolerance is small enough to tell -3.04 from the
    // -3.0 that the record shows after rounding to one decimal.
    EXPECT_NEAR (sends.at ("verb"), -3.04, 1.0e-3);
    EXPECT_NEAR (sends.at ("delay"), -6.0, 1.0e-3);

    // "delay" sorts before "verb" though its send comes later.
    EXPECT_EQ (json (recordOf ("Gtr")["sends"]), expected (R"({"delay": -6.0, "verb": -3.0})"));
    // Without sends the key is left out rather than written as an empty object.
    EXPECT_FALSE (recordOf ("Track 2").hasProperty ("sends"));
}

// Two lookups that disagree when returns share a bus. The map goes through the tracks in order and
// lets later ones overwrite, so bus 3 ends as "late"; the single lookup stops at the first match
// and gives "verb".
TEST_F (DawSnapshotTracks, ReturnIdsByBusTakeTheLastReturnButTheBusLookupTheFirst)
{
    addReturn ("return:verb", 3);
    auto& late = addReturn ("return:late", 3);
    addReturn ("return:solo", 4);
    // Appended behind the return that addReturn made, so it is this track's second. Bus 7 is
    // therefore missing from the map but found by returnIdOfBus.
    dynamic_cast<te::AuxReturnPlugin&> (*add (late, te::AuxReturnPlugin::xmlTypeName)).setBusNumber (7);
    addReturn ("bus:not-a-return", 8);

    const std::map<int, juce::String> want { { 3, "late" }, { 4, "solo" } };
    EXPECT_EQ (dawsession::returnIdsByBus (*edit), want);   // only the first aux return of each track counts

    EXPECT_EQ (dawsession::returnIdOfBus (*edit, 3), "verb");
    EXPECT_EQ (dawsession::returnIdOfBus (*edit, 7), "late");   // any aux return of the track
    // Bus 8 has a return plugin, but its track lacks the "return:" prefix, so there is no id to
    // give. Bus 1 has no plugin at all and gives the same empty string.
    EXPECT_EQ (dawsession::returnIdOfBus (*edit, 8), "");
    EXPECT_EQ (dawsession::returnIdOfBus (*edit, 1), "");
}

// "frozen" tells that the track itself is frozen; "frozen_by" names the track whose freeze covers
// it. The two are independent: a feeder has only the second, while a frozen track has both and
// names itself.
TEST_F (DawSnapshotTracks, FrozenTracksNameThemselvesAndFeedersNameTheGroupFrozenBus)
{
    auto& own = track (0);
    own.setName ("Own");
    auto& feeder = track (1);
    feeder.setName ("Feeder");
    auto& far = addTrack ("Far");
    auto& loose = addTrack ("Loose");
    auto& mid = addTrack ("bus:mid");
    auto& group = addTrack ("bus:grp");

    own.setFrozen (true, te::FreezeType::individualFreeze);
    group.setFrozen (true, te::FreezeType::groupFreeze);
    feeder.getOutput().setOutputToTrack (&group);
    // Two steps from the frozen group, so the search has to follow the outputs onward instead of
    // looking just at the direct destination.
    far.getOutput().setOutputToTrack (&mid);
    mid.getOutput().setOutputToTrack (&group);

    struct Case { const char* name; bool frozen; const char* by; };
    const std::vector<Case> table {
        { "Own",     true,  "Own" },
        { "Feeder",  false, "bus:grp" },
        { "Far",     false, "bus:grp" },     // through a bus that is not frozen
        { "bus:mid", false, "bus:grp" },
        { "bus:grp", true,  "bus:grp" },
        { "Loose",   false, "" },
    };

    for (const auto& c : table)
    {
        const auto r = recordOf (c.name);
        EXPECT_EQ (r.hasProperty ("frozen"), c.frozen) << c.name;
        EXPECT_EQ (r["frozen_by"].toString(), c.by) << c.name;
        // Checked apart from the text, because a missing key also reads as an empty string.
        EXPECT_EQ (r.hasProperty ("frozen_by"), juce::String (c.by).isNotEmpty()) << c.name;
    }
    // "Loose" is looked up by name only, so its reference would otherwise be reported as unused.
    juce::ignoreUnused (loose);
}

// The rows fix the precedence. A destination of "sink:null" beats any stored target tried here,
// and a stored "sends_only" beats a bus destination. A stored device name comes next and also
// hides the destination. Otherwise the destination's name is used, or "master" without one.
// "output_kind" follows the stored prefix even when the name falls back: "track:bus:gone" gives
// "master" with kind "track".
TEST_F (DawSnapshotTracks, OutputFollowsTheStoredTargetThenTheDestination)
{
    auto& bus = addTrack ("bus:1");
    auto& sink = addTrack ("sink:null");

    struct Case { const char* target; te::AudioTrack* destination; const char* output; const char* kind; };
    const std::vector<Case> table {
        { "",                   nullptr, "master",       nullptr },
        { "",                   &bus,    "bus:1",        "bus" },
        { "track:bus:1",        &bus,    "bus:1",        "track" },
        { "track:bus:gone",     nullptr, "master",       "track" },
        { "device:",            nullptr, "master",       "ext" },
        { "device:Speakers 3-4", nullptr, "Speakers 3-4", "ext" },
        { "device:Speakers 3-4", &bus,   "Speakers 3-4", "ext" },
        { "sends_only",         &bus,    "sends_only",   "sends_only" },
        { "",                   &sink,   "sends_only",   "sends_only" },
        { "track:bus:1",        &sink,   "sends_only",   "sends_only" },
    };

    auto& t = track (0);
    for (const auto& c : table)
    {
        // Names the row in failure messages, since targets repeat and only the pair is unique.
        const juce::String what = juce::String (c.target) + " -> " + (c.destination ? c.destination->getName() : "none");
        t.state.setProperty (storedids::outputTarget, c.target, nullptr);
        // Rows with an empty target are meant to run without the property, not with an empty one,
        // and the previous row may have left a value behind.
        if (juce::String (c.target).isEmpty())
            t.state.removeProperty (storedids::outputTarget, nullptr);

        // One track serves all rows, so the routing is set in both branches; the default device
        // clears the destination left by the row before.
        if (c.destination != nullptr)
            t.getOutput().setOutputToTrack (c.destination);
        else
            t.getOutput().setOutputToDefaultDevice (false);

        const auto r = recordOf (t.getName());
        EXPECT_EQ (r["output"].toString(), c.output) << what;
        EXPECT_EQ (r.hasProperty ("output_kind"), c.kind != nullptr) << what;
        if (c.kind != nullptr)
            EXPECT_EQ (r["output_kind"].toString(), c.kind) << what;
    }
}

// The last argument of insertNewFolderTrack decides the case: false makes a plain folder, which
// acts as a VCA, and true makes a submix. Only the first is named in "vca". The lookups also show
// that tracks nested in folders get records.
TEST_F (DawSnapshotTracks, TracksInAVcaFolderNameIt)
{
    auto vca = edit->insertNewFolderTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, false);
    vca->setName ("Strings VCA");
    auto submix = edit->insertNewFolderTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, true);
    submix->setName ("Sub");

    auto inVca = edit->insertNewAudioTrack (te::TrackInsertPoint (vca.get(), nullptr), nullptr);
    inVca->setName ("Violins");
    auto inSub = edit->insertNewAudioTrack (te::TrackInsertPoint (submix.get(), nullptr), nullptr);
    inSub->setName ("Cellos");

    EXPECT_EQ (recordOf ("Violins")["vca"].toString(), "Strings VCA");
    EXPECT_FALSE (recordOf ("Cellos").hasProperty ("vca"));
    EXPECT_FALSE (recordOf ("Track 1").hasProperty ("vca"));
}

// Covers how the instrument type is chosen, then how the MIDI keys move around "instrument"
// depending on whether the track has a track kind.
TEST_F (DawSnapshotTracks, InstrumentKindsAndWhereTheMidiKeysStand)
{
    // Adding the description to the known list lets the hosted track refer to an instrument
    // without a real plugin file. The file name and the id must match the tree inserted below,
    // which writes 0x1234 as the hex digits "1234".
    auto& plugins = engine->getPluginManager();
    juce::PluginDescription lead;
    lead.name = "Lead";
    lead.pluginFormatName = "VST3";
    lead.fileOrIdentifier = "/plugins/Lead.vst3";
    lead.uniqueId = 0x1234;
    lead.isInstrument = true;
    plugins.knownPluginList.addType (lead);

    auto& synthMidi = track (0);
    synthMidi.setName ("Synth");
    synthMidi.state.setProperty (storedids::trackKind, "midi", nullptr);
    add (synthMidi, "4osc");

    auto& busWithSynth = track (1);
    busWithSynth.setName ("bus:keys");
    add (busWithSynth, "4osc");

    auto& hosted = addTrack ("Hosted");
    hosted.pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, "vst", nullptr)
                                                                     .setProperty (te::IDs::filename, lead.fileOrIdentifier, nullptr)
                                                                     .setProperty (te::IDs::uniqueId, "1234", nullptr)
                                                                     .setProperty (te::IDs::name, "Lead", nullptr), -1);
    auto& drums = addTrack ("Drums");
    // The type names do not line up with the results: the engine's "sampler" is reported as
    // "drums", while SimplerPlugin is the one reported as "sampler".
    add (drums, "sampler");
    auto& simpler = addTrack ("Simpler");
    add (simpler, te::SimplerPlugin::xmlTypeName);
    auto& rack = addTrack ("Rack");
    auto type = edit->getRackList().addNewRackType();
    // The mark sits on the rack type's state, not on the instance, so it is set on the type from
    // which the instance is made.
    type->state.setProperty (storedids::drumRack, true, nullptr);
    rack.pluginList.insertPlugin (te::RackInstance::create (*type), -1);
    add (rack, "4osc");   // a drum rack wins even before a synth

    // The "Plain" track is created inside the table itself, and the record check at the end of the
    // test depends on it.
    struct Case { te::AudioTrack* track; const char* type; };
    for (const auto& c : std::vector<Case> { { &synthMidi, "4osc" }, { &busWithSynth, "4osc" }, { &hosted, "plugin" },
                                             { &drums, "drums" }, { &simpler, "sampler" }, { &rack, "drum_rack" },
                                             { &addTrack ("Plain"), "none" } })
        EXPECT_EQ (dawsession::trackInstrumentType (*c.track), c.type) << c.track->getName();

    // The synth's own records (parameters, routes, switches) follow "instrument"; they
    // are checked on their own, here only where the MIDI keys stand around them.
    const auto withoutSynthRecords = [] (juce::var r)
    {
        for (auto* key : { "instrument_enabled", "instrument_params", "mod_matrix", "mod_targets", "synth" })
        {
            // Presence is checked before removal, so that stripping the keys cannot hide a record
            // that was not written.
            EXPECT_TRUE (r.hasProperty (key)) << key;
            // Copying a var shares its object, so this alters the caller's record too. That does
            // no harm here, because recordOf builds a new one at each call.
            r.getDynamicObject()->removeProperty (key);
        }
        return r;
    };

    // A MIDI track keeps "midi_armed" right after "track_kind", written once.
    EXPECT_EQ (json (withoutSynthRecords (recordOf ("Synth"))), expected (R"(
        {"index": 0, "name": "Synth", "kind": "stem", "muted": false, "solo": false, "pan": 0.0, "pan_shown": "C",
         "automation_mode": "read", "track_kind": "midi", "midi_armed": false, "instrument": "4osc",
         "output": "master", "clips": []})"));

    // A bus has no track kind; its instrument brings "midi_armed" after it.
    EXPECT_EQ (json (withoutSynthRecords (recordOf ("bus:keys"))), expected (R"(
        {"index": 1, "name": "bus:keys", "kind": "bus", "muted": false, "solo": false, "pan": 0.0, "pan_shown": "C",
         "automation_mode": "read", "instrument": "4osc", "midi_armed": false, "output": "master", "clips": []})"));

    // A hosted instrument is named; the track counts as MIDI by its instrument.
    const auto h = recordOf ("Hosted");
    // No track kind was stored on this track; "midi" comes from the instrument alone.
    EXPECT_EQ (h["track_kind"].toString(), "midi");
    EXPECT_EQ (h["instrument_name"].toString(), "Lead");
    EXPECT_EQ (h["instrument"].toString(), "plugin");
    EXPECT_FALSE (recordOf ("Plain").hasProperty ("instrument"));
    EXPECT_FALSE (recordOf ("Drums").hasProperty ("instrument_name"));
}

//==============================================================================
/** Two virtual MIDI inputs and a playback context. */
class DawSnapshotTracksInputs : public DawSnapshotTracks
{
protected:
    // The devices come from the engine's device manager, so the base fixture must be set up before
    // they are created.
    void SetUp() override
    {
        DawSnapshotTracks::SetUp();
        for (auto* name : { "Snap Keys A", "Snap Keys B" })
            keys.push_back (&engine->getDeviceManager().createVirtualMidiDevice (name));
    }

    // The edit's own instance of device i. Targets and arming are set on this instance, while the
    // monitor mode in the tests belongs to the device in keys.
    te::InputDeviceInstance& input (int i)
    {
        auto* in = edit->getEditInputDevices().getInstanceForDevice (*keys[(size_t) i]);
        EXPECT_NE (in, nullptr);
        return *in;
    }

    // Not owned: the device manager made these devices and the fixture only points to them. The
    // index is the creation order, so 0 is "Snap Keys A".
    std::vector<te::MidiInputDevice*> keys;
};

// The input is targeted and armed, yet none of it is reported: the input keys depend on a playback
// context. "midi_armed" is still written, as false, because the track kind is MIDI.
TEST_F (DawSnapshotTracksInputs, WithoutAPlaybackContextNoInputKeysAppear)
{
    auto& t = track (0);
    t.state.setProperty (storedids::trackKind, "midi", nullptr);
    ASSERT_TRUE (input (0).setTarget (t.itemID, false, nullptr).wasOk());
    input (0).setRecordingEnabled (t.itemID, true);

    // Confirms the premise of the test, as the checks below would mean little if a context had
    // been allocated on the way.
    EXPECT_EQ (edit->getTransport().getCurrentPlaybackContext(), nullptr);
    const auto r = recordOf (t.getName());
    EXPECT_FALSE (r.hasProperty ("monitor"));
    EXPECT_FALSE (r.hasProperty ("midi_input"));
    EXPECT_FALSE (r.hasProperty ("input"));
    // Compared as a var because a missing key would also convert to false; a void var does not
    // equal var (false).
    EXPECT_EQ (r["midi_armed"], juce::var (false));
    EXPECT_FALSE (r.hasProperty ("midi_arm"));
}

// One track is taken through successive states, and the steps build on each other: the
// destination's mode, the second input and the arming all stay in force for the later checks.
TEST_F (DawSnapshotTracksInputs, MidiInputsMonitorAndArming)
{
    auto& t = track (0);
    t.setName ("Lead");
    t.state.setProperty (storedids::trackKind, "midi", nullptr);
    // Must come before the first record is read; the test above shows that without a context the
    // input keys are absent.
    edit->getTransport().ensureContextAllocated();
    ASSERT_TRUE (input (0).setTarget (t.itemID, false, nullptr).wasOk());
    keys[0]->setMonitorMode (te::InputDevice::MonitorMode::off);

    // One input: its name; the destination follows the device's mode.
    auto r = recordOf ("Lead");
    EXPECT_EQ (r["midi_input"].toString(), "Snap Keys A");
    EXPECT_EQ (r["monitor"].toString(), "off");
    EXPECT_EQ (r["midi_armed"], juce::var (false));

    // The destination's own mode wins over the device's.
    input (0).getDestination (t.itemID)->quorvelMonitorMode = 2;
    EXPECT_EQ (recordOf ("Lead")["monitor"].toString(), "in");

    // Two inputs read "all"; arming one arms the track, explicitly until the window armed it.
    ASSERT_TRUE (input (1).setTarget (t.itemID, false, nullptr).wasOk());
    // Only the first of the two inputs is armed, which is enough for "midi_armed" and "armed" to
    // be true.
    input (0).setRecordingEnabled (t.itemID, true);
    EXPECT_EQ (json (recordOf ("Lead")), expected (R"(
        {"index": 0, "name": "Lead", "kind": "stem", "muted": false, "solo": false, "pan": 0.0, "pan_shown": "C",
         "automation_mode": "read", "monitor": "in", "midi_input": "all", "track_kind": "midi",
         "midi_armed": true, "midi_arm": "explicit", "output": "master", "armed": true, "clips": []})"));

    selection.implicitArmTrack = "Lead";
    EXPECT_EQ (recordOf ("Lead")["midi_arm"].toString(), "implicit");
    // A mere prefix of the track's name must not count: the arm is implicit only when the whole
    // name matches.
    selection.implicitArmTrack = "Lea";
    EXPECT_EQ (recordOf ("Lead")["midi_arm"].toString(), "explicit");

    // A track no input feeds: no monitor, no MIDI input; monitor mode by preference.
    EXPECT_FALSE (recordOf ("Track 2").hasProperty ("monitor"));
    EXPECT_FALSE (recordOf ("Track 2").hasProperty ("midi_input"));
    // With no destination to ask, the mode comes from the preference. Values 0 to 2 pass through,
    // and the out-of-range 7 falls back to 1.
    for (auto [pref, mode] : std::vector<std::pair<int, int>> { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 7, 1 } })
    {
        dawprefs::live().inputMonitorMode = pref;
        EXPECT_EQ (dawsession::trackMonitorMode (*edit, track (1)), mode) << pref;
    }
}

// A MIDI output is reported under its own key and leaves "output" alone, which keeps describing
// the audio path.
TEST_F (DawSnapshotTracksInputs, AMidiOutputDeviceIsNamedOnMidiTracks)
{
    engine->getDeviceManager().createVirtualMidiOutputDevice ("Snap Out");
    auto& t = track (0);
    t.setName ("Arp");
    t.state.setProperty (storedids::trackKind, "midi", nullptr);

    // An id that matches no device gives an empty name, and the record then leaves the key out.
    t.getOutput().setOutputToDeviceID ("No Such Device");
    EXPECT_EQ (dawsession::trackMidiOutputName (t), "");
    EXPECT_FALSE (recordOf ("Arp").hasProperty ("midi_output"));

    t.getOutput().setOutputToDeviceID ("Snap Out");
    EXPECT_EQ (dawsession::trackMidiOutputName (t), "Snap Out");
    const auto r = recordOf ("Arp");
    EXPECT_EQ (r["midi_output"].toString(), "Snap Out");
    EXPECT_EQ (r["output"].toString(), "master");   // no stored target and no destination track

    // An audio track names no MIDI output.
    t.state.setProperty (storedids::trackKind, "audio", nullptr);
    // The track is still routed to "Snap Out"; only the stored kind has changed, so it is the kind
    // that decides whether the key is written.
    EXPECT_FALSE (recordOf ("Arp").hasProperty ("midi_output"));
}

// Two separate sources: a path stored on the track, and the file of the audio clip now launched in
// one of its slots.
TEST_F (DawSnapshotTracks, BrainAudioIsTheMeasuredFileAndTheLiveSlotThePlayingAudioClip)
{
    auto& t = track (0);
    EXPECT_EQ (dawsession::brainAudioSource (t), "");
    t.state.setProperty (storedids::brainSource, "/songs/stems/vox.wav", nullptr);
    // The path comes back just as stored; the test writes no file there.
    EXPECT_EQ (dawsession::brainAudioSource (t), "/songs/stems/vox.wav");

    // The wave clips get real files on disk, with different names so that the result tells which
    // clip was picked.
    auto write = [this] (const char* name)
    {
        auto f = home().getChildFile (name);
        EXPECT_TRUE (qtest::audio::write (f, qtest::audio::sine (220.0, 0.3f, 1.0, 44100.0), 44100.0, 16));
        return f;
    };
    const auto a = write ("a.wav"), b = write ("b.wav");
    auto& slots = t.getClipSlotList();
    // The slots must exist before getSlot is asked for them.
    slots.ensureNumberOfSlots (3);
    // The clip is first inserted on the track and then handed to the slot. The temporary owner
    // returned by the insert call lives until the whole statement ends, so the raw pointer holds
    // during setClip. A failed assertion leaves only this lambda, not the test.
    auto toSlot = [&] (te::Clip* clip, int slot) { ASSERT_TRUE (slots.getSlot (slot)->setClip (clip)); };
    const te::ClipPosition second { { te::TimePosition(), te::TimeDuration::fromSeconds (1.0) }, {} };
    toSlot (t.insertWaveClip ("a", a, second, te::DeleteExistingClips::no).get(), 0);
    toSlot (t.insertMIDIClip ("m", second.time).get(), 1);
    toSlot (t.insertWaveClip ("b", b, second, te::DeleteExistingClips::no).get(), 2);

    EXPECT_EQ (dawsession::liveSlotSource (t), "");

    // A playing MIDI clip does not count; a playing audio clip does.
    slots.getSlot (1)->getClip()->getLaunchHandle()->play (std::nullopt);
    EXPECT_EQ (dawsession::liveSlotSource (t), "");
    slots.getSlot (2)->getClip()->getLaunchHandle()->play (std::nullopt);
    // The MIDI clip in slot 1 is still launched, so the search must pass over it and go on to slot
    // 2.
    EXPECT_EQ (dawsession::liveSlotSource (t), b.getFullPathName());

    slots.getSlot (2)->getClip()->getLaunchHandle()->stop (std::nullopt);
    // With the audio clip stopped, only the MIDI clip remains launched, and the result is empty
    // again.
    EXPECT_EQ (dawsession::liveSlotSource (t), "");
}
