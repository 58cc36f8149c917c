// The MIDI hardware and remote-control commands the session window runs, through the user's
// door: arming a MIDI track's inputs (the window's arm records) and the OSC remote (the
// refusals and the control surface are the core's: tests/core/CoreMidiCommandsTests.cpp), on the fake audio
// device with two virtual MIDI inputs ("QIn 1", "QIn 2") and two virtual MIDI outputs ("QOut 1",
// "QOut 2").
#include "daw/app/Prefs.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/remote/OscBridge.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/session/DawTurnState.h"
#include "daw/snapshot/TrackQueries.h"
#include "daw/window/DawComponent.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/devices/MidiOutputDevice.h"
#include "engine/inputs/InputDeviceInstance.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/surfaces/ExternalController.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "tests/app/AppMidiWindowFixture.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace
{
    namespace te = tracktion::engine;

    class AppMidiCommands : public AppMidiWindowTest
    {
    protected:
        te::AudioTrack* keys = nullptr;
        te::AudioTrack* vox = nullptr;
        dawprefs::Prefs savedPrefs;

        void SetUp() override
        {
            AppMidiWindowTest::SetUp();
            savedPrefs = dawprefs::live();
        }

        void TearDown() override
        {
            AppMidiWindowTest::TearDown();
            dawprefs::live() = savedPrefs;
        }

        /** A window on a song of "Vox" (audio) and "Keys" (MIDI), with or without the
            virtual MIDI ports. */
        void open (bool midiPorts, const juce::String& folder = "Song")
        {
            w = std::make_unique<DawComponent> (folderInHome (folder));
            ASSERT_NE (qtest::openFakeAudioDevice (dm().deviceManager, {}), nullptr);

            if (midiPorts)
            {
                dm().createVirtualMidiDevice ("QIn 1");
                dm().createVirtualMidiDevice ("QIn 2");
                dm().createVirtualMidiOutputDevice ("QOut 1");
                dm().createVirtualMidiOutputDevice ("QOut 2");
            }

            keepOnlyVoxAndKeys (*w, vox, keys);
        }

        te::MidiInputDevice& in (int i)     { return *dm().getMidiInDevice (i); }

        /** The MIDI inputs recording into the track. */
        juce::StringArray recordingInto (te::AudioTrack& track)
        {
            juce::StringArray names;

            for (auto* input : edit().getTransport().getCurrentPlaybackContext()->getAllInputs())
                if (input->isMidi() && input->hasTarget (track.itemID) && input->isRecordingEnabled (track.itemID))
                    names.add (input->owner.getName());

            return names;
        }

        /** A free UDP port on 127.0.0.1. */
        static int freePort()
        {
            juce::DatagramSocket probe (false);
            probe.bindToPort (0, "127.0.0.1");
            return probe.getBoundPort();
        }

        static bool bridgeListensOn (DawComponent& window, int port)
        {
            return window.osc != nullptr && window.osc->getPort() == port;
        }
    };

    const juce::String emDash = juce::String::fromUTF8 ("\xe2\x80\x94");
}

TEST_F (AppMidiCommands, ArmingAMidiTrackRoutesAndRecordsEveryInputAndForgetsTheFollowRecord)
{
    open (true);
    const auto off = run ("midi_input.arm", R"({"track":"Keys","on":false})");
    EXPECT_EQ (errorOf (off), "<ok>");
    EXPECT_EQ (off["armed"], juce::var (false));

    w->implicitArmTrackName = "Keys";
    w->midiFollowPending = "Keys";
    const auto on = run ("midi_input.arm", R"({"track":"Keys"})");
    EXPECT_EQ (juce::JSON::toString (on, true), R"({"ok": true, "armed": true})");
    EXPECT_EQ (recordingInto (*keys).joinIntoString (","), "QIn 1,QIn 2");
    EXPECT_EQ (in (0).getMonitorMode(), dawsession::preferredMonitorMode());
    EXPECT_EQ (in (1).getMonitorMode(), dawsession::preferredMonitorMode());
    EXPECT_EQ (w->implicitArmTrackName, "") << "armed by the user now";
    EXPECT_EQ (w->midiFollowPending, "");
    EXPECT_EQ (edit().getUndoManager().getNumActionsInCurrentTransaction(), 0) << "arming is no edit step";

    // Disarming forgets only the could-not-arm half.
    w->implicitArmTrackName = "Keys";
    w->midiFollowPending = "Keys";
    EXPECT_EQ (run ("midi_input.arm", R"({"track":"Keys","on":false})")["armed"], juce::var (false));
    EXPECT_TRUE (recordingInto (*keys).isEmpty());
    EXPECT_EQ (w->implicitArmTrackName, "Keys");
    EXPECT_EQ (w->midiFollowPending, "");

    EXPECT_EQ (errorOf (run ("midi_input.arm", R"({"track":"Vox"})")), "Vox is an audio track " + emDash + " MIDI input arms a MIDI track (track.add_midi)");
    EXPECT_EQ (errorOf (run ("midi_input.arm", R"({"track":"Nope"})")), "no track Nope");
}

TEST_F (AppMidiCommands, OscListensOnTheLoopbackAndKeepsItsPortWhenTheNewOneIsTaken)
{
    open (true);
    EXPECT_EQ (errorOf (run ("osc.set", R"({"port":80})")), "osc.set: port must be 1024-65535");

    const int first = freePort();
    ASSERT_GT (first, 0);
    EXPECT_EQ (errorOf (run ("osc.set", R"({"enabled":true,"port":)" + juce::String (first) + "}")), "<ok>");
    EXPECT_EQ (status(), "OSC remote: on, port " + juce::String (first));
    EXPECT_EQ (dawsession::getOscConfig (w->getEngine()), std::make_pair (true, first));
    EXPECT_TRUE (bridgeListensOn (*w, first));
    EXPECT_EQ (w->buildEditSnapshot (true)["osc"]["listening"], juce::var (true));

    // The bridge is reachable on 127.0.0.1 at that port: another socket cannot take it.
    juce::DatagramSocket rival (false);
    rival.setEnablePortReuse (false);
    EXPECT_FALSE (rival.bindToPort (first, "127.0.0.1"));

    juce::DatagramSocket holder (false);
    ASSERT_TRUE (holder.bindToPort (0, "127.0.0.1"));
    const auto held = juce::String (holder.getBoundPort());
    EXPECT_EQ (errorOf (run ("osc.set", R"({"enabled":true,"port":)" + held + "}")),
               "osc.set: OSC remote: could not listen on 127.0.0.1:" + held + " (the port is in use) - still listening on port " + juce::String (first));
    EXPECT_EQ (status(), "OSC remote: could not listen on 127.0.0.1:" + held + " (the port is in use) - still listening on port " + juce::String (first));
    EXPECT_EQ (dawsession::getOscConfig (w->getEngine()), std::make_pair (true, first));
    EXPECT_TRUE (bridgeListensOn (*w, first));

    EXPECT_EQ (errorOf (run ("osc.set", R"({"enabled":false})")), "<ok>");
    EXPECT_EQ (status(), "OSC remote: off");
    EXPECT_FALSE (w->osc != nullptr && w->osc->isListening());
    EXPECT_EQ (w->buildEditSnapshot (true)["osc"]["listening"], juce::var (false));

    EXPECT_EQ (errorOf (run ("osc.set", R"({"enabled":true,"port":)" + held + "}")),
               "osc.set: OSC remote: could not listen on 127.0.0.1:" + held + " (the port is in use) - it stays off");
    EXPECT_EQ (dawsession::getOscConfig (w->getEngine()), std::make_pair (false, first));
}

TEST_F (AppMidiCommands, OscSetInABackgroundWindowHasTheFrontWindowListen)
{
    open (true, "Back");
    auto front = std::make_unique<DawComponent> (folderInHome ("Front"));
    ASSERT_EQ (DawComponent::frontProject, front.get());

    const int port = freePort();
    const auto reply = run ("osc.set", R"({"enabled":true,"port":)" + juce::String (port) + "}");
    EXPECT_EQ (errorOf (reply), "<ok>");
    EXPECT_EQ (reply["note"].toString(), "this project is in the background: the project on screen is the one that listens");
    EXPECT_EQ (dawsession::getOscConfig (w->getEngine()), std::make_pair (true, port));
    EXPECT_TRUE (bridgeListensOn (*front, port));
    EXPECT_FALSE (w->osc != nullptr && w->osc->isListening()) << "the background window never listens";

    front.reset();
}
