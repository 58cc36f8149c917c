// What a track records from and hears, on a headless session, on the fake audio device (two
// stereo inputs) and two virtual MIDI inputs; and the device's input channels.
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawInputs.h"
#include "daw/snapshot/SessionDeviceLists.h"
#include "daw/snapshot/TrackQueries.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/FakeAudioDevice.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/WaveInputDevice.h"
#include "engine/devices/WaveOutputDevice.h"
#include "engine/inputs/InputDeviceInstance.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"

namespace core_inputs_tests
{
    namespace te = tracktion::engine;

    /** "Vox" (audio) and "Keys" (MIDI) on a session whose host keeps its inputs open, the
        playback context allocated and no undo history. */
    class CoreInputsCommands : public qtest::SessionTest
    {
    protected:
        // Both tracks belong to the edit; the pointers are set in SetUp and are null before it.
        te::AudioTrack* vox = nullptr;
        te::AudioTrack* keys = nullptr;

        // The steps build on each other: the device and the virtual MIDI inputs exist before the
        // playback context is allocated, so that its input list holds them, and the tests find the
        // inputs through that context.
        void SetUp() override
        {
            qtest::SessionTest::SetUp();

            // A failed ASSERT in the base class only returns from the base's SetUp, so it has to
            // be asked about here before the edit is used.
            if (HasFatalFailure())
                return;

            openDevice (4);     // two stereo inputs
            dm().createVirtualMidiDevice ("Keys A");
            dm().createVirtualMidiDevice ("Keys B");

            vox = dawsession::addBlankAudioTrack (edit(), "Vox", nullptr);
            keys = dawsession::appendNamedTrack (edit(), "Keys", "midi");
            edit().getTransport().ensureContextAllocated (true);
            host.inputsOpen = true;
            // Done last, so that the undo steps a test reads come from the commands it ran itself.
            edit().getUndoManager().clearUndoHistory();
        }

        te::DeviceManager& dm() { return engine->getDeviceManager(); }

        // Opens a fake device with the given number of input channels. Tests call it again to go
        // on with another channel count. It returns void because ASSERT requires that.
        void openDevice (int inputs)
        {
            qtest::FakeAudioDeviceOptions o;
            o.numInputChannels = inputs;
            ASSERT_NE (qtest::openFakeAudioDevice (dm().deviceManager, o), nullptr);
        }

        // Success gives the marker "<ok>" and not an empty string, so a refusal that came without
        // a message cannot pass for success.
        static juce::String errorOf (const juce::var& reply)
        {
            return (bool) reply["ok"] ? juce::String ("<ok>") : reply["error"].toString();
        }

        /** The last status line the host was shown. */
        juce::String status() const
        {
            // The host's lines are read under the host's own lock, and an empty list gives an
            // empty string instead of an index of -1.
            const juce::ScopedLock sl (host.lock);
            return host.lines.isEmpty() ? juce::String() : host.lines[host.lines.size() - 1];
        }

        /** The names of the MIDI inputs that feed the track. */
        juce::StringArray midiInputsOf (te::AudioTrack& track)
        {
            // Goes through the inputs of the current playback context, so the context must be
            // allocated. Audio inputs are passed over even when they feed the track, and the names
            // keep the context's order.
            juce::StringArray names;

            for (auto* input : edit().getTransport().getCurrentPlaybackContext()->getAllInputs())
                if (input->isMidi() && input->hasTarget (track.itemID))
                    names.add (input->owner.getName());

            return names;
        }

        // Taken from the device manager instead of being written out, as the name depends on the
        // device; at least one audio input must be open.
        juce::String firstWaveInput() { return dm().getWaveInDevice (0)->getName(); }
    };
}

using namespace core_inputs_tests;

TEST_F (CoreInputsCommands, AnAudioInputIsRoutedClearedAndTakenBackByOneUndo)
{
    ASSERT_GE (dm().getNumWaveInDevices(), 2);
    const auto first = firstWaveInput();
    EXPECT_EQ (errorOf (run ("track.set_input", R"({"track":"Vox","input":")" + first + R"("})")), "<ok>");
    EXPECT_EQ (status(), "input: " + first);
    EXPECT_EQ (dawsession::trackInputName (edit(), *vox), first);

    // Armed on that input: an unknown input leaves the track without one, and one undo
    // gives back the input and the arm.
    for (auto* input : edit().getTransport().getCurrentPlaybackContext()->getAllInputs())
        if (input->hasTarget (vox->itemID))
            input->setRecordingEnabled (vox->itemID, true);

    EXPECT_EQ (errorOf (run ("track.set_input", R"({"track":"Vox","input":"Nope"})")), "no such audio input (see snapshot audio_inputs)");
    EXPECT_EQ (dawsession::trackInputName (edit(), *vox), "");
    // Taking the old input away is a single undo step with its own name, although the command was
    // answered with an error.
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "set track input");

    edit().getUndoManager().undo();
    EXPECT_EQ (dawsession::trackInputName (edit(), *vox), first);
    // The inputs are looked up again after the undo, and it is enough that one of those feeding
    // the track is armed.
    bool armed = false;
    for (auto* input : edit().getTransport().getCurrentPlaybackContext()->getAllInputs())
        armed = armed || (input->hasTarget (vox->itemID) && input->isRecordingEnabled (vox->itemID));
    EXPECT_TRUE (armed);

    EXPECT_EQ (errorOf (run ("track.set_input", R"({"track":"Vox","input":""})")), "<ok>");
    EXPECT_EQ (status(), "input cleared");
    EXPECT_EQ (dawsession::trackInputName (edit(), *vox), "");
}

TEST_F (CoreInputsCommands, InputCommandsRefuseWhatTheyCannotDo)
{
    const auto input = firstWaveInput();
    // The expected text holds a dash outside ASCII, which is why it is converted from UTF-8
    // explicitly.
    EXPECT_EQ (errorOf (run ("track.set_input", R"({"track":"Keys","input":")" + input + R"("})")),
               juce::String::fromUTF8 ("Keys is a MIDI track \xe2\x80\x94 it records MIDI (record.arm); an audio input goes on an audio track"));
    EXPECT_EQ (errorOf (run ("track.set_input", R"({"track":"Nope","input":""})")), "no such track");
    EXPECT_EQ (errorOf (run ("track.set_midi_input", R"({"track":"Vox","input":"ALL"})")), "'Vox' is an audio track - track.set_input routes those");
    EXPECT_EQ (errorOf (run ("track.set_midi_input", R"({"track":"Keys","input":"Piano"})")), "no MIDI input 'Piano' (read daw_edit_state.midi_inputs)");
    EXPECT_EQ (errorOf (run ("track.set_midi_input", R"({"input":"ALL"})")), "needs a track");
    EXPECT_EQ (errorOf (run ("track.set_monitor", R"({"track":"Nope","monitor":"in"})")), "no track 'Nope'");
    // The word for the mode called MonitorMode::on is "in"; "on" is refused.
    EXPECT_EQ (errorOf (run ("track.set_monitor", R"({"track":"Vox","monitor":"on"})")), "monitor must be in, auto or off");
    // Nothing has been routed to Vox up to here, so even a valid mode has no destination to be
    // written to.
    EXPECT_EQ (errorOf (run ("track.set_monitor", R"({"track":"Vox","monitor":"in"})")), "'Vox' has no input routed - nothing to monitor");

    // Stands for a recording in progress. Commands that would change inputs must refuse before
    // they touch anything, even with arguments that are otherwise valid.
    host.taking = true;
    const juce::String take ("stop recording first - this would throw away the take in progress");
    EXPECT_EQ (errorOf (run ("track.set_input", R"({"track":"Vox","input":")" + input + R"("})")), take);
    EXPECT_EQ (errorOf (run ("audio_input.configure", R"({"channel":0})")), take);
    // Shows that the refused command really left the track alone; the error text by itself would
    // not.
    EXPECT_EQ (dawsession::trackInputName (edit(), *vox), "");
    host.taking = false;
}

TEST_F (CoreInputsCommands, MidiInputsAreRoutedAllOrNone)
{
    EXPECT_EQ (errorOf (run ("track.set_midi_input", R"({"track":"Keys","input":"ALL"})")), "<ok>");
    EXPECT_TRUE (status().endsWith ("All Ins"));
    // Both virtual inputs feed the track at once. The two steps after this replace the routing
    // rather than add to it: choosing "Keys B" drops "Keys A", and "None" drops the last.
    EXPECT_EQ (midiInputsOf (*keys).joinIntoString (","), "Keys A,Keys B");

    EXPECT_EQ (errorOf (run ("track.set_midi_input", R"({"track":"Keys","input":"Keys B"})")), "<ok>");
    EXPECT_EQ (midiInputsOf (*keys).joinIntoString (","), "Keys B");

    EXPECT_EQ (errorOf (run ("track.set_midi_input", R"({"track":"Keys","input":"None"})")), "<ok>");
    EXPECT_EQ (status(), "MIDI input cleared");
    EXPECT_TRUE (midiInputsOf (*keys).isEmpty());
}

TEST_F (CoreInputsCommands, MonitoringIsWrittenOnEveryInputDestination)
{
    // A monitor mode is kept on the track's input destinations, so an input has to be routed
    // first.
    ASSERT_EQ (errorOf (run ("track.set_input", R"({"track":"Vox","input":")" + firstWaveInput() + R"("})")), "<ok>");
    EXPECT_EQ (errorOf (run ("track.set_monitor", R"({"track":"Vox","monitor":"IN"})")), "<ok>");
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "monitor");
    EXPECT_EQ (status(), "Vox monitor: in");

    const auto destinations = dawsession::trackMonitorDestinations (edit(), *vox);
    ASSERT_EQ (destinations.size(), 1);
    // The mode is stored as a number: 0 is off, 1 is auto and 2 is in. The word was given in
    // capitals, and the status line shows it in small letters.
    EXPECT_EQ ((int) destinations[0]->state[te::InputDeviceInstance::quorvelMonitorModeID()], 2);

    const int steps = edit().getUndoManager().getUndoDescriptions().size();
    // The result counts the destinations that have the mode, not the ones that were changed: it is
    // 1 even though the mode was already set and no undo step is added.
    EXPECT_EQ (dawsession::setTrackMonitorMode (edit(), *vox, dawsession::MonitorMode::on, &edit().getUndoManager()), 1);
    EXPECT_EQ (edit().getUndoManager().getUndoDescriptions().size(), steps) << "the same mode writes nothing";

    EXPECT_EQ (errorOf (run ("track.set_monitor", R"({"track":"Vox","monitor":"Off"})")), "<ok>");
    EXPECT_EQ ((int) destinations[0]->state[te::InputDeviceInstance::quorvelMonitorModeID()], 0);
}

TEST_F (CoreInputsCommands, InputChannelsArePairedWithinTheDevice)
{
    // Replaces the four channels from SetUp with two, so the device counts below concern a single
    // pair.
    openDevice (2);
    EXPECT_EQ (errorOf (run ("audio_input.configure", R"({"channel":1,"stereo":false})")), "<ok>");
    EXPECT_EQ (dm().getNumWaveInDevices(), 2) << "two mono inputs";
    EXPECT_EQ (errorOf (run ("audio_input.configure", R"({"channel":1,"stereo":true})")), "<ok>");
    EXPECT_EQ (status(), "Audio inputs reconfigured");
    // Channels pair as 0 with 1, 2 with 3 and so on. Asking for stereo on channel 1 therefore
    // joins it with the one before it, and the pair is known by its first channel, 0.
    EXPECT_TRUE (dm().isDeviceInChannelStereo (0));
    EXPECT_EQ (dm().getNumWaveInDevices(), 1) << "one stereo input now";

    // With two channels the valid indices are 0 and 1; the range in the message follows the open
    // device.
    EXPECT_EQ (errorOf (run ("audio_input.configure", R"({"channel":2,"stereo":true})")), "channel 2 is out of range (0..1)");
    EXPECT_EQ (errorOf (run ("audio_input.configure", R"({"stereo":true})")), "needs a channel index");

    // Switching a paired channel off takes its partner with it.
    EXPECT_EQ (errorOf (run ("audio_input.configure", R"({"channel":0,"enabled":false})")), "<ok>");
    EXPECT_FALSE (dm().isDeviceInEnabled (0));
    EXPECT_FALSE (dm().isDeviceInEnabled (1));

    // With three channels the last one, 2, is the first of a pair whose second channel, 3, does
    // not exist, so it can only be mono.
    openDevice (3);
    EXPECT_EQ (errorOf (run ("audio_input.configure", R"({"channel":2,"stereo":true})")), "channel 2 has no channel after it to pair with");
}

TEST_F (CoreInputsCommands, ATrackWithoutAnInputGetsTheFirstEnabledOne)
{
    EXPECT_TRUE (dawsession::ensureTrackHasWaveInput (edit(), *vox));
    EXPECT_EQ (dawsession::trackInputName (edit(), *vox), firstWaveInput());
    // A second call also answers true: the result says that the track has an input, not that one
    // was just added.
    EXPECT_TRUE (dawsession::ensureTrackHasWaveInput (edit(), *vox));

    // Case does not matter, and the numbers are those stored in a destination's state. An unknown
    // word gives an empty optional, so a caller must test the result before reading it.
    for (auto [text, mode] : { std::pair<const char*, int> { "OFF", 0 }, { "Auto", 1 }, { "in", 2 } })
        EXPECT_EQ ((int) *dawsession::monitorModeFromName (text), mode) << text;

    EXPECT_FALSE (dawsession::monitorModeFromName ("on").has_value());
}

TEST_F (CoreInputsCommands, TheMasterAndATrackTakeAnOutputOfTheOpenDeviceByItsId)
{
    const auto outputs = dawsession::listAudioOutputs (*engine);
    ASSERT_FALSE (outputs.empty());
    // A reference into the vector, which therefore has to stay unchanged until the end of the
    // test.
    const auto& last = outputs.back();

    EXPECT_EQ (errorOf (run ("track.set_output", R"({"track":"master","output":"ext:)" + last.id + R"("})")), "<ok>");
    EXPECT_EQ (status(), "Main out: " + last.name);
    // For the master the command changes the engine's default output device, not a property of a
    // track.
    EXPECT_EQ (dm().getDefaultWaveOutDevice()->getDeviceID(), last.id);

    EXPECT_EQ (errorOf (run ("track.set_output", R"({"track":"Vox","output":"ext:)" + last.id + R"("})")), "<ok>");
    // The command's "ext:" prefix is not what is stored: the track keeps "device:" followed by the
    // same id, and the change can be undone.
    EXPECT_EQ (vox->state["qorOutputTarget"].toString(), "device:" + last.id);
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "route to output");
    EXPECT_EQ (errorOf (run ("track.set_output", R"({"track":"Vox","output":"ext:nope"})")),
               "no audio output 'nope' (read daw_edit_state.audio_outputs)");
}
