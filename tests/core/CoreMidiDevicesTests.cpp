// The MIDI hardware and remote-control commands on a headless session: arming a MIDI track's
// inputs, one input's settings, a track's MIDI output and clock / timecode / MMC, a control
// surface bound to the ports, and the OSC remote's port (on the loopback, kept when the new
// one is taken, listened on by the project on screen in a background project's place), on
// the fake audio device with two virtual MIDI inputs ("QIn 1", "QIn 2") and two virtual MIDI
// outputs ("QOut 1", "QOut 2").
#include "tests/support/CoreSessionFixture.h"

#include "daw/app/Prefs.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/devices/MidiOutputDevice.h"
#include "engine/model/TrackOutput.h"
#include "engine/model/surfaces/ExternalController.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/OscRemote.h"

#include "daw/remote/OscBridge.h"
#include "daw/session/DawSessionDevices.h"
#include "engine/inputs/InputDeviceInstance.h"
#include "engine/playback/EditPlaybackContext.h"

namespace core_midi_devices_tests_detail
{
    namespace te = tracktion::engine;

    // The dash lies outside ASCII, so its three UTF-8 bytes are decoded explicitly. The expected
    // refusals below must match the session's text character for character.
    const juce::String emDash = juce::String::fromUTF8 ("\xe2\x80\x94");
}

using namespace core_midi_devices_tests_detail;

// Each test sends commands through run() and checks the reply, then the engine's own state, so a
// reply that claims success without any effect still fails.
class CoreMidiDevices : public qtest::SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // The commands change the process-wide preferences, for example the list of inputs
        // switched off. The copy is taken before any test body runs, and TearDown puts it back.
        savedPrefs = dawprefs::live();
        ASSERT_NE (qtest::openFakeAudioDevice (dm().deviceManager, {}), nullptr);
        // The creation order matters: tests reach these ports by index, with in (0) as QIn 1 and
        // out (1) as QOut 2, and the refusal texts list them in this order.
        dm().createVirtualMidiDevice ("QIn 1");
        dm().createVirtualMidiDevice ("QIn 2");
        dm().createVirtualMidiOutputDevice ("QOut 1");
        dm().createVirtualMidiOutputDevice ("QOut 2");

        // An audio "Vox" and a MIDI "Keys", the playback context allocated, no undo history.
        while (! te::getAudioTracks (edit()).isEmpty())
            edit().deleteTrack (te::getAudioTracks (edit()).getFirst());

        vox = dawsession::addBlankAudioTrack (edit(), "Vox", nullptr);
        keys = dawsession::appendNamedTrack (edit(), "Keys", "midi");
        // recordingInto() follows the current playback context without a null check, so the
        // context has to exist before a test arms anything.
        edit().getTransport().ensureContextAllocated (true);
        // Building the tracks can leave undo steps of its own. Clearing them here means a later
        // look at the history sees only what the commands did.
        edit().getUndoManager().clearUndoHistory();
    }

    void TearDown() override
    {
        SessionTest::TearDown();
        // Restored only after the base has torn down, so nothing done during that teardown can
        // leave changed preferences for the next test.
        dawprefs::live() = savedPrefs;
    }

    te::DeviceManager& dm()             { return engine->getDeviceManager(); }
    // The device pointer is dereferenced unchecked here and in out(), so the index must name an
    // existing port: 0 or 1 for the virtual ones.
    te::MidiInputDevice& in (int i)     { return *dm().getMidiInDevice (i); }
    te::MidiOutputDevice& out (int i)   { return *dm().getMidiOutDevice (i); }

    // Folds a reply into one string, so a single comparison covers both outcomes: {"ok": true}
    // gives "<ok>", anything else gives its error text. A success where a refusal was expected
    // therefore shows up as "<ok>" in the failure message.
    static juce::String errorOf (const juce::var& reply)
    {
        return (bool) reply["ok"] ? juce::String ("<ok>") : reply["error"].toString();
    }

    /** The last status line the session showed. */
    juce::String status() const
    {
        // Held across both the size and the element read, so the index still fits the array when
        // it is used. The returned string is built before the lock is released.
        const juce::ScopedLock sl (host.lock);
        return host.lines.isEmpty() ? juce::String() : host.lines[host.lines.size() - 1];
    }

    // Both tracks belong to the edit and are only borrowed here, so they must not be used once the
    // session is gone.
    te::AudioTrack* keys = nullptr;
    te::AudioTrack* vox = nullptr;
    dawprefs::Prefs savedPrefs;
};

TEST_F (CoreMidiDevices, MidiInputSettingsApplyInOrderAndStopAtTheFirstBadValue)
{
    // Each row breaks one rule: no device, an unknown device, a channel list with nothing in 1..16
    // (0 and 17 lie just outside), a forced channel past 16, and an unknown record mode.
    const struct { const char* args; const char* error; } refusals[] {
        { "{}", "midi_input.set needs device (a midi_inputs[].name)" },
        { R"({"device":"Nope"})", "no MIDI input 'Nope' (read daw_edit_state.midi_inputs)" },
        { R"({"device":"QIn 1","channels":[0,17]})", "channels must list at least one of 1..16 (or \"all\")" },
        { R"({"device":"QIn 1","force_channel":17})", "force_channel is 0 (keep) or 1..16" },
        { R"({"device":"QIn 1","record_mode":"stack"})", "record_mode is merge | replace | new" },
    };

    for (auto& r : refusals)
        EXPECT_EQ (errorOf (run ("midi_input.set", r.args)), r.error) << r.args;

    in (0).setChannelAllowed (5, false);
    // Channel 5 was switched off directly just before, so the loop below proves that "ALL" really
    // opened the channels and did not just find them open. The capitals also show that the word is
    // matched whatever its case.
    const auto all = run ("midi_input.set", R"({"device":"QIn 1","channels":"ALL","record_mode":"replace","note_low":10,"note_high":100})");
    // The whole reply is compared as text, so an extra, missing or reordered property fails too.
    EXPECT_EQ (juce::JSON::toString (all, true),
               R"({"ok": true, "record_mode": "replace", "input_quantize": "off", "note_low": 10, "note_high": 100})");
    for (int channel = 1; channel <= 16; ++channel)
        EXPECT_TRUE (in (0).isChannelAllowed (channel)) << channel;

    // Switched off first, then refused: the switch stays, and is remembered.
    EXPECT_EQ (errorOf (run ("midi_input.set", R"({"device":"QIn 1","enabled":false,"note_low":80,"note_high":20})")),
               "note_high must be >= note_low");
    EXPECT_FALSE (in (0).isEnabled());
    EXPECT_TRUE (dawprefs::live().midiInputsOff.contains ("QIn 1"));
    // juce::Range leaves out its end, so the accepted notes 10 to 100 read back as 10, 101. The
    // refused pair 80 and 20 must leave no trace, not even its lower note.
    EXPECT_EQ (in (0).getNoteFilterRange(), juce::Range<int> (10, 101)) << "the refused range changed nothing";
}

TEST_F (CoreMidiDevices, AMidiOutputIsRoutedAsOneStepAndUndone)
{
    // Gives "Default" a definite port to resolve to, since the reply is compared with that port's
    // name below.
    dm().setDefaultMidiOutDevice (0);

    const auto toDefault = run ("midi_output.set", R"({"track":"Keys","device":"Default"})");
    EXPECT_EQ (errorOf (toDefault), "<ok>");
    EXPECT_TRUE (keys->getOutput().usesDefaultMidiOut());
    // The reply names the port the default resolves to, not the word "Default", while the track
    // itself keeps following the default.
    EXPECT_EQ (toDefault["midi_output"].toString(), dm().getDefaultMidiOutDevice()->getName());

    EXPECT_EQ (errorOf (run ("midi_output.set", R"({"track":"Keys","device":"nope"})")),
               R"(midi_output.set: no MIDI output called "nope" - the ports are: QOut 1, QOut 2. "default" is the default MIDI output, "none" the track's own instrument)");

    // Drops the step left by routing to the default, so the description check below counts this
    // one command only.
    edit().getUndoManager().clearUndoHistory();
    const auto toPort = run ("midi_output.set", R"({"track":"Keys","device":"QOut 2"})");
    EXPECT_EQ (toPort["midi_output"].toString(), "QOut 2");
    EXPECT_EQ (dawsession::trackMidiOutputName (*keys), "QOut 2");
    // The join shows the number of steps as well as the name: a second step would add a "|" and
    // another description.
    EXPECT_EQ (edit().getUndoManager().getUndoDescriptions().joinIntoString ("|"), "set MIDI output");

    ASSERT_TRUE (edit().getUndoManager().undo());
    EXPECT_TRUE (keys->getOutput().usesDefaultMidiOut()) << "back to where it was";

    EXPECT_EQ (errorOf (run ("midi_output.set", R"({"track":"Vox","device":"QOut 1"})")),
               "Vox is an audio track " + emDash + " a MIDI output routes a MIDI track's notes");
    // An audio track is refused a port but may be given "none", which leaves it on its default
    // audio output.
    EXPECT_EQ (errorOf (run ("midi_output.set", R"({"track":"Vox","device":"NONE"})")), "<ok>");
    EXPECT_TRUE (vox->getOutput().usesDefaultAudioOut());
}

TEST_F (CoreMidiDevices, MidiSyncSwitchesWhatIsGivenAndSaysSo)
{
    const auto none = run ("midi_sync.set", "{}");
    // Without a device the command addresses every output, so touched is 2 even though no switch
    // was given. It counts the outputs addressed, not the changes made.
    EXPECT_EQ (juce::JSON::toString (none, true), R"({"ok": true, "touched": 2})");
    EXPECT_EQ (status(), "MIDI sync: no change");

    EXPECT_EQ (errorOf (run ("midi_sync.set", R"({"clock":true,"mmc":false})")), "<ok>");
    EXPECT_EQ (status(), "MIDI clock on, MMC off (all outputs)");
    EXPECT_TRUE (out (0).isSendingClock() && out (1).isSendingClock());

    const auto mtc = run ("midi_sync.set", R"({"device":"QOut 1","timecode":true})");
    // Naming a device narrows the command to that output, so touched falls to 1 and QOut 2 must
    // stay without timecode.
    EXPECT_EQ ((int) mtc["touched"], 1);
    EXPECT_EQ (status(), "MIDI MTC on -> QOut 1");
    EXPECT_TRUE (out (0).isSendingTimecode());
    EXPECT_FALSE (out (1).isSendingTimecode());

    EXPECT_EQ (errorOf (run ("midi_sync.set", R"({"device":"nope"})")),
               R"(midi_sync.set: no MIDI output is named "nope" - the MIDI outputs are QOut 1, QOut 2)");
}

TEST_F (CoreMidiDevices, AClockChangeWhilePlayingRestartsPlaybackOnceAndMmcNone)
{
    auto& transport = edit().getTransport();
    transport.play (false);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return transport.isPlaying(); }, 10000));

    // Taken once playback is running, so any restarts from starting up are already in the
    // baseline. From here the count goes +0 for MMC, +1 for the clock, and stays at +1 when the
    // same clock setting is sent again.
    const int before = edit().getNumPlaybackRestarts();
    EXPECT_EQ (errorOf (run ("midi_sync.set", R"({"mmc":true})")), "<ok>");
    EXPECT_EQ (edit().getNumPlaybackRestarts(), before);
    EXPECT_EQ (errorOf (run ("midi_sync.set", R"({"clock":true})")), "<ok>");
    EXPECT_EQ (edit().getNumPlaybackRestarts(), before + 1);
    EXPECT_EQ (errorOf (run ("midi_sync.set", R"({"clock":true})")), "<ok>");
    EXPECT_EQ (edit().getNumPlaybackRestarts(), before + 1) << "no change, no restart";
    transport.stop (false, false);
}

TEST_F (CoreMidiDevices, AControlSurfaceIsBoundToAConnectedInputAndAttachedAgain)
{
    auto& manager = engine->getExternalControllerManager();
    // The manager belongs to the engine and may already hold a surface. The first one is reused
    // then, and "Desk" is added only when there is none.
    auto* surface = manager.getControllers().isEmpty() ? &manager.addController ("Desk", te::SurfaceKind::mackieMCU)
                                                       : manager.getControllers().getFirst();
    const auto name = surface->getName();

    EXPECT_EQ (errorOf (run ("control_surface.set", "{}")), "no control surface name");
    EXPECT_EQ (errorOf (run ("control_surface.set", R"({"name":"No Such Desk"})")), "no control surface named No Such Desk");
    EXPECT_EQ (errorOf (run ("control_surface.set", R"({"name":")" + name + R"(","midi_in":"nope"})")),
               R"(control_surface.set: midi_in "nope" is not a connected MIDI input - they are QIn 1, QIn 2)");
    EXPECT_EQ (errorOf (run ("control_surface.set", R"({"name":")" + name + R"(","midi_out":"QIn 1"})")),
               R"(control_surface.set: midi_out "QIn 1" is not a connected MIDI output - they are QOut 1, QOut 2)");

    // Detached on purpose: with no current edit beforehand, finding this edit there afterwards
    // shows that the command attached it.
    manager.detachFromEdit (&edit());
    ASSERT_EQ (manager.getCurrentEdit(), nullptr);
    EXPECT_EQ (errorOf (run ("control_surface.set", R"({"name":")" + name + R"(","enabled":true,"midi_in":"QIn 1","midi_out":"QOut 2"})")), "<ok>");
    EXPECT_EQ (status(), "Control surface: " + name + " -> QIn 1");
    EXPECT_TRUE (surface->isEnabled());
    EXPECT_EQ (surface->getMidiInputDevice (0), "QIn 1");
    EXPECT_EQ (surface->getBackChannelDevice (0), "QOut 2");
    EXPECT_EQ (manager.getCurrentEdit(), &edit()) << "attached again to the edit";

    EXPECT_EQ (errorOf (run ("control_surface.set", R"({"name":")" + name + R"(","enabled":false})")), "<ok>");
    EXPECT_EQ (status(), "Control surface: " + name + " unbound");
    EXPECT_FALSE (surface->isEnabled());
    // The input was bound to QIn 1 by the call above, so the empty name is a real change and not
    // the starting state.
    EXPECT_EQ (surface->getMidiInputDevice (0), "") << "switching off unbinds its input too";
}

//==============================================================================
namespace core_midi_devices_tests_detail
{
    /** The MIDI inputs recording into the track. */
    juce::StringArray recordingInto (te::Edit& edit, te::AudioTrack& track)
    {
        juce::StringArray names;

        // An input counts only if it is MIDI, is routed to this track and is armed on it. One that
        // is routed but not armed is left out. Names come in the context's order, which the tests
        // compare as joined text.
        for (auto* input : edit.getTransport().getCurrentPlaybackContext()->getAllInputs())
            if (input->isMidi() && input->hasTarget (track.itemID) && input->isRecordingEnabled (track.itemID))
                names.add (input->owner.getName());

        return names;
    }

    // The bridge may not exist, so the null test has to come first. A bridge that holds the right
    // port number without listening does not count.
    bool listensOn (dawcore::Session& session, int port)
    {
        return session.oscBridge() != nullptr && session.oscBridge()->isListening() && session.oscBridge()->getPort() == port;
    }
}

TEST_F (CoreMidiDevices, ArmingAMidiTrackRoutesAndRecordsEveryInputAndForgetsTheFollowRecord)
{
    // Nothing is armed yet, so this shows that disarming an unarmed track succeeds and is not
    // refused.
    const auto off = run ("midi_input.arm", R"({"track":"Keys","on":false})");
    EXPECT_EQ (errorOf (off), "<ok>");
    EXPECT_EQ (off["armed"], juce::var (false));

    auto& arms = session->recordArms();
    // Both records are planted by hand, as if the session had armed the track itself and still had
    // an arm pending. An explicit arm must clear both.
    arms.implicitArmTrack = "Keys";
    arms.midiFollowPending = "Keys";
    const auto on = run ("midi_input.arm", R"({"track":"Keys"})");
    EXPECT_EQ (juce::JSON::toString (on, true), R"({"ok": true, "armed": true})");
    EXPECT_EQ (recordingInto (edit(), *keys).joinIntoString (","), "QIn 1,QIn 2");
    EXPECT_EQ (in (0).getMonitorMode(), dawsession::preferredMonitorMode());
    EXPECT_EQ (in (1).getMonitorMode(), dawsession::preferredMonitorMode());
    EXPECT_EQ (arms.implicitArmTrack, "") << "armed by the user now";
    EXPECT_EQ (arms.midiFollowPending, "");
    EXPECT_EQ (edit().getUndoManager().getNumActionsInCurrentTransaction(), 0) << "arming is no edit step";

    // Disarming forgets only the could-not-arm half.
    arms.implicitArmTrack = "Keys";
    arms.midiFollowPending = "Keys";
    EXPECT_EQ (run ("midi_input.arm", R"({"track":"Keys","on":false})")["armed"], juce::var (false));
    EXPECT_TRUE (recordingInto (edit(), *keys).isEmpty());
    // This record survives a disarm, unlike the pending one checked next.
    EXPECT_EQ (arms.implicitArmTrack, "Keys");
    EXPECT_EQ (arms.midiFollowPending, "");

    EXPECT_EQ (errorOf (run ("midi_input.arm", R"({"track":"Vox"})")), "Vox is an audio track " + emDash + " MIDI input arms a MIDI track (track.add_midi)");
    EXPECT_EQ (errorOf (run ("midi_input.arm", R"({"track":"Nope"})")), "no track Nope");
}

TEST_F (CoreMidiDevices, OscListensOnTheLoopbackAndKeepsItsPortWhenTheNewOneIsTaken)
{
    EXPECT_EQ (errorOf (run ("osc.set", R"({"port":80})")), "osc.set: port must be 1024-65535");

    // A result of zero or less means no free port was found, and the test cannot go on.
    const int first = qtest::freeUdpPort();
    ASSERT_GT (first, 0);
    EXPECT_EQ (errorOf (run ("osc.set", R"({"enabled":true,"port":)" + juce::String (first) + "}")), "<ok>");
    EXPECT_EQ (status(), "OSC remote: on, port " + juce::String (first));
    EXPECT_EQ (dawsession::getOscConfig (*engine), std::make_pair (true, first));
    EXPECT_TRUE (listensOn (*session, first));

    // The bridge is reachable on 127.0.0.1 at that port: another socket cannot take it.
    juce::DatagramSocket rival (false);
    // With port reuse on, a second bind could succeed beside the bridge and prove nothing. With it
    // off, the failure shows that the port is really held.
    rival.setEnablePortReuse (false);
    EXPECT_FALSE (rival.bindToPort (first, "127.0.0.1"));

    juce::DatagramSocket holder (false);
    // Port 0 lets the system pick a free one. The socket lives to the end of the test, so the same
    // port is still taken for the last attempt below.
    ASSERT_TRUE (holder.bindToPort (0, "127.0.0.1"));
    const auto held = juce::String (holder.getBoundPort());
    const auto keptText = "OSC remote: could not listen on 127.0.0.1:" + held + " (the port is in use) - still listening on port " + juce::String (first);
    EXPECT_EQ (errorOf (run ("osc.set", R"({"enabled":true,"port":)" + held + "}")), "osc.set: " + keptText);
    EXPECT_EQ (status(), keptText);
    // The stored setting must stay with the port that works. Had the refused one been saved, the
    // setting and the listening bridge would disagree.
    EXPECT_EQ (dawsession::getOscConfig (*engine), std::make_pair (true, first));
    EXPECT_TRUE (listensOn (*session, first));

    EXPECT_EQ (errorOf (run ("osc.set", R"({"enabled":false})")), "<ok>");
    EXPECT_EQ (status(), "OSC remote: off");
    EXPECT_FALSE (session->oscBridge() != nullptr && session->oscBridge()->isListening());

    EXPECT_EQ (errorOf (run ("osc.set", R"({"enabled":true,"port":)" + held + "}")),
               "osc.set: OSC remote: could not listen on 127.0.0.1:" + held + " (the port is in use) - it stays off");
    // Switching off without a port kept the old number, and the failed switch-on changes neither
    // half: still off, still the first port.
    EXPECT_EQ (dawsession::getOscConfig (*engine), std::make_pair (false, first));
}

namespace core_midi_devices_tests_detail
{
    /** A host whose project is behind another: that one's remote listens in its place. */
    struct BehindHost : qtest::KeepingHost
    {
        // With front null there is no other project to hand the remote to. The session in front is
        // borrowed, so the test must clear the pointer before that session is destroyed.
        dawcore::Session* remoteOwner() override { return front; }

        dawcore::Session* front = nullptr;
    };

    class CoreMidiDevicesBehind : public CoreMidiDevices
    {
    protected:
        // Gives the fixture's session this host in place of the usual one. status() still reads
        // the base's host, so it would not show this session's lines.
        dawcore::SessionHost& hostForSession() override { return behind; }

        BehindHost behind;
    };
}

TEST_F (CoreMidiDevicesBehind, OscSetInABackgroundProjectHasTheProjectOnScreenListen)
{
    // Declared before the session that uses it, so it is destroyed after it.
    qtest::KeepingHost frontHost;
    auto front = dawcore::Session::open (*engine, home().getChildFile ("Front"), frontHost);
    ASSERT_NE (front, nullptr);
    behind.front = front.get();

    const int port = qtest::freeUdpPort();
    const auto reply = run ("osc.set", R"({"enabled":true,"port":)" + juce::String (port) + "}");
    EXPECT_EQ (errorOf (reply), "<ok>");
    EXPECT_EQ (reply["note"].toString(), "this project is in the background: the project on screen is the one that listens");
    // The setting is stored on the engine, which both projects share. That is how a command sent
    // to one can decide what the other listens on.
    EXPECT_EQ (dawsession::getOscConfig (*engine), std::make_pair (true, port));
    EXPECT_TRUE (listensOn (*front, port));
    EXPECT_FALSE (session->oscBridge() != nullptr && session->oscBridge()->isListening()) << "the background project never listens";

    // Cleared before the front session goes, because the background session lives on into TearDown
    // and could otherwise be handed a dangling pointer.
    behind.front = nullptr;
    front.reset();
}
