// What a channel strip's routing rows show and offer, read from a headless session on the fake
// audio device (four inputs, two outputs) and a virtual MIDI input: the outputs a track may
// choose, the master's and a group bus's output rows, a track's input source and channel as
// the rows name them, and its monitor mode; and what a pick in its input rows runs: "Ext. In"
// gives a track the first enabled input, the refusals say why, and a MIDI track's channel row
// sets the mask of the inputs it listens to.
#include "daw/core/ChannelOps.h"
#include "daw/core/StripInputs.h"
#include "daw/core/StripReads.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTrackRouting.h"
#include "daw/snapshot/SessionDeviceLists.h"
#include "daw/snapshot/TrackQueries.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/FakeAudioDevice.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/WaveInputDevice.h"
#include "engine/model/TrackOutput.h"
#include "engine/playback/TransportControl.h"

namespace core_strip_reads_tests
{
    namespace te = tracktion::engine;
    namespace reads = dawcore::stripreads;

    /** "Kick" and "Snare" (audio), "Bass" (MIDI) and the group bus "bus:Drums". */
    class CoreStripReads : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTest::SetUp();

            if (HasFatalFailure())
                return;

            qtest::FakeAudioDeviceOptions o;
            o.numInputChannels = 4;
            o.numOutputChannels = 2;
            ASSERT_NE (qtest::openFakeAudioDevice (dm().deviceManager, o), nullptr);
            dm().createVirtualMidiDevice ("QKeys");

            for (auto* name : { "Kick", "Snare" })
                dawsession::addBlankAudioTrack (edit(), name, nullptr);

            dawsession::appendNamedTrack (edit(), "Bass", "midi");
            dawsession::addBlankAudioTrack (edit(), "bus:Drums", nullptr);
            edit().getTransport().ensureContextAllocated (true);
            host.inputsOpen = true;
        }

        te::DeviceManager& dm() { return engine->getDeviceManager(); }

        /** The choices as "value=label" with "|" before each that starts a section. */
        juce::String choices (const juce::String& name)
        {
            juce::StringArray out;

            for (const auto& c : reads::trackOutputChoices (*session, name))
                out.add ((c.startsSection ? "|" : "") + c.value + "=" + c.label);

            return out.joinIntoString (" ");
        }
    };
}

using namespace core_strip_reads_tests;

TEST_F (CoreStripReads, ATrackMayPlayIntoTheMasterGroupsOtherTracksSendsOnlyAndDevices)
{
    juce::StringArray devices;
    bool first = true;

    for (const auto& out : dawsession::listAudioOutputs (*engine))
    {
        devices.add ((first ? "|" : "") + ("ext:" + out.id) + "=" + out.name);
        first = false;
    }

    ASSERT_FALSE (devices.isEmpty()) << "the fake device has outputs";
    const auto tail = " |sends_only=Sends Only " + devices.joinIntoString (" ");

    EXPECT_EQ (choices ("Kick"), "master=Master |Drums=DRUMS |track:Snare=Snare track:Bass=Bass" + tail);

    // A track that already plays into Kick is no output of Kick's (no loop), and Kick no
    // longer lists itself among Snare's.
    trackNamed ("Snare")->getOutput().setOutputToTrack (trackNamed ("Kick"));
    EXPECT_EQ (choices ("Kick"), "master=Master |Drums=DRUMS |track:Bass=Bass" + tail);
    EXPECT_EQ (choices ("Snare"), "master=Master |Drums=DRUMS |track:Kick=Kick track:Bass=Bass" + tail);

    // A name no track has offers no tracks.
    EXPECT_EQ (choices ("Nobody"), "master=Master |Drums=DRUMS" + tail);
}

TEST_F (CoreStripReads, TheMastersOutputRowOffersTheOutputDevicesAndShowsTheFirst)
{
    const auto outputs = dawsession::listAudioOutputs (*engine);
    ASSERT_FALSE (outputs.empty()) << "the fake device has outputs";
    juce::StringArray expected, offered;

    for (const auto& out : outputs)
        expected.add ("ext:" + out.id + "=" + out.name);

    for (const auto& c : reads::masterOutputChoices (*session))
        offered.add ((c.startsSection ? "|" : "") + c.value + "=" + c.label);

    EXPECT_EQ (offered, expected) << "no section of their own";
    EXPECT_EQ (reads::masterOutputShown (*session), outputs.front().name);

    // Without an output device the row offers nothing and shows the main out.
    qtest::FakeAudioDeviceOptions none;
    none.numOutputChannels = 0;
    ASSERT_NE (qtest::openFakeAudioDevice (dm().deviceManager, none), nullptr);
    ASSERT_TRUE (dawsession::listAudioOutputs (*engine).empty());
    EXPECT_TRUE (reads::masterOutputChoices (*session).empty());
    EXPECT_EQ (reads::masterOutputShown (*session), "Main Out");
}

TEST_F (CoreStripReads, ABusRowShowsTheGroupItPlaysIntoElseTheMasterAndATrackRowOffersTheGroups)
{
    dawsession::addBlankAudioTrack (edit(), "bus:Perc", nullptr);
    EXPECT_EQ (reads::groupBuses (*session).joinIntoString (","), "Drums,Perc");
    EXPECT_EQ (reads::busOutputShown (*session, "Drums"), "Master");

    trackNamed ("bus:Drums")->getOutput().setOutputToTrack (trackNamed ("bus:Perc"));
    EXPECT_EQ (reads::busOutputShown (*session, "Drums"), "Perc");
    EXPECT_EQ (reads::busOutputShown (*session, "Perc"), "Master");
    EXPECT_EQ (reads::busOutputShown (*session, "Nobody"), "Master");
}

TEST_F (CoreStripReads, TheInputRowsNameTheSourceTheChannelAndTheMonitorMode)
{
    // No input: nothing to monitor.
    EXPECT_EQ (reads::inputSourceShown (*session, "Kick"), "No Input");
    EXPECT_EQ (reads::inputChannelShown (*session, "Kick"), "");
    EXPECT_EQ (reads::monitorShown (*session, "Kick"), "");
    EXPECT_EQ (reads::inputSourceShown (*session, "Nobody"), "No Input");

    const auto enabled = reads::enabledAudioInputs (*session);
    ASSERT_FALSE (enabled.isEmpty());
    ok ("track.set_input", R"({"track": "Kick", "input": ")" + enabled[0] + R"("})");
    EXPECT_EQ (reads::inputSourceShown (*session, "Kick"), "Ext. In");
    EXPECT_EQ (reads::inputChannelShown (*session, "Kick"), enabled[0]);

    for (const auto* mode : { "in", "off", "auto" })
    {
        ok ("track.set_monitor", juce::String (R"({"track": "Kick", "monitor": ")") + mode + R"("})");
        EXPECT_EQ (reads::monitorShown (*session, "Kick"), mode);
    }

    // Switched-off inputs are not offered.
    dm().getWaveInDevice (0)->setEnabled (false);
    EXPECT_FALSE (reads::enabledAudioInputs (*session).contains (dm().getWaveInDevice (0)->getName()));

    // The MIDI track: its input by name and the channel its mask holds.
    EXPECT_EQ (reads::inputSourceShown (*session, "Bass"), "No Input");
    ok ("track.set_midi_input", R"({"track": "Bass", "input": "QKeys"})");
    EXPECT_EQ (reads::inputSourceShown (*session, "Bass"), "QKeys");

    struct Case { const char* channels; const char* shown; };
    const Case cases[] = {
        { "[3, 5]", "All Channels" },
        { "[10]", "Ch. 10" },
        { "[1]", "Ch. 1" },
        { "\"all\"", "All Channels" },
    };

    for (const auto& c : cases)
    {
        ok ("midi_input.set", juce::String (R"({"device": "QKeys", "channels": )") + c.channels + "}");
        EXPECT_EQ (reads::inputChannelShown (*session, "Bass"), c.shown) << c.channels;
    }
}

TEST_F (CoreStripReads, TheInputRowsOfferWhatTheTracksKindListensTo)
{
    // An audio track: "Ext. In" or none, on the enabled audio inputs.
    EXPECT_EQ (reads::inputSources (*session, "Kick").joinIntoString (","), "Ext. In,No Input");
    ASSERT_FALSE (reads::enabledAudioInputs (*session).isEmpty());
    EXPECT_EQ (reads::inputChannels (*session, "Kick"), reads::enabledAudioInputs (*session));
    dm().getWaveInDevice (0)->setEnabled (false);
    EXPECT_FALSE (reads::inputChannels (*session, "Kick").contains (dm().getWaveInDevice (0)->getName()))
        << "a switched-off input is not offered";

    // A MIDI track: every input, the enabled ones by name, or none; a channel or all of them.
    const auto sources = reads::inputSources (*session, "Bass");
    ASSERT_GE (sources.size(), 3) << sources.joinIntoString (",");
    EXPECT_EQ (sources[0], "All Ins");
    EXPECT_TRUE (sources.contains ("QKeys")) << sources.joinIntoString (",");
    EXPECT_EQ (sources[sources.size() - 1], "No Input");

    const auto channels = reads::inputChannels (*session, "Bass");
    ASSERT_EQ (channels.size(), 17);
    EXPECT_EQ (channels[0], "All Channels");
    EXPECT_EQ (channels[7], "Ch. 7");
    EXPECT_EQ (channels[16], "Ch. 16");

    EXPECT_TRUE (reads::inputSources (*session, "Nobody").isEmpty());
    EXPECT_TRUE (reads::inputChannels (*session, "Nobody").isEmpty());
}

namespace core_strip_reads_tests
{
    using dawcore::stripinputs::Pick;

    /** The strip reads' song with the inputs opened the engine's way: what a pick in the input
        rows runs (daw/core/StripInputs.h). */
    class CoreStripInputs : public CoreStripReads
    {
    protected:
        void SetUp() override
        {
            CoreStripReads::SetUp();
            host.inputsOpen.reset();
        }

        te::AudioTrack& kickTrack() { return *session->tracks().trackByExactName ("Kick"); }

        juce::String inputOf (te::AudioTrack& track) { return dawsession::trackInputName (edit(), track); }

        /** The pick's commands as "key {args}" lines; its refusal as "refused: …". */
        static juce::String textOf (const Pick& pick)
        {
            juce::StringArray lines;

            for (const auto& c : pick.commands)
                lines.add (c.key + (c.checked ? " (checked) " : " ") + juce::JSON::toString (c.args, true));

            if (pick.refusal.isNotEmpty())
                lines.add ("refused: " + pick.refusal);

            return lines.joinIntoString ("\n");
        }

        /** Runs the pick's commands on the session, each expected to succeed. */
        void runPick (const Pick& pick)
        {
            for (const auto& c : pick.commands)
                ok (c.key, juce::JSON::toString (c.args));
        }
    };
}

using namespace core_strip_reads_tests;


TEST_F (CoreStripInputs, ExtInGivesATrackWithoutAnInputTheFirstEnabledOne)
{
    const auto first = dawcore::stripinputs::audioSource (*session, "Kick", "Ext. In");
    const auto enabled = dawcore::stripreads::enabledAudioInputs (*session);
    ASSERT_GE (enabled.size(), 2) << "the inputs were opened for the pick";
    EXPECT_EQ (textOf (first), R"(track.set_input {"track": "Kick", "input": ")" + enabled[0] + R"("})");
    runPick (first);
    EXPECT_EQ (inputOf (kickTrack()), enabled[0]);
    EXPECT_EQ (dawcore::stripreads::inputSourceShown (*session, "Kick"), "Ext. In");

    // The channel row picks another; "Ext. In" then keeps it.
    runPick (dawcore::stripinputs::audioChannel (*session, "Kick", enabled[1]));
    ASSERT_EQ (inputOf (kickTrack()), enabled[1]);
    EXPECT_EQ (textOf (dawcore::stripinputs::audioSource (*session, "Kick", "Ext. In")), "");
    EXPECT_EQ (inputOf (kickTrack()), enabled[1]);

    const auto none = dawcore::stripinputs::audioSource (*session, "Kick", "No Input");
    EXPECT_EQ (textOf (none), R"(track.set_input {"track": "Kick", "input": ""})");
    runPick (none);
    EXPECT_EQ (dawcore::stripreads::inputSourceShown (*session, "Kick"), "No Input");
}

TEST_F (CoreStripInputs, ExtInSaysWhyItCannotGiveAnInput)
{
    // While a take records.
    host.taking = true;
    EXPECT_EQ (textOf (dawcore::stripinputs::audioSource (*session, "Kick", "Ext. In")),
               juce::String ("refused: ") + dawcore::channelops::stopRecordingFirst);
    EXPECT_EQ (textOf (dawcore::stripinputs::audioChannel (*session, "Kick", "In 1")),
               juce::String ("refused: ") + dawcore::channelops::stopRecordingFirst);
    EXPECT_EQ (textOf (dawcore::stripinputs::audioChannel (*session, "Kick", {})), R"(track.set_input {"track": "Kick", "input": ""})")
        << "clearing an input needs no input open";
    host.taking = false;

    // With every input switched off.
    ASSERT_EQ (dawcore::stripinputs::inputsRefusal (*session), "");

    for (int i = 0; i < dm().getNumWaveInDevices(); ++i)
        dm().getWaveInDevice (i)->setEnabled (false);

    EXPECT_EQ (textOf (dawcore::stripinputs::audioSource (*session, "Kick", "Ext. In")),
               "refused: No enabled audio input - use Configure...");
    EXPECT_EQ (inputOf (kickTrack()), "");
}

TEST_F (CoreStripInputs, WithoutAudioInputsThePickAsksForTheMicrophone)
{
    qtest::FakeAudioDeviceOptions none;
    none.numInputChannels = 0;
    ASSERT_NE (qtest::openFakeAudioDevice (dm().deviceManager, none), nullptr);

    EXPECT_EQ (textOf (dawcore::stripinputs::audioSource (*session, "Kick", "Ext. In")),
               "refused: no audio input (grant mic permission)");
    EXPECT_EQ (inputOf (kickTrack()), "");
}

TEST_F (CoreStripInputs, TheMidiRowsSetTheInputAndTheMaskOfTheInputsItListensTo)
{
    struct Case { const char* pick; const char* input; };
    for (const auto& c : { Case { "All Ins", "all" }, Case { "No Input", "none" }, Case { "QKeys", "QKeys" } })
        EXPECT_EQ (textOf (dawcore::stripinputs::midiSource ("Bass", c.pick)),
                   juce::String (R"(track.set_midi_input (checked) {"track": "Bass", "input": ")") + c.input + R"("})") << c.pick;

    EXPECT_EQ (textOf (dawcore::stripinputs::midiChannel (*session, "Bass", "Ch. 7")), "refused: Pick a MIDI input first");

    runPick (dawcore::stripinputs::midiSource ("Bass", "QKeys"));
    ASSERT_EQ (dawcore::stripreads::inputSourceShown (*session, "Bass"), "QKeys");

    const auto seventh = dawcore::stripinputs::midiChannel (*session, "Bass", "Ch. 7");
    EXPECT_EQ (textOf (seventh), R"(midi_input.set (checked) {"device": "QKeys", "channels": [7]})");
    runPick (seventh);
    EXPECT_EQ (dawcore::stripreads::inputChannelShown (*session, "Bass"), "Ch. 7");

    const auto all = dawcore::stripinputs::midiChannel (*session, "Bass", "All Channels");
    EXPECT_EQ (textOf (all), R"(midi_input.set (checked) {"device": "QKeys", "channels": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16]})");
    runPick (all);
    EXPECT_EQ (dawcore::stripreads::inputChannelShown (*session, "Bass"), "All Channels");

    EXPECT_EQ (textOf (dawcore::stripinputs::midiChannel (*session, "nobody", "Ch. 1")), "");
}
