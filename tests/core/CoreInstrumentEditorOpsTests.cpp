// What the instrument editors ask of a session with no window: the track a pad editor returns
// to (by item id, while it keeps its name), the command a file dropped on a drum pad runs, and
// the commands the sampler editor's and the drum kit panel's controls send, and a pad's sampler
// found through one promotion of a kit held in the engine's sampler.
#include "daw/core/InstrumentOps.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/instruments/StockDrumKit.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTrackKinds.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/RackInstance.h"
#include "tests/support/AudioGen.h"
#include "tests/support/CoreClipFixture.h"

namespace core_instrument_editor_ops_tests
{
    namespace te = tracktion::engine;
    namespace ops = dawcore::instrumentops;

    // Adds nothing to the fixture and exists to give these tests a suite name of their own. The
    // using directive below lets TEST_F find it from outside the namespace.
    class CoreInstrumentEditorOps : public qtest::ClipSessionTest {};
}

using namespace core_instrument_editor_ops_tests;

TEST_F (CoreInstrumentEditorOps, APadEditorReturnsToTheTrackOfItsIdWhileItKeepsItsName)
{
    auto& first = track (0);
    const auto id = first.itemID.toString();

    // One lookup: the edit to search, the id and name the editor remembered, and the track it
    // should get back, or null for none.
    struct Case { const te::Edit* edit; juce::String id, name; te::AudioTrack* expected; };
    // Id and name must both fit. The failing rows spoil one thing at a time: another track's name,
    // an empty id, an empty name, no edit at all, and an id that no track has. None of these may
    // fall back to a match on the other half.
    const Case cases[] = {
        { &edit(), id, "Audio 1", &first },
        { &edit(), id, "Audio 2", nullptr },
        { &edit(), track (1).itemID.toString(), "Audio 2", &track (1) },
        { &edit(), {}, "Audio 1", nullptr },
        { &edit(), id, {}, nullptr },
        { nullptr, id, "Audio 1", nullptr },
        { &edit(), "9999999", "Audio 1", nullptr },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ops::trackWithIdAndName (c.edit, c.id, c.name), c.expected) << c.id << " " << c.name;

    // The id still leads to the same track, but the remembered name is out of date, so the lookup
    // gives nothing.
    first.setName ("Renamed");
    EXPECT_EQ (ops::trackWithIdAndName (&edit(), id, "Audio 1"), nullptr) << "renamed since";
}

TEST_F (CoreInstrumentEditorOps, AFileOnAPadWithASoundReplacesItAndOnAnEmptyPadAddsOne)
{
    const auto name = ok ("track.add_drum_kit", "{}")["track"].toString();
    auto* kit = trackNamed (name);
    ASSERT_NE (kit, nullptr);

    // The note is taken from the stock kit's first piece, so the pad is certain to have a sound.
    // 120 below stands for a pad without one.
    const int filled = dawsession::drumKitPieces().front().note;
    EXPECT_EQ (ops::padLoadCommand (*kit, filled), "sampler.replace_sound");
    EXPECT_EQ (ops::padLoadCommand (*kit, 120), "sampler.add_sound");

    // The same note as before on a kit without sounds. The answer changes to adding, so it depends
    // on what the pad holds and not on the note number.
    const auto blank = ok ("track.add_drum_kit", R"({"name": "Blank", "kit": "empty"})")["track"].toString();
    ASSERT_NE (trackNamed (blank), nullptr);
    EXPECT_EQ (ops::padLoadCommand (*trackNamed (blank), filled), "sampler.add_sound");
}

TEST_F (CoreInstrumentEditorOps, TheSamplerCommandsStartWithTheirTargetAndLoadByTheirKind)
{
    // The second argument puts the JSON on one line. Comparing text also checks the order of the
    // properties, which comparing values would not.
    const auto json = [] (const juce::var& v) { return juce::JSON::toString (v, true); };
    auto* lane = &track (0);

    // A padNote of -1 means the track's own sampler and leaves "note" out. A null track leaves
    // "track" out.
    struct Case { const te::AudioTrack* track; int padNote; juce::String target, load; };
    const Case cases[] = {
        { lane, -1, R"({"track": "Audio 1"})", R"(instrument.load_sample {"track": "Audio 1", "path": "/s.wav"})" },
        { lane, 36, R"({"track": "Audio 1", "note": 36})", R"(sampler.replace_sound {"track": "Audio 1", "note": 36, "path": "/s.wav"})" },
        { nullptr, 36, R"({"note": 36})", R"(sampler.replace_sound {"note": 36, "path": "/s.wav"})" },
        { nullptr, -1, "{}", R"(instrument.load_sample {"path": "/s.wav"})" },
    };

    // The pad note alone decides the load command: -1 gives instrument.load_sample, 36 gives
    // sampler.replace_sound. A missing track changes the target but not the choice.
    for (const auto& c : cases)
    {
        EXPECT_EQ (json (ops::samplerTarget (c.track, c.padNote)), c.target);
        const auto load = ops::sampleLoadCommand (c.track, c.padNote, "/s.wav");
        EXPECT_EQ (load.key + " " + json (load.args), c.load);
    }

    // The options follow the target in their order; a void options object adds nothing.
    EXPECT_EQ (json (ops::samplerTargetWith (lane, 40, juce::JSON::parse (R"({"slices": 8, "mode": "beats"})"))),
               R"({"track": "Audio 1", "note": 40, "slices": 8, "mode": "beats"})");
    EXPECT_EQ (json (ops::samplerTargetWith (lane, -1, {})), R"({"track": "Audio 1"})");

    // A pad's settings keep only what the pad takes.
    const auto settings = ops::padSettingsCommand (*lane, 38, juce::JSON::parse (R"({"tune": 2, "colour": "red", "gain_db": -3, "choke": 1})"));
    // The settings went in as tune, colour, gain_db, choke and come out as gain_db, choke, tune.
    // The command follows an order of its own, and "colour" is dropped without an error.
    EXPECT_EQ (settings.key + " " + json (settings.args), R"(sampler.set_sound {"track": "Audio 1", "note": 38, "gain_db": -3, "choke": 1, "tune": 2})");
}

TEST_F (CoreInstrumentEditorOps, ThePowerSwitchesSendACommandThatSwitchesTheInstrument)
{
    // A track's own sampler: plugin.enable on its place in the plug-in list, sent either way.
    const auto samplerTrack = ok ("track.add_midi", R"({"name": "Keys"})")["track"].toString();
    ok ("track.set_instrument", R"({"track": ")" + samplerTrack + R"(", "instrument": "sampler"})");
    auto* keys = trackNamed (samplerTrack);
    ASSERT_NE (keys, nullptr);
    auto* sampler = dynamic_cast<te::SimplerPlugin*> (dawsession::trackInstrument (*keys));
    ASSERT_NE (sampler, nullptr);

    // Off comes first because the sampler starts switched on; the second pass then brings it back.
    // Running the command that was built, and not just comparing its text, shows that it reaches
    // the right plug-in.
    for (bool on : { false, true })
    {
        const auto power = ops::samplerPowerCommand (*keys, *sampler, -1, on);
        ASSERT_TRUE (power.has_value());
        EXPECT_EQ (power->key, "plugin.enable");
        // The command names the sampler by its place in the plug-in list. That index holds only
        // until the list changes, so build the command just before sending it.
        EXPECT_EQ ((int) power->args["plugin"], keys->pluginList.indexOf (sampler));
        ok (power->key, juce::JSON::toString (power->args));
        EXPECT_EQ (sampler->isEnabled(), on);
    }

    // A pad's sampler sits in the drum rack: sampler.set "enabled", and nothing when it is
    // already so.
    const auto kitName = ok ("track.add_drum_kit", "{}")["track"].toString();
    auto* kit = trackNamed (kitName);
    ASSERT_NE (kit, nullptr);
    const int note = dawsession::drumKitPieces().front().note;
    te::SimplerPlugin* pad = nullptr;
    // An empty string means success, and the sampler comes back through the last argument.
    ASSERT_EQ (ops::padSamplerFor (*session, *kit, note, pad), "");
    ASSERT_NE (pad, nullptr);
    ASSERT_TRUE (pad->isEnabled());
    // The pad is already on, so there is no command to send. This differs from a track's own
    // sampler above, which gets a command either way.
    EXPECT_FALSE (ops::samplerPowerCommand (*kit, *pad, note, true).has_value());

    const auto padOff = ops::samplerPowerCommand (*kit, *pad, note, false);
    ASSERT_TRUE (padOff.has_value());
    // The expected text is parsed and written out again, so both sides get the same layout and
    // only the content and its order are compared.
    EXPECT_EQ (padOff->key + " " + juce::JSON::toString (padOff->args),
               "sampler.set " + juce::JSON::toString (juce::JSON::parse (R"({"track": ")" + kitName + R"(", "note": )"
                                                                         + juce::String (note) + R"(, "param": "enabled", "value": false})")));
    ok (padOff->key, juce::JSON::toString (padOff->args));
    EXPECT_FALSE (pad->isEnabled());

    // The kit panel's switch acts on the drum rack; a track with no instrument has none.
    const auto kitOff = ops::kitPowerCommand (*kit, false);
    ASSERT_TRUE (kitOff.has_value());
    EXPECT_EQ (kitOff->key, "plugin.enable");
    // The rack must exist before its index is taken, since the expected number is its place in the
    // track's plug-in list.
    ASSERT_NE (dawsession::drumRackInstance (*kit), nullptr);
    EXPECT_EQ ((int) kitOff->args["plugin"], kit->pluginList.indexOf (dawsession::drumRackInstance (*kit)));
    ok (kitOff->key, juce::JSON::toString (kitOff->args));
    EXPECT_FALSE (dawsession::drumRackInstance (*kit)->isEnabled());
    EXPECT_FALSE (ops::kitPowerCommand (track (0), true).has_value());
}

TEST_F (CoreInstrumentEditorOps, APadsSamplerIsFoundThroughOnePromotion)
{
    // "Keys": a kit held in the engine's sampler with a snare at note 38; "Vox": no kit.
    auto* vox = &track (0);
    vox->setName ("Vox");
    auto* keys = dawsession::appendNamedTrack (edit(), "Keys", "midi");
    ASSERT_NE (keys, nullptr);
    // A short stereo sound, written to disk because sampler.add_sound takes a path.
    const auto snare = home().getChildFile ("snare.wav");
    ASSERT_TRUE (qtest::audio::write (snare, qtest::audio::sine (330.0, 0.5f, 0.3, 48000.0, 2), 48000.0, 24));
    ok ("track.set_instrument", R"({"track": "Keys", "instrument": "drums", "kit": "empty"})");
    ok ("sampler.add_sound", R"({"track": "Keys", "note": 38, "path": )" + juce::JSON::toString (snare.getFullPathName()) + "}");
    ASSERT_EQ (dawsession::drumRackInstance (*keys), nullptr) << "the kit starts in the engine's sampler";
    auto& undo = edit().getUndoManager();
    // Removes the steps of the setup, so that from here on the history shows just what
    // padSamplerFor does.
    undo.clearUndoHistory();

    struct Case { const char* what; te::AudioTrack* track; int note; const char* refusal; };
    const Case refusals[] = {
        { "a free note of the kit", keys, 40, "no pad at note 40" },
        { "a track without a kit", vox, 38, "no drum kit on this track to address by note" },
    };
    // The pointer starts out null on each pass, so the second check shows that a refusal leaves it
    // untouched.
    for (const auto& c : refusals)
    {
        te::SimplerPlugin* out = nullptr;
        EXPECT_EQ (ops::padSamplerFor (*session, *c.track, c.note, out), c.refusal) << c.what;
        EXPECT_EQ (out, nullptr) << c.what;
    }
    // Note 40 is asked for on a kit that could be promoted. The missing pad has to be noticed
    // before the promotion, or a failed lookup would change the track and leave an undo step.
    EXPECT_FALSE (undo.canUndo()) << "a refusal changes nothing";

    te::SimplerPlugin* first = nullptr;
    // The first successful lookup has a side effect: it turns the kit into a drum rack, where a
    // pad has a sampler of its own to hand out. That change is one undo step with its own name.
    EXPECT_EQ (ops::padSamplerFor (*session, *keys, 38, first), "");
    ASSERT_NE (first, nullptr);
    EXPECT_NE (dawsession::drumRackInstance (*keys), nullptr);
    EXPECT_EQ (undo.getUndoDescriptions(), juce::StringArray ("promote drum kit"));

    te::SimplerPlugin* again = nullptr;
    // Now that the rack exists, the lookup has to return the very same sampler. An editor opened
    // twice on a pad therefore works on one object.
    EXPECT_EQ (ops::padSamplerFor (*session, *keys, 38, again), "");
    EXPECT_EQ (again, first) << "the rack is found directly";
    EXPECT_EQ (undo.getUndoDescriptions().size(), 1) << "no second promotion";
    // The refusal reads the same whether the kit is still in the engine's sampler, as in the loop
    // above, or already in a rack.
    EXPECT_EQ (ops::padSamplerFor (*session, *keys, 40, again), "no pad at note 40") << "the rack has no pad there either";
}
