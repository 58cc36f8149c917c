// The track menu of a mixer node on a headless session: what it offers by the node's kind and
// the selection (the delete's count, the plain tracks a bus or VCA is made of, the MIDI arm,
// the audio inputs, the VCA a track sits in, its group), and the command each choice runs;
// the choices the window makes itself run none. (The menu's entries and texts, a choice after
// the window is gone, the role and the group colour: tests/app/AppTrackMenuTests.cpp.) The
// "Drum Kit track" choice runs its two commands through the runner it is given.
#include "daw/commands/checks/CommandChecks.h"
#include "daw/core/TrackMenuChoices.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/SessionDeviceLists.h"
#include "tests/core/CoreChannelFixture.h"
#include "tests/support/FakeAudioDevice.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/Edit.h"
#include "engine/model/Plugin.h"
#include "engine/playback/TransportControl.h"

namespace core_track_menu_tests
{
    namespace te = tracktion::engine;
    namespace tm = dawcore::trackmenu;
    using core_channel::expectOk;

    /** The channel song with Kick in the Drums group, a MIDI track "Bass" and Vox in the VCA
        "Lead", on the fake audio device (four inputs). */
    class CoreTrackMenu : public core_channel::ChannelSessionTest
    {
    protected:
        void SetUp() override
        {
            core_channel::ChannelSessionTest::SetUp();

            if (HasFatalFailure())
                return;

            qtest::FakeAudioDeviceOptions o;
            o.numInputChannels = 4;
            o.numOutputChannels = 2;
            ASSERT_NE (qtest::openFakeAudioDevice (engine->getDeviceManager().deviceManager, o), nullptr);
            edit().getTransport().ensureContextAllocated (true);
            host.inputsOpen = true;

            kick->getOutput().setOutputToTrack (bus);
            ASSERT_NE (dawsession::appendNamedTrack (edit(), "Bass", "midi"), nullptr);
            expectOk (run ("vca.create", R"({"name": "Lead", "members": ["Vox"]})"));
        }

        /** The command a choice runs, as "key {args}" ("-" for none). */
        juce::String commandOf (int picked, const juce::String& id)
        {
            const auto command = tm::commandFor (picked, id, tm::offer (*session, id));
            return command.has_value() ? command->key + " " + juce::JSON::toString (command->args, true)
                                             + (command->checked ? " checked" : "")
                                       : juce::String ("-");
        }
    };
}

using namespace core_track_menu_tests;

TEST_F (CoreTrackMenu, TheOfferFollowsTheNodesKindAndTheSelection)
{
    session->selection().selected = { "Vox", "Kick", "bus:Drums", "return:A" };

    struct Case
    {
        const char* id;
        tm::Kind kind;
        bool found, midi;
        int targets, family;
        const char* vca;
    };

    const Case cases[] = {
        { "Vox",       tm::Kind::track,  true,  false, 4, 0, "Lead" },
        { "Kick",      tm::Kind::track,  true,  false, 4, 2, "" },
        { "Bass",      tm::Kind::track,  true,  true,  1, 0, "" },
        { "bus:Drums", tm::Kind::bus,    true,  false, 4, 2, "" },
        { "master",    tm::Kind::master, false, false, 1, 0, "" },
        { "return:A",  tm::Kind::ret,    false, false, 1, 0, "" },
        { "vca:Lead",  tm::Kind::vca,    false, false, 1, 0, "" },
        { "Nobody",    tm::Kind::track,  false, false, 1, 0, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto offer = tm::offer (*session, c.id);
        EXPECT_EQ (offer.kind, c.kind);
        EXPECT_EQ (offer.found, c.found);
        EXPECT_EQ (offer.midi, c.midi);
        EXPECT_EQ (offer.targets, c.targets);
        EXPECT_EQ (offer.family, c.family);
        EXPECT_EQ (offer.vcaGroup, c.vca);
        EXPECT_EQ (offer.plainSelected.joinIntoString (","), "Vox,Kick") << "buses and returns are no members";
        EXPECT_EQ (offer.inputs.empty(), juce::String (c.id) != "Vox" && juce::String (c.id) != "Kick")
            << "only a plain audio track the edit holds lists the audio inputs";
    }
}

TEST_F (CoreTrackMenu, TheAudioInputsAreTheEnginesAndAPickSetsTheTracksInput)
{
    const auto inputs = dawsession::listWaveInputs (*engine);
    ASSERT_GE (inputs.size(), 2u) << "the fake device has inputs";

    auto offer = tm::offer (*session, "Kick");
    ASSERT_EQ (offer.inputs.size(), inputs.size());

    for (size_t i = 0; i < inputs.size(); ++i)
    {
        EXPECT_EQ (offer.inputs[i].name, inputs[i].name);
        EXPECT_EQ (offer.inputs[i].enabled, inputs[i].enabled);
    }

    // The second input's entry sets it, the menu then ticks it, and "No input" clears it.
    const auto second = tm::commandFor (tm::firstInput + 1, "Kick", offer);
    ASSERT_TRUE (second.has_value());
    EXPECT_EQ (second->key, "track.set_input");
    expectOk (session->run (second->key, second->args));
    offer = tm::offer (*session, "Kick");
    EXPECT_EQ (offer.currentInput, inputs[1].name);

    const auto none = tm::commandFor (tm::noInput, "Kick", offer);
    ASSERT_TRUE (none.has_value());
    expectOk (session->run (none->key, none->args));
    EXPECT_EQ (tm::offer (*session, "Kick").currentInput, "");
    EXPECT_FALSE (tm::commandFor (tm::firstInput + (int) inputs.size(), "Kick", offer).has_value()) << "past the last input";
}

TEST_F (CoreTrackMenu, EachChoiceRunsItsCommandAndTheWindowsOwnRunNone)
{
    struct Case { int picked; const char* id; const char* command; };

    const Case cases[] = {
        { tm::removeOrAddEmpty, "vca:Lead", R"(vca.remove {"name": "Lead"})" },
        { tm::levels,           "vca:Lead", "-" },
        { tm::removeOrAddEmpty, "return:A", R"(return.remove {"id": "A"})" },
        { tm::history,          "return:A", R"(view.meter_history {"track": "return:A", "history": true})" },
        { tm::renameReturn,     "return:A", "-" },
        { tm::levels,           "Kick",     R"(view.meter_history {"track": "Kick", "history": false})" },
        { tm::rename,           "Kick",     R"(track.rename {"track": "Kick"})" },
        { tm::duplicate,        "Kick",     R"(track.duplicate {"track": "Kick"})" },
        { tm::separate,         "Kick",     R"(track.separate {"track": "Kick"} checked)" },
        { tm::addReturn,        "Kick",     R"(return.add {"track": "Kick", "kind": "blank"} checked)" },
        { tm::importAudio,      "master",   R"(track.add {})" },
        { tm::synthTrack,       "bus:Drums", R"(track.add_midi {"instrument": "synth"} checked)" },
        { tm::midiArm,          "Bass",     R"(midi_input.arm {"track": "Bass", "on": true})" },
        { tm::createBus,        "Kick",     R"(group.create {} checked)" },
        { tm::removeFromVca,    "Vox",      R"(vca.unassign {"track": "Vox"})" },
        { tm::noInput,          "Vox",      R"(track.set_input {"track": "Vox", "input": ""})" },
        // The window's own: an empty track, a delete, the VCA's name, the group colour, a role.
        { tm::removeOrAddEmpty, "Kick",     "-" },
        { tm::drumKitTrack,     "Kick",     "-" },
        { tm::remove,           "Kick",     "-" },
        { tm::groupIntoVca,     "Kick",     "-" },
        { tm::colourGroup,      "Kick",     "-" },
        { tm::firstRole,        "Kick",     "-" },
        { 0,                    "Kick",     "-" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (commandOf (c.picked, c.id), c.command) << c.id << " " << c.picked;

    // The arm toggles; a duplicate from a node of a several-track selection takes the selection.
    engine->getDeviceManager().createVirtualMidiDevice ("QMenuKeys");
    const auto armed = run ("midi_input.arm", R"({"track": "Bass", "on": true})");
    ASSERT_TRUE ((bool) armed["ok"]) << juce::JSON::toString (armed, true);
    EXPECT_EQ (commandOf (tm::midiArm, "Bass"), R"(midi_input.arm {"track": "Bass", "on": false})");
    session->selection().selected = { "Kick", "Vox" };
    EXPECT_EQ (commandOf (tm::duplicate, "Kick"), R"(track.duplicate {})");
    EXPECT_EQ (commandOf (tm::duplicate, "Bass"), R"(track.duplicate {"track": "Bass"})") << "not among the selection";
}

TEST_F (CoreTrackMenu, TheDrumKitChoiceMakesAMidiTrackAndSetsTheKitOnIt)
{
    juce::StringArray ran;
    const auto runner = [this, &ran] (const juce::String& key, const juce::var& args)
    {
        ran.add (key + " " + juce::JSON::toString (args, true));
        return session->run (key, args);
    };

    const auto made = tm::addDrumKitTrack (runner);
    ASSERT_TRUE (made.isNotEmpty());
    ASSERT_EQ (ran.size(), 2) << ran.joinIntoString ("\n");
    EXPECT_EQ (ran[0], R"(track.add_midi {"instrument": "none"})");
    EXPECT_EQ (ran[1], "track.set_instrument {\"track\": \"" + made + "\", \"instrument\": \"drums\"}");

    auto* track = session->tracks().trackById (made);
    ASSERT_NE (track, nullptr);
    EXPECT_TRUE (dawsession::isMidiTrack (*track));
    auto* instrument = dawsession::trackInstrument (*track);
    ASSERT_NE (instrument, nullptr) << "the kit is on the new track";
    EXPECT_EQ (instrument->getPluginType(), juce::String ("sampler")) << instrument->getPluginType();

    // No track made: the kit is not asked for.
    ran.clear();
    const auto none = tm::addDrumKitTrack ([&ran] (const juce::String& key, const juce::var&)
    {
        ran.add (key);
        return dawcmd::failReply ("refused");
    });
    EXPECT_TRUE (none.isEmpty());
    EXPECT_EQ (ran.joinIntoString (","), "track.add_midi");
    EXPECT_TRUE (tm::addDrumKitTrack (nullptr).isEmpty());
}
