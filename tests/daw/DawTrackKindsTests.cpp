/*
 * Checks how the session code tells tracks apart by name, stored kind and content, how it finds a
 * track's instrument, drum rack and arpeggiator, and how it arms MIDI inputs for a track. The base
 * fixture registers the plug-ins, and its helpers turn short lists of items into plug-in state and
 * clips on a new track, so that a case can be one row of a table. The arming fixture builds on it
 * with virtual MIDI inputs and swaps the live preferences while a test runs. Its tests follow
 * input targets and recording flags through the edit's playback context, which arming makes when
 * it is missing.
 */
#include "daw/app/Prefs.h"
#include "daw/app/StoredIds.h"
#include "daw/instruments/ArpPlugin.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/inputs/EditInputDevices.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginManager.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/EditFixture.h"
#include "tests/support/MessageLoop.h"

namespace te = tracktion::engine;

/** An edit with the workstation's instruments registered and two hosted plug-ins known to
    the engine: a synth and an effect. */
class DawTrackKinds : public qtest::EditTest
{
protected:
    /** What goes into a track's plug-in list in a case. */
    enum class Item { fourOsc, engineSampler, simpler, hostedSynth, hostedEffect, drumRack, plainRack, arp, placeholderFx };

    /** What goes onto a track's arrangement in a case. */
    enum class ClipKind { wave, midi, step };

    // Used both for the entry in the engine's list of known plug-ins and for the state stateFor
    // builds, so the two name the same file.
    static constexpr const char* hostedSynthFile = "/plugins/Lead.vst3";
    static constexpr const char* hostedEffectFile = "/plugins/Echo.vst3";

    /** Fresh live preferences for a test, the old ones put back after it. */
    struct ScopedFreshPrefs
    {
        // The member is initialised before the body runs, so the old preferences are copied before
        // the live ones are reset.
        ScopedFreshPrefs() : saved (dawprefs::live())   { dawprefs::live() = {}; }
        ~ScopedFreshPrefs()                             { dawprefs::live() = saved; }
        dawprefs::Prefs saved;
    };

    void SetUp() override
    {
        // The base set-up has to come first, as the lines below already use the engine.
        qtest::EditTest::SetUp();
        auto& plugins = engine->getPluginManager();
        plugins.createBuiltInType<te::ArpPlugin>();
        plugins.createBuiltInType<te::SimplerPlugin>();
        // The ids are hex numbers here, while stateFor stores the same digits as text without the
        // prefix: 0x1234 pairs with "1234". Change one and the other must follow, or the stored
        // state no longer names this plug-in.
        plugins.knownPluginList.addType (hostedDescription ("Lead", hostedSynthFile, 0x1234, true));
        plugins.knownPluginList.addType (hostedDescription ("Echo", hostedEffectFile, 0x5678, false));
    }

    // The instrument flag is what sets the hosted synth apart from the hosted effect in kind; both
    // are otherwise described in the same way, with their own name, file and id.
    static juce::PluginDescription hostedDescription (const char* name, const char* file, int uid, bool instrument)
    {
        juce::PluginDescription d;
        d.name = name;
        d.pluginFormatName = "VST3";
        d.fileOrIdentifier = file;
        d.uniqueId = uid;
        d.isInstrument = instrument;
        return d;
    }

    /** A new empty track at the end of the edit. */
    te::AudioTrack& freshTrack()
    {
        // Tracks count from 0, so the old count is the index of the new track: with 2 tracks, n is
        // 2, the edit grows to 3 and track (2) is returned.
        const int n = te::getAudioTracks (*edit).size();
        edit->ensureNumberOfAudioTracks (n + 1);
        return track (n);
    }

    static juce::ValueTree pluginOfType (const juce::String& type)
    {
        return juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, type, nullptr);
    }

    // Makes a new rack type at each call, so marking one as a drum rack leaves the racks of other
    // items alone. The mark goes on the type's state and not on the instance whose state is
    // returned.
    juce::ValueTree rackState (bool drum)
    {
        auto type = edit->getRackList().addNewRackType();
        if (drum)
            type->state.setProperty (storedids::drumRack, true, nullptr);
        return te::RackInstance::create (*type);
    }

    juce::ValueTree stateFor (Item item)
    {
        switch (item)
        {
            case Item::fourOsc:         return pluginOfType ("4osc");
            case Item::engineSampler:   return pluginOfType ("sampler");
            case Item::simpler:         return pluginOfType (te::SimplerPlugin::xmlTypeName);
            case Item::arp:             return pluginOfType (te::ArpPlugin::xmlTypeName);
            case Item::drumRack:        return rackState (true);
            case Item::plainRack:       return rackState (false);
            case Item::placeholderFx:   return pluginOfType ("qorUnknownEffect");
            case Item::hostedSynth:
                // The type says only that the plug-in is hosted; the file and id carry which one
                // it is, and whether it is an instrument comes from the description SetUp
                // registered.
                return pluginOfType ("vst").setProperty (te::IDs::filename, hostedSynthFile, nullptr)
                                           .setProperty (te::IDs::uniqueId, "1234", nullptr);
            case Item::hostedEffect:
                return pluginOfType ("vst").setProperty (te::IDs::filename, hostedEffectFile, nullptr)
                                           .setProperty (te::IDs::uniqueId, "5678", nullptr);
        }
        // Reached only by a value outside the enum, since each item above returns; the answer is
        // then an invalid tree.
        return {};
    }

    /** Appends the items to the track; answers their plug-ins in the same order. */
    std::vector<te::Plugin*> addPlugins (te::AudioTrack& t, const std::vector<Item>& items)
    {
        // These pointers own nothing and are good only while the track keeps the plug-ins.
        std::vector<te::Plugin*> added;
        for (auto item : items)
        {
            // Index -1 appends, which keeps the track's order equal to the order of the items. A
            // failed insert is reported but still pushed as null, so later indices go on matching
            // the case's list.
            auto p = t.pluginList.insertPlugin (stateFor (item), -1);
            EXPECT_NE (p, nullptr);
            added.push_back (p.get());
        }
        return added;
    }

    // Places one-second clips two seconds apart, at 0, 2, 4 and so on, so that neighbours keep a
    // one-second gap and the order of kinds is also the order in time.
    static void addClips (te::AudioTrack& t, const std::vector<ClipKind>& kinds)
    {
        double start = 0.0;
        for (auto kind : kinds)
        {
            auto type = kind == ClipKind::wave ? te::TrackItem::Type::wave
                      : kind == ClipKind::midi ? te::TrackItem::Type::midi
                                               : te::TrackItem::Type::step;
            EXPECT_NE (t.insertNewClip (type, "c", { te::TimePosition::fromSeconds (start),
                                                     te::TimePosition::fromSeconds (start + 1.0) }), nullptr);
            start += 2.0;
        }
    }
};

// Bus and return tracks are told by a prefix, which counts even with nothing after it, while the
// sink needs the whole name to match: "sink:nullx" fails though it starts the same way. Case and
// leading spaces matter. The agent column is true exactly where bus or return is, so a sink is not
// an agent track.
TEST_F (DawTrackKinds, RoutingTracksAreToldByTheExactStartOfTheirName)
{
    struct Case { const char* name; bool agent, bus, ret, sink; };
    const std::vector<Case> table {
        { "bus:",        true,  true,  false, false },
        { "bus:drums",   true,  true,  false, false },
        { "Bus:drums",   false, false, false, false },
        { "BUS:",        false, false, false, false },
        { " bus:drums",  false, false, false, false },
        { "my bus:",     false, false, false, false },
        { "return:",     true,  false, true,  false },
        { "return:verb", true,  false, true,  false },
        { "Return:verb", false, false, false, false },
        { "sink:null",   false, false, false, true  },
        { "sink:null ",  false, false, false, false },
        { "sink:nullx",  false, false, false, false },
        { "sink:nul",    false, false, false, false },
        { "Vocals",      false, false, false, false },
    };

    for (const auto& c : table)
    {
        // One track is renamed for each row, so the answers have to follow its current name.
        track (0).setName (c.name);
        // Stops the test if the name was altered on the way in: were the trailing space of
        // "sink:null " trimmed, that row would check a different name from the one it lists.
        ASSERT_EQ (track (0).getName(), c.name) << "the engine keeps the name as given";
        const te::Track* t = &track (0);
        EXPECT_EQ (dawsession::isAgentTrack (t), c.agent) << c.name;
        EXPECT_EQ (dawsession::isBusTrack (t), c.bus) << c.name;
        EXPECT_EQ (dawsession::isReturnTrack (t), c.ret) << c.name;
        EXPECT_EQ (dawsession::isSinkTrack (t), c.sink) << c.name;
    }

    // The four questions take a pointer, and a null one gets a plain no.
    EXPECT_FALSE (dawsession::isAgentTrack (nullptr));
    EXPECT_FALSE (dawsession::isBusTrack (nullptr));
    EXPECT_FALSE (dawsession::isReturnTrack (nullptr));
    EXPECT_FALSE (dawsession::isSinkTrack (nullptr));
}

// Kind 1 is MIDI and 0 is audio. The rows show the precedence: a synth, a drum rack or an arp
// beside a wave clip gives MIDI, a wave clip without them gives audio even after a MIDI clip, and
// a MIDI or step clip alone gives MIDI. A plain rack or an effect does not tip the balance, and an
// empty track is audio.
TEST_F (DawTrackKinds, ContentDecidesTheInferredKind)
{
    struct Case { const char* what; std::vector<Item> plugins; std::vector<ClipKind> clips; int kind; };
    const std::vector<Case> table {
        { "empty",                         {},                     {},                                  0 },
        { "wave clip",                     {},                     { ClipKind::wave },                  0 },
        { "midi clip",                     {},                     { ClipKind::midi },                  1 },
        { "step clip",                     {},                     { ClipKind::step },                  1 },
        { "midi before wave",              {},                     { ClipKind::midi, ClipKind::wave },  0 },
        { "wave and midi with an arp",     { Item::arp },          { ClipKind::wave, ClipKind::midi },  1 },
        { "wave clip with a synth",        { Item::fourOsc },      { ClipKind::wave },                  1 },
        { "wave clip with a drum rack",    { Item::drumRack },     { ClipKind::wave },                  1 },
        { "wave clip with a plain rack",   { Item::plainRack },    { ClipKind::wave },                  0 },
        { "hosted effect only",            { Item::hostedEffect }, {},                                  0 },
        { "hosted synth only",             { Item::hostedSynth },  {},                                  1 },
        { "unknown effect with midi clip", { Item::placeholderFx },{ ClipKind::midi },                  1 },
    };

    for (const auto& c : table)
    {
        // A new track for each row keeps the plug-ins and clips of earlier rows out of the
        // inference.
        auto& t = freshTrack();
        addPlugins (t, c.plugins);
        addClips (t, c.clips);
        EXPECT_EQ (dawsession::inferTrackKind (t), c.kind) << c.what;
        EXPECT_EQ (dawsession::isMidiTrack (t), c.kind == 1) << c.what << ": no stored kind, so inferred";
    }
}

// Uses two tracks with opposite inferred kinds, because one alone could not show whether a stored
// value was obeyed or merely agreed with the inference. "audio" turns both false and "midi" turns
// both true, while "MIDI" leaves true and false, which is what the contents give. The match is
// therefore exact in case, and unknown or empty text counts as nothing stored.
TEST_F (DawTrackKinds, TheStoredKindWinsOnlyWhenItIsMidiOrAudio)
{
    auto& synthTrack = freshTrack();
    addPlugins (synthTrack, { Item::fourOsc });
    auto& emptyTrack = freshTrack();

    // The synth track infers MIDI and the empty one audio; only "midi" and "audio" override.
    struct Case { const char* stored; bool synthIsMidi, emptyIsMidi; };
    const std::vector<Case> table {
        { "audio", false, false },
        { "midi",  true,  true  },
        { "MIDI",  true,  false },
        { "Audio", true,  false },
        { "",      true,  false },
        { "drums", true,  false },
    };

    for (const auto& c : table)
    {
        for (auto* t : { &synthTrack, &emptyTrack })
            t->state.setProperty (storedids::trackKind, c.stored, nullptr);

        EXPECT_EQ (dawsession::isMidiTrack (synthTrack), c.synthIsMidi) << c.stored;
        EXPECT_EQ (dawsession::isMidiTrack (emptyTrack), c.emptyIsMidi) << c.stored;
    }

    // A missing property is a different state from the empty text tried above, so it gets its own
    // check.
    synthTrack.state.removeProperty (storedids::trackKind, nullptr);
    EXPECT_TRUE (dawsession::isMidiTrack (synthTrack)) << "missing: inferred from the synth";
}

// A drum rack serves as the instrument only when the track has no other one, wherever they stand
// in the list. With two drum racks followed by a four-osc, the instrument is index 2 while the
// drum rack is still the first, index 0. An arp is no instrument, so it is passed over in the row
// that starts with one.
TEST_F (DawTrackKinds, AnyInstrumentWinsOverAnEarlierDrumRack)
{
    // Index of the expected instrument / drum rack in the case's list; -1 for none.
    struct Case { const char* what; std::vector<Item> plugins; int instrument, drumRack; };
    const std::vector<Case> table {
        { "nothing",                   {},                                                   -1, -1 },
        { "drum rack then hosted synth", { Item::drumRack, Item::hostedSynth },              1,  0 },
        { "drum rack alone",           { Item::drumRack },                                   0,  0 },
        { "plain rack is no drum rack", { Item::plainRack },                                 -1, -1 },
        { "plain rack then drum rack", { Item::plainRack, Item::drumRack },                  1,  1 },
        { "effects are no instrument", { Item::hostedEffect, Item::placeholderFx, Item::arp }, -1, -1 },
        { "first of the synths",       { Item::arp, Item::simpler, Item::fourOsc },          1,  -1 },
        { "engine sampler",            { Item::hostedEffect, Item::engineSampler },          1,  -1 },
        { "four-osc after drum rack",  { Item::drumRack, Item::drumRack, Item::fourOsc },    2,  0 },
    };

    for (const auto& c : table)
    {
        auto& t = freshTrack();
        auto added = addPlugins (t, c.plugins);
        // Turns an expected index into the plug-in it stands for, with -1 becoming null, so rows
        // that expect nothing go through the same comparison.
        auto at = [&] (int i) -> te::Plugin* { return i < 0 ? nullptr : added[(size_t) i]; };

        EXPECT_EQ (dawsession::trackInstrument (t), at (c.instrument)) << c.what;
        // The cast to the base class makes both sides the same pointer type for the comparison.
        EXPECT_EQ (static_cast<te::Plugin*> (dawsession::drumRackInstance (t)), at (c.drumRack)) << c.what;
    }
}

TEST_F (DawTrackKinds, TheArpeggiatorIsTheFirstInTheList)
{
    auto& t = freshTrack();
    EXPECT_EQ (dawsession::trackArp (t), nullptr);

    // The arps stand at 1 and 2 behind a synth, so the expected answer is neither the head of the
    // list nor the last arp.
    auto added = addPlugins (t, { Item::fourOsc, Item::arp, Item::arp });
    EXPECT_EQ (static_cast<te::Plugin*> (dawsession::trackArp (t)), added[1]);
}

//==============================================================================
/** Three virtual MIDI inputs (and whatever inputs the machine has), fresh preferences. */
class DawTrackKindsArming : public DawTrackKinds
{
protected:
    void SetUp() override
    {
        DawTrackKinds::SetUp();
        // The order of creation fixes the indices the tests use: input (0) is A, input (1) is B
        // and input (2) is C.
        for (auto* name : { "Arm Keys A", "Arm Keys B", "Arm Keys C" })
            keys.push_back (&engine->getDeviceManager().createVirtualMidiDevice (name));
    }

    // Looks the instance up afresh on each call instead of keeping it, since tests make and free
    // the playback context between calls.
    te::InputDeviceInstance& input (int i)
    {
        auto* in = edit->getEditInputDevices().getInstanceForDevice (*keys[(size_t) i]);
        EXPECT_NE (in, nullptr);
        return *in;
    }

    /** The MIDI instances, the machine's own ones included. */
    juce::Array<te::InputDeviceInstance*> midiInputs()
    {
        // Keeps the order of getAllInputs, which the test of the input names relies on when it
        // builds its expected list.
        juce::Array<te::InputDeviceInstance*> result;
        for (auto* in : edit->getEditInputDevices().getAllInputs())
            if (in->isMidi())
                result.add (in);
        return result;
    }

    // A member, so the fresh preferences are in place before SetUp creates the devices and the old
    // ones return when the fixture is destroyed, even after a failed assertion.
    ScopedFreshPrefs prefs;
    std::vector<te::MidiInputDevice*> keys;
};

// The three flags of armTrackForMidi are, in order, arm or disarm, detach the inputs, and use
// every input. With B alone feeding the track, plain arming must leave A and C without a target;
// asking for all then adds them and the machine's own MIDI inputs.
TEST_F (DawTrackKindsArming, ArmingUsesTheInputsThatAlreadyFeedTheTrackUnlessAllAreAsked)
{
    auto& t = track (0);
    // Input instances belong to the playback context, so it is made before input (1) is asked for.
    edit->getTransport().ensureContextAllocated();
    ASSERT_TRUE (input (1).setTarget (t.itemID, false, nullptr).wasOk());
    EXPECT_EQ (dawsession::trackMidiInputNames (*edit, t), juce::StringArray ("Arm Keys B"));

    ASSERT_TRUE (dawsession::armTrackForMidi (*edit, t, true, false, false));
    for (int i : { 0, 1, 2 })
    {
        EXPECT_EQ (input (i).hasTarget (t.itemID), i == 1) << i;
        EXPECT_EQ (input (i).isRecordingEnabled (t.itemID), i == 1) << i;
    }

    ASSERT_TRUE (dawsession::armTrackForMidi (*edit, t, true, false, true));
    for (auto* in : midiInputs())
    {
        EXPECT_TRUE (in->hasTarget (t.itemID)) << in->owner.getName();
        EXPECT_TRUE (in->isRecordingEnabled (t.itemID)) << in->owner.getName();
    }

    // Every input once, in the context's input order.
    juce::StringArray expected;
    for (auto* in : midiInputs())
        expected.add (in->owner.getName());
    EXPECT_EQ (dawsession::trackMidiInputNames (*edit, t), expected);
    EXPECT_TRUE (dawsession::trackMidiInputNames (*edit, track (1)).isEmpty());
}

// With no input feeding the track there is nothing to narrow the choice, so plain arming takes
// every input although the last flag is false. No context is made beforehand, which leaves that to
// arming as well.
TEST_F (DawTrackKindsArming, ATrackNoInputFeedsGetsEveryInput)
{
    auto& t = track (1);
    ASSERT_TRUE (dawsession::armTrackForMidi (*edit, t, true, false, false));
    ASSERT_NE (edit->getTransport().getCurrentPlaybackContext(), nullptr) << "arming makes the context";

    for (int i : { 0, 1, 2 })
    {
        EXPECT_TRUE (input (i).hasTarget (t.itemID)) << i;
        EXPECT_TRUE (input (i).isRecordingEnabled (t.itemID)) << i;
        EXPECT_FALSE (input (i).hasTarget (track (0).itemID)) << "other targets untouched";
    }
}

TEST_F (DawTrackKindsArming, InputsTakeThePreferredMonitorMode)
{
    using M = te::InputDevice::MonitorMode;
    // A preference of 0 is off, 1 automatic and 2 on, and the out-of-range 7 also ends as on. The
    // 7 follows the automatic row, so it cannot pass by leaving the previous mode in place.
    const std::vector<std::pair<int, M>> table { { 0, M::off }, { 2, M::on }, { 1, M::automatic }, { 7, M::on } };

    for (auto [pref, mode] : table)
    {
        dawprefs::live().inputMonitorMode = pref;
        // Arming again in each row shows that the preference is read at every arming and replaces
        // the mode an earlier one set.
        ASSERT_TRUE (dawsession::armTrackForMidi (*edit, track (0), true, false, true));
        for (auto* k : keys)
            EXPECT_EQ (k->getMonitorMode(), mode) << pref;
    }
}

TEST_F (DawTrackKindsArming, APlayedNoteReachesTheArmedTrack)
{
    dawprefs::live().inputMonitorMode = 1;   // automatic: plays through while armed
    auto& t = track (0);
    ASSERT_TRUE (dawsession::armTrackForMidi (*edit, t, true, false, false));
    ASSERT_TRUE (input (0).isLivePlayEnabled (t));

    // Counts from a baseline, so messages already queued do not matter.
    const int before = t.getNumQueuedLiveMidiMessages();
    keys[0]->handleIncomingMidiMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    // Exactly one more message is expected: all three inputs may feed the track, but only the
    // first was given the note.
    EXPECT_TRUE (qtest::pumpUntil ([&] { return t.getNumQueuedLiveMidiMessages() == before + 1; }, 10000));
    EXPECT_EQ (track (1).getNumQueuedLiveMidiMessages(), 0);

    // Disarmed, automatic monitoring stops playing through.
    ASSERT_TRUE (dawsession::armTrackForMidi (*edit, t, false, false, false));
    // A message plays through on the thread it arrives on, by the routing the disarm set.
    keys[0]->handleIncomingMidiMessage (juce::MidiMessage::noteOff (1, 60));
    // The count still includes the note-on from before, so an unchanged before + 1 means the
    // note-off was not passed on.
    EXPECT_EQ (t.getNumQueuedLiveMidiMessages(), before + 1);
}

// A true answer from disarming means that there were inputs to go through, not that one of them
// changed: the last call gets it for a track that was never armed.
TEST_F (DawTrackKindsArming, DisarmingCountsEveryInputAndDetachesOnlyWhenAsked)
{
    auto& t = track (0);
    edit->getTransport().ensureContextAllocated();
    ASSERT_TRUE (input (2).setTarget (t.itemID, false, nullptr).wasOk());
    ASSERT_TRUE (dawsession::armTrackForMidi (*edit, t, true, false, false));
    ASSERT_TRUE (input (2).isRecordingEnabled (t.itemID));

    EXPECT_TRUE (dawsession::armTrackForMidi (*edit, t, false, false, false));
    EXPECT_FALSE (input (2).isRecordingEnabled (t.itemID));
    EXPECT_TRUE (input (2).hasTarget (t.itemID)) << "kept without detach";

    // The track is already disarmed here, and the detach flag still takes its input away.
    EXPECT_TRUE (dawsession::armTrackForMidi (*edit, t, false, true, false));
    EXPECT_FALSE (input (2).hasTarget (t.itemID));
    EXPECT_TRUE (dawsession::trackMidiInputNames (*edit, t).isEmpty());

    // A track no input ever fed: still every input is counted.
    EXPECT_TRUE (dawsession::armTrackForMidi (*edit, track (1), false, true, false));
}

TEST_F (DawTrackKindsArming, WithoutAPlaybackContextNothingChanges)
{
    auto& t = track (0);
    edit->getTransport().ensureContextAllocated();
    ASSERT_TRUE (input (0).setTarget (t.itemID, false, nullptr).wasOk());
    // The target was set while a context existed and the context is dropped afterwards, so the
    // checks at the end can show that the routing outlives it.
    edit->getTransport().freePlaybackContext();
    EXPECT_TRUE (dawsession::trackMidiInputNames (*edit, t).isEmpty()) << "no context: no names";

    // An edit being rendered gets no context, so arming refuses and touches nothing.
    {
        // The braces end the render status before the inputs are looked up again below.
        te::Edit::ScopedRenderStatus rendering (*edit, false);
        EXPECT_FALSE (dawsession::armTrackForMidi (*edit, t, true, false, true));
        EXPECT_FALSE (dawsession::armTrackForMidi (*edit, t, false, true, false));
    }

    // Each check answers one refused call: the detach left the first input's target, and the
    // request for every input gave the second none and started no recording.
    EXPECT_TRUE (input (0).hasTarget (t.itemID));
    EXPECT_FALSE (input (1).hasTarget (t.itemID));
    EXPECT_FALSE (input (0).isRecordingEnabled (t.itemID));
}

// Built on the plain fixture, because the arming one would create virtual inputs of its own.
TEST_F (DawTrackKinds, WithNoMidiInputArmingAnswersFalse)
{
    // A machine with MIDI inputs would make the calls below answer true, so the case is skipped
    // there.
    if (engine->getDeviceManager().getNumMidiInDevices() > 0)
        GTEST_SKIP() << "this machine has MIDI inputs of its own";

    EXPECT_FALSE (dawsession::armTrackForMidi (*edit, track (0), true, false, false));
    EXPECT_FALSE (dawsession::armTrackForMidi (*edit, track (0), true, false, true));
    EXPECT_FALSE (dawsession::armTrackForMidi (*edit, track (0), false, true, false));
    ASSERT_NE (edit->getTransport().getCurrentPlaybackContext(), nullptr) << "false for want of inputs, not of a context";
}
