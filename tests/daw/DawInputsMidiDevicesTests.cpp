// The engine-wide MIDI settings, headless against the engine's virtual MIDI ports: an
// input's filters and recording choices, a track's MIDI output, MIDI sync with MMC kept for
// the next start, and the OSC remote's stored settings.
#include "daw/app/Prefs.h"
#include "daw/session/DawArp.h"
#include "daw/session/DawSessionDevices.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/devices/MidiOutputDevice.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Engine.h"
#include "engine/model/PropertyStorage.h"
#include "engine/model/TrackOutput.h"
#include "engine/model/surfaces/ControlSurface.h"
#include "engine/model/surfaces/ExternalController.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "tests/support/EditFixture.h"
#include "tests/support/StandInRecord.h"

namespace
{
    namespace te = tracktion::engine;

    // Gives each test an engine with a virtual input called Keys, default preferences and a
    // preferences file in the temporary home. Settings go in as JSON through apply() and are
    // checked on the device itself, in the stored properties or in the preferences.
    class DawInputsMidiDevices : public qtest::EditTest
    {
    protected:
        dawprefs::Prefs savedPrefs;
        juce::File prefsFile;
        std::unique_ptr<qtest::ScopedEnv> prefsEnv;
        // Not owned here: it points at the device that the engine's device manager created, so it
        // is valid only while that engine and device exist.
        te::MidiInputDevice* keys = nullptr;

        void SetUp() override
        {
            EditTest::SetUp();
            savedPrefs = dawprefs::live();
            // Starts from default preferences, after the process-wide ones were copied, so an
            // input switched off elsewhere cannot affect a test.
            dawprefs::live() = {};
            prefsFile = home().getChildFile ("prefs.json");
            // Redirects preference writes to the temporary home for as long as this object lives.
            // It has to be in place before a test changes a setting that is saved.
            prefsEnv = std::make_unique<qtest::ScopedEnv> ("QUORVEL_PREFS_FILE", prefsFile.getFullPathName());
            keys = &dm().createVirtualMidiDevice ("Keys");
        }

        void TearDown() override
        {
            dawprefs::live() = savedPrefs;
            // The override ends while the temporary home is still set up, before the base class
            // tears its part down.
            prefsEnv.reset();
            EditTest::TearDown();
        }

        te::DeviceManager& dm() { return engine->getDeviceManager(); }

        juce::Result apply (const juce::String& json)
        {
            return dawsession::setMidiInputSettings (*engine, "Keys", juce::JSON::parse (json));
        }

        // Lists the allowed channels, counted from 1, as text such as "1,2,3", so one comparison
        // covers all sixteen.
        juce::String allowedChannels()
        {
            juce::StringArray on;
            for (int c = 1; c <= 16; ++c)
                if (keys->isChannelAllowed (c))
                    on.add (juce::String (c));
            return on.joinIntoString (",");
        }

        // Returns an empty string if nothing has been stored for the input yet, so a before and
        // after comparison also works on a fresh device.
        juce::String storedProps()
        {
            auto xml = engine->getPropertyStorage().getXmlPropertyItem (te::SettingID::midiin, "Keys");
            return xml != nullptr ? xml->toString() : juce::String();
        }
    };
}

TEST_F (DawInputsMidiDevices, ChannelsAndNoteRangesFollowTheirRules)
{
    // The expected channels and notes are the device's state after the row, not just what the row
    // sets. end is exclusive, so 0 to 128 covers notes 0 to 127.
    struct Case { const char* settings; const char* error; const char* channels; int low, end; };
    // The rows run in order on one device and build on each other. Row one drops 0 and 17 and
    // keeps 3; the two refused rows after it leave 3 in place. A note_low of 200 is clamped to 127
    // and a note_high of 300 to 127, giving an end of 128. The refused pair 60 and 59 leaves 10 to
    // 128 standing.
    const Case cases[] {
        { R"({"channels":["0",17,3]})", "", "3", 0, 128 },
        { R"({"channels":[0,17]})", "channels must list at least one of 1..16 (or \"all\")", "3", 0, 128 },
        { R"({"channels":"x"})", "channels: \"all\" or an array of 1..16", "3", 0, 128 },
        { R"({"channels":"ALL"})", "", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", 0, 128 },
        { R"({"note_low":200})", "", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", 127, 128 },
        { R"({"note_low":10,"note_high":300})", "", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", 10, 128 },
        { R"({"note_low":60,"note_high":59})", "note_high must be >= note_low", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", 10, 128 },
        { R"({"force_channel":17})", "force_channel is 0 (keep) or 1..16", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", 10, 128 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.settings);
        const auto result = apply (c.settings);
        EXPECT_EQ (result.getErrorMessage(), c.error);
        EXPECT_EQ (allowedChannels(), c.channels);
        EXPECT_EQ (keys->getNoteFilterRange(), juce::Range<int> (c.low, c.end));
    }

    EXPECT_EQ (dawsession::setMidiInputSettings (*engine, "Nope", juce::JSON::parse ("{}")).getErrorMessage(),
               "no MIDI input 'Nope' (read daw_edit_state.midi_inputs)");
}

TEST_F (DawInputsMidiDevices, RecordingChoicesAndAFailureThatStopsHalfWay)
{
    // Out-of-range times are clamped, not refused: 900 ms becomes 500 and -3 ms becomes 0.
    ASSERT_TRUE (apply (R"({"record_mode":"replace","input_quantize":"1/16","velocity_override":true,
                             "adjust_ms":900,"min_length_ms":-3,"force_channel":4})").wasOk());
    EXPECT_FALSE (keys->isMergingRecordings());
    EXPECT_TRUE (keys->isReplacingExistingClips());
    EXPECT_EQ (keys->getQuantisationType(), "1/16");
    EXPECT_TRUE (keys->isOverridingNoteVelocities());
    EXPECT_DOUBLE_EQ (keys->getManualAdjustmentMs(), 500.0);
    EXPECT_DOUBLE_EQ (keys->getMinimumLengthMs(), 0.0);
    EXPECT_EQ (keys->getChannelToUse(), 4);

    // The word is matched without regard to case, and off is held on the device as an empty type.
    ASSERT_TRUE (apply (R"({"input_quantize":"OFF"})").wasOk());
    EXPECT_EQ (keys->getQuantisationType(), "");
    EXPECT_TRUE (apply (R"({"input_quantize":"sometimes"})").getErrorMessage().startsWith ("input_quantize must be one of: off, "));

    // Settings take effect one by one. The input is already disabled and limited to channel 3 when
    // record_mode is refused, and those changes stay on the live device, but nothing is stored.
    // Case matters for record_mode: "Merge" is refused while "merge" works.
    const auto saved = storedProps();
    EXPECT_EQ (apply (R"({"enabled":false,"channels":[3],"record_mode":"Merge"})").getErrorMessage(), "record_mode is merge | replace | new");
    EXPECT_FALSE (keys->isEnabled());
    EXPECT_EQ (allowedChannels(), "3");
    EXPECT_EQ (storedProps(), saved) << "a failure leaves the device's properties unsaved";

    ASSERT_TRUE (apply (R"({"record_mode":"merge"})").wasOk());
    EXPECT_TRUE (keys->isMergingRecordings());
    EXPECT_FALSE (keys->isReplacingExistingClips());
    // This call named no channels, yet the channel filter is among the stored properties, so a
    // successful call saves more than the settings it was given.
    EXPECT_TRUE (storedProps().contains ("disallowedChannels"));
}

TEST_F (DawInputsMidiDevices, DisablingAnInputIsKeptInThePreferencesOnce)
{
    ASSERT_TRUE (apply (R"({"enabled":false})").wasOk());
    // Both copies are checked, the live preferences and the file read back from disk, since the
    // choice must outlast the process.
    EXPECT_EQ (dawprefs::live().midiInputsOff, juce::StringArray ("Keys"));
    EXPECT_EQ (dawprefs::load (prefsFile).midiInputsOff, juce::StringArray ("Keys"));

    // A second disable does not write the file again: the marker stays.
    ASSERT_TRUE (prefsFile.appendText ("\nmarker"));
    ASSERT_TRUE (apply (R"({"enabled":false})").wasOk());
    EXPECT_TRUE (prefsFile.loadFileAsString().endsWith ("marker"));
    // The name is held once, however often the input is disabled.
    EXPECT_EQ (dawprefs::live().midiInputsOff.size(), 1);

    ASSERT_TRUE (apply (R"({"enabled":true})").wasOk());
    EXPECT_TRUE (keys->isEnabled());
    // Enabling removes the name again and writes the file, so the next load finds no disabled
    // inputs.
    EXPECT_TRUE (dawprefs::load (prefsFile).midiInputsOff.isEmpty());
}

TEST_F (DawInputsMidiDevices, MidiSyncSetsEveryOutputAndKeepsMmcForTheNextStart)
{
    auto& a = dm().createVirtualMidiOutputDevice ("Sync A");
    auto& b = dm().createVirtualMidiOutputDevice ("Sync B");
    const int restarts = edit->getNumPlaybackRestarts();

    // An empty name addresses every output, and a nullopt leaves that setting as it is. The return
    // value is the number of outputs matched.
    EXPECT_EQ (dawsession::setMidiSync (*engine, {}, std::nullopt, std::nullopt, true), dm().getNumMidiOutDevices());
    EXPECT_TRUE (a.isSendingMMC());
    EXPECT_TRUE (b.isSendingMMC());
    EXPECT_EQ (edit->getNumPlaybackRestarts(), restarts) << "MMC alone restarts nothing";
    EXPECT_TRUE ((bool) engine->getPropertyStorage().getPropertyItem (te::SettingID::midiout, "mmc_Sync A", false));

    // Imitates a restart: the flag is cleared on the device only, so the value can come back from
    // nowhere but the property storage.
    a.setSendingMMC (false);
    dawsession::restoreMidiSyncMmc (*engine);
    EXPECT_TRUE (a.isSendingMMC()) << "the next start reads it back";

    // A name limits the change to that one output, so A must stay without clock. An unknown name
    // matches nothing and returns 0.
    EXPECT_EQ (dawsession::setMidiSync (*engine, "Sync B", true, true, std::nullopt), 1);
    EXPECT_TRUE (b.isSendingClock());
    EXPECT_TRUE (b.isSendingTimecode());
    EXPECT_FALSE (a.isSendingClock());
    EXPECT_EQ (dawsession::setMidiSync (*engine, "Nope", true, std::nullopt, std::nullopt), 0);
}

TEST_F (DawInputsMidiDevices, MidiOutputsByNameAndTheWordsThatNeedNone)
{
    // Runs before any virtual output is created, because the message differs once there are ports
    // to list.
    const auto none = dawsession::midiOutputProblem (*engine, "Synth");
    EXPECT_TRUE (none.startsWith ("no MIDI output called \"Synth\"")) << none;
    EXPECT_TRUE (none.contains ("this machine has no MIDI output ports (midi_outputs is empty)")) << none;

    // These words need no port, so they raise no problem even on a machine without outputs. Case
    // and surrounding spaces are ignored.
    for (auto* fine : { " Default ", "MIDI", "none", "", "Internal" })
        EXPECT_EQ (dawsession::midiOutputProblem (*engine, fine), "") << fine;

    auto& synth = dm().createVirtualMidiOutputDevice ("Synth Port");
    // Port names are matched the same way, trimmed and without regard to case; the result is the
    // device itself.
    EXPECT_EQ (dawsession::midiOutputNamed (*engine, " synth port "), &synth);
    EXPECT_EQ (dawsession::midiOutputProblem (*engine, "Synth Port"), "");
    EXPECT_TRUE (dawsession::midiOutputProblem (*engine, "Other").contains ("the ports are: Synth Port"));

    auto& track = *te::getAudioTracks (*edit)[0];
    dawsession::setTrackMidiOutput (track, "synth port");
    // The track keeps the device's ID, not the name as typed.
    EXPECT_EQ (track.getOutput().getOutputName(), synth.getDeviceID());
    dawsession::setTrackMidiOutput (track, "Nope");
    EXPECT_EQ (track.getOutput().getOutputName(), synth.getDeviceID()) << "an unknown name changes nothing";
    dawsession::setTrackMidiOutput (track, "default");
    EXPECT_TRUE (track.getOutput().usesDefaultMidiOut());
    // "none" takes the track off MIDI and back to the default audio output, whereas "default"
    // chose the default MIDI output.
    dawsession::setTrackMidiOutput (track, " None ");
    EXPECT_TRUE (track.getOutput().usesDefaultAudioOut());
}

TEST_F (DawInputsMidiDevices, OscSettingsAreReadBackAsStored)
{
    // With nothing stored, OSC is off on port 9000. The pair holds the on state first, then the
    // port.
    EXPECT_EQ (dawsession::getOscConfig (*engine), std::make_pair (false, 9000));
    dawsession::setOscConfig (*engine, { true, 9123 });
    EXPECT_EQ (dawsession::getOscConfig (*engine), std::make_pair (true, 9123));
    EXPECT_FALSE (dawsession::setControlSurface (*engine, "No Such Surface", true, std::nullopt, std::nullopt));
}

TEST_F (DawInputsMidiDevices, AControlSurfaceTakesItsPortsAndReleasesItsInputWhenSwitchedOff)
{
    // The surface has to be registered first, as setControlSurface looks it up by name and returns
    // false for an unknown one.
    auto& surface = engine->getExternalControllerManager().addController ("Desk", te::SurfaceKind::mackieMCU);
    ASSERT_TRUE (dawsession::setControlSurface (*engine, "Desk", true, juce::String ("Keys"), juce::String ("Back")));
    EXPECT_TRUE (surface.isEnabled());
    EXPECT_EQ (surface.getMidiInputDevice (0), "Keys");
    EXPECT_EQ (surface.getBackChannelDevice (0), "Back");

    // No ports are given, yet the input is cleared as part of switching off. The back channel
    // keeps its device.
    ASSERT_TRUE (dawsession::setControlSurface (*engine, "Desk", false, std::nullopt, std::nullopt));
    EXPECT_FALSE (surface.isEnabled());
    EXPECT_EQ (surface.getMidiInputDevice (0), "") << "switching off releases the input";
    EXPECT_EQ (surface.getBackChannelDevice (0), "Back");
}
