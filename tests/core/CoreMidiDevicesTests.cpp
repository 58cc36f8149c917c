// The MIDI hardware commands on a headless session: one input's settings, a track's MIDI
// output and clock / timecode / MMC and a control surface bound to the ports, on the fake
// audio device with two virtual MIDI inputs ("QIn 1", "QIn 2") and two virtual MIDI outputs
// ("QOut 1", "QOut 2").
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

namespace core_midi_devices_tests_detail
{
    namespace te = tracktion::engine;

    const juce::String emDash = juce::String::fromUTF8 ("\xe2\x80\x94");
}

using namespace core_midi_devices_tests_detail;

class CoreMidiDevices : public qtest::SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        savedPrefs = dawprefs::live();
        ASSERT_NE (qtest::openFakeAudioDevice (dm().deviceManager, {}), nullptr);
        dm().createVirtualMidiDevice ("QIn 1");
        dm().createVirtualMidiDevice ("QIn 2");
        dm().createVirtualMidiOutputDevice ("QOut 1");
        dm().createVirtualMidiOutputDevice ("QOut 2");

        // An audio "Vox" and a MIDI "Keys", the playback context allocated, no undo history.
        while (! te::getAudioTracks (edit()).isEmpty())
            edit().deleteTrack (te::getAudioTracks (edit()).getFirst());

        vox = dawsession::addBlankAudioTrack (edit(), "Vox", nullptr);
        keys = dawsession::appendNamedTrack (edit(), "Keys", "midi");
        edit().getTransport().ensureContextAllocated (true);
        edit().getUndoManager().clearUndoHistory();
    }

    void TearDown() override
    {
        SessionTest::TearDown();
        dawprefs::live() = savedPrefs;
    }

    te::DeviceManager& dm()             { return engine->getDeviceManager(); }
    te::MidiInputDevice& in (int i)     { return *dm().getMidiInDevice (i); }
    te::MidiOutputDevice& out (int i)   { return *dm().getMidiOutDevice (i); }

    static juce::String errorOf (const juce::var& reply)
    {
        return (bool) reply["ok"] ? juce::String ("<ok>") : reply["error"].toString();
    }

    /** The last status line the session showed. */
    juce::String status() const
    {
        const juce::ScopedLock sl (host.lock);
        return host.lines.isEmpty() ? juce::String() : host.lines[host.lines.size() - 1];
    }

    te::AudioTrack* keys = nullptr;
    te::AudioTrack* vox = nullptr;
    dawprefs::Prefs savedPrefs;
};

TEST_F (CoreMidiDevices, MidiInputSettingsApplyInOrderAndStopAtTheFirstBadValue)
{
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
    const auto all = run ("midi_input.set", R"({"device":"QIn 1","channels":"ALL","record_mode":"replace","note_low":10,"note_high":100})");
    EXPECT_EQ (juce::JSON::toString (all, true),
               R"({"ok": true, "record_mode": "replace", "input_quantize": "off", "note_low": 10, "note_high": 100})");
    for (int channel = 1; channel <= 16; ++channel)
        EXPECT_TRUE (in (0).isChannelAllowed (channel)) << channel;

    // Switched off first, then refused: the switch stays, and is remembered.
    EXPECT_EQ (errorOf (run ("midi_input.set", R"({"device":"QIn 1","enabled":false,"note_low":80,"note_high":20})")),
               "note_high must be >= note_low");
    EXPECT_FALSE (in (0).isEnabled());
    EXPECT_TRUE (dawprefs::live().midiInputsOff.contains ("QIn 1"));
    EXPECT_EQ (in (0).getNoteFilterRange(), juce::Range<int> (10, 101)) << "the refused range changed nothing";
}

TEST_F (CoreMidiDevices, AMidiOutputIsRoutedAsOneStepAndUndone)
{
    dm().setDefaultMidiOutDevice (0);

    const auto toDefault = run ("midi_output.set", R"({"track":"Keys","device":"Default"})");
    EXPECT_EQ (errorOf (toDefault), "<ok>");
    EXPECT_TRUE (keys->getOutput().usesDefaultMidiOut());
    EXPECT_EQ (toDefault["midi_output"].toString(), dm().getDefaultMidiOutDevice()->getName());

    EXPECT_EQ (errorOf (run ("midi_output.set", R"({"track":"Keys","device":"nope"})")),
               R"(midi_output.set: no MIDI output called "nope" - the ports are: QOut 1, QOut 2. "default" is the default MIDI output, "none" the track's own instrument)");

    edit().getUndoManager().clearUndoHistory();
    const auto toPort = run ("midi_output.set", R"({"track":"Keys","device":"QOut 2"})");
    EXPECT_EQ (toPort["midi_output"].toString(), "QOut 2");
    EXPECT_EQ (dawsession::trackMidiOutputName (*keys), "QOut 2");
    EXPECT_EQ (edit().getUndoManager().getUndoDescriptions().joinIntoString ("|"), "set MIDI output");

    ASSERT_TRUE (edit().getUndoManager().undo());
    EXPECT_TRUE (keys->getOutput().usesDefaultMidiOut()) << "back to where it was";

    EXPECT_EQ (errorOf (run ("midi_output.set", R"({"track":"Vox","device":"QOut 1"})")),
               "Vox is an audio track " + emDash + " a MIDI output routes a MIDI track's notes");
    EXPECT_EQ (errorOf (run ("midi_output.set", R"({"track":"Vox","device":"NONE"})")), "<ok>");
    EXPECT_TRUE (vox->getOutput().usesDefaultAudioOut());
}

TEST_F (CoreMidiDevices, MidiSyncSwitchesWhatIsGivenAndSaysSo)
{
    const auto none = run ("midi_sync.set", "{}");
    EXPECT_EQ (juce::JSON::toString (none, true), R"({"ok": true, "touched": 2})");
    EXPECT_EQ (status(), "MIDI sync: no change");

    EXPECT_EQ (errorOf (run ("midi_sync.set", R"({"clock":true,"mmc":false})")), "<ok>");
    EXPECT_EQ (status(), "MIDI clock on, MMC off (all outputs)");
    EXPECT_TRUE (out (0).isSendingClock() && out (1).isSendingClock());

    const auto mtc = run ("midi_sync.set", R"({"device":"QOut 1","timecode":true})");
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
    auto* surface = manager.getControllers().isEmpty() ? &manager.addController ("Desk", te::SurfaceKind::mackieMCU)
                                                       : manager.getControllers().getFirst();
    const auto name = surface->getName();

    EXPECT_EQ (errorOf (run ("control_surface.set", "{}")), "no control surface name");
    EXPECT_EQ (errorOf (run ("control_surface.set", R"({"name":"No Such Desk"})")), "no control surface named No Such Desk");
    EXPECT_EQ (errorOf (run ("control_surface.set", R"({"name":")" + name + R"(","midi_in":"nope"})")),
               R"(control_surface.set: midi_in "nope" is not a connected MIDI input - they are QIn 1, QIn 2)");
    EXPECT_EQ (errorOf (run ("control_surface.set", R"({"name":")" + name + R"(","midi_out":"QIn 1"})")),
               R"(control_surface.set: midi_out "QIn 1" is not a connected MIDI output - they are QOut 1, QOut 2)");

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
    EXPECT_EQ (surface->getMidiInputDevice (0), "") << "switching off unbinds its input too";
}
