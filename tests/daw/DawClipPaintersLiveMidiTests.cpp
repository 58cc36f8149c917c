/*
 * Checks how a live take is built from MIDI while a recording runs, using a real engine edit.
 * Messages arrive through the virtual keyboard, which stamps them itself, or go straight onto the
 * armed track's queue with chosen times. Each test starts a recording first, then feeds messages,
 * then calls livemidi::follow, which reads the queue and brings the take up to the given time. The
 * takes live in a list shared by the whole process, so the fixture empties it around each test.
 */
#include "daw/timeline/LiveMidi.h"
#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/inputs/EditInputDevices.h"
#include "tests/support/EditFixture.h"

namespace te = tracktion::engine;

namespace clip_painters_live_midi
{
    /** An edit of two tracks and a virtual MIDI keyboard, track 0 armed on it. */
    class DawClipPaintersLiveMidi : public qtest::EditTest
    {
    protected:
        void SetUp() override
        {
            // The base class comes first because engine and edit are used right below.
            qtest::EditTest::SetUp();
            livemidi::takes().clear();
            keys = &engine->getDeviceManager().createVirtualMidiDevice ("live take keys");
            keys->setMonitorMode (te::InputDevice::MonitorMode::automatic);
            input = edit->getEditInputDevices().getInstanceForDevice (*keys);
            // A failed ASSERT here makes GoogleTest skip the test body, so the tests use input
            // without checking it again.
            ASSERT_NE (input, nullptr);
            ASSERT_TRUE (input->setTarget (track (0).itemID, false, nullptr).wasOk());
            input->setRecordingEnabled (track (0).itemID, true);
        }

        void TearDown() override
        {
            // Cleared before the base class tears down, so no take outlives the edit it was
            // recorded from.
            livemidi::takes().clear();
            qtest::EditTest::TearDown();
        }

        te::EditItemID armed()  { return track (0).itemID; }

        /** Puts a message with a time stamp on the armed track's queue, as the input does. */
        void queue (juce::MidiMessage m, double t)
        {
            m.setTimeStamp (t);
            ASSERT_TRUE (input->getRecordingNotes (armed())->push (m));
        }

        te::MidiInputDevice* keys = nullptr;
        te::InputDeviceInstance* input = nullptr;
    };
}

using clip_painters_live_midi::DawClipPaintersLiveMidi;

TEST_F (DawClipPaintersLiveMidi, NotesPlayedIntoTheArmedInputFormTheTakeAndItLastsWhileTheQueueDoes)
{
    edit->getEditInputDevices().recordingStarted (te::TimePosition::fromSeconds (4.0));
    keys->handleIncomingMidiMessage (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100));

    // The third argument is the current edit time and becomes the take's end, while its start
    // stays at the punch-in of 4.0.
    auto* take = livemidi::follow (*input, armed(), 4.25);
    ASSERT_NE (take, nullptr);
    EXPECT_TRUE (take->started);
    EXPECT_DOUBLE_EQ (take->start, 4.0);
    EXPECT_DOUBLE_EQ (take->end, 4.25);
    ASSERT_EQ (take->notes.size(), 1u);
    EXPECT_EQ (take->notes[0].noteNumber, 64);
    EXPECT_TRUE (take->notes[0].held);
    EXPECT_GE (take->notes[0].start, 4.0 - 0.001);   // stamped in edit time from the punch-in

    keys->handleIncomingMidiMessage (juce::MidiMessage::noteOff (1, 64));
    keys->handleIncomingMidiMessage (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 90));
    // A later call extends the same take in place: the pointer is unchanged and earlier notes keep
    // their index.
    auto* again = livemidi::follow (*input, armed(), 4.5);
    EXPECT_EQ (again, take);
    ASSERT_EQ (again->notes.size(), 2u);
    EXPECT_EQ (again->notes[0].noteNumber, 64);   // the first call's note is kept, now closed
    EXPECT_FALSE (again->notes[0].held);
    EXPECT_GE (again->notes[0].end, again->notes[0].start);
    EXPECT_TRUE (again->notes[1].held);
    EXPECT_DOUBLE_EQ (again->end, 4.5);

    // The other track has no queue: null, and the take is untouched.
    EXPECT_EQ (livemidi::follow (*input, track (1).itemID, 4.6), nullptr);
    ASSERT_EQ (livemidi::takes().size(), 1u);
    EXPECT_EQ (livemidi::takes()[0]->notes.size(), 2u);
    EXPECT_DOUBLE_EQ (livemidi::takes()[0]->end, 4.5);

    // The recording ends and the engine lets go of the queue: the next call for any track
    // drops the take.
    edit->getEditInputDevices().recordingStopped();
    input->setRecordingEnabled (armed(), false);
    // Stopping and disarming remove nothing by themselves; the take goes only in the next follow
    // call. The pointers take and again are not used beyond that point.
    EXPECT_EQ (livemidi::takes().size(), 1u);
    EXPECT_EQ (livemidi::follow (*input, track (1).itemID, 5.0), nullptr);
    EXPECT_TRUE (livemidi::takes().empty());
}

TEST_F (DawClipPaintersLiveMidi, NoteOffsCloseTheNewestHeldNoteOfTheirPitchAndChannel)
{
    edit->getEditInputDevices().recordingStarted (te::TimePosition::fromSeconds (1.0));
    queue (juce::MidiMessage::noteOff (1, 50), 1.1);                      // no note-on: ignored
    queue (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 1.2);
    queue (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 1.3);    // overlapping, same pitch
    queue (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), 1.35);   // same pitch, other channel
    queue (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), 1.4);      // velocity 0: a note-off
    // Three notes remain: index 0 from 1.2, index 1 from 1.3 and index 2 on channel 2. The
    // note-off at 1.4 matches both of the first two and closes the later one, index 1.
    auto* take = livemidi::follow (*input, armed(), 1.5);
    ASSERT_NE (take, nullptr);
    ASSERT_EQ (take->notes.size(), 3u);
    EXPECT_TRUE (take->notes[0].held);
    EXPECT_FALSE (take->notes[1].held);
    EXPECT_DOUBLE_EQ (take->notes[1].end, 1.4);
    EXPECT_TRUE (take->notes[2].held);

    // Only index 0 is still held on channel 1, so this second note-off falls to it.
    queue (juce::MidiMessage::noteOff (1, 60), 1.6);
    // A note-off stamped before its note began ends at the take's end (or the note's start).
    queue (juce::MidiMessage::noteOff (2, 60), 1.0);
    // The result is not needed, as the take from the first call is updated in place. The note on
    // channel 2 began at 1.35, so its stamp of 1.0 cannot be its end and the new take end of 1.7
    // is used.
    livemidi::follow (*input, armed(), 1.7);
    EXPECT_FALSE (take->notes[0].held);
    EXPECT_DOUBLE_EQ (take->notes[0].end, 1.6);
    EXPECT_FALSE (take->notes[2].held);
    EXPECT_DOUBLE_EQ (take->notes[2].end, 1.7);
}

TEST_F (DawClipPaintersLiveMidi, AllNotesOffClosesOneChannelAndThePunchInHasAMillisecondTolerance)
{
    struct Case { double now; bool started; double start, end; };
    // The punch-in is at 2.0. A time of 1.998 is 2 ms early and not started, so its start and end
    // are not checked; 1.9995 is only 0.5 ms early and counts as started.
    const std::vector<Case> cases {
        { 1.998, false, 0.0, 0.0 },
        { 1.9995, true, 1.9995, 2.0 },   // within 1 ms of the punch-in: started, from now
        { 2.5, true, 2.5, 2.5 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.now);
        // Each round needs a new take, or the start of the previous one would carry over.
        livemidi::takes().clear();
        edit->getEditInputDevices().recordingStarted (te::TimePosition::fromSeconds (2.0));
        auto* take = livemidi::follow (*input, armed(), c.now);
        ASSERT_NE (take, nullptr);
        EXPECT_EQ (take->started, c.started);
        if (c.started)
        {
            // The limits turn table values into expectations: for 2.5 the start is jmin (2.5, 2.0)
            // = 2.0 and the end 2.5; for 1.9995 they are 1.9995 and 2.0.
            EXPECT_DOUBLE_EQ (take->start, juce::jmin (c.start, 2.0));
            EXPECT_DOUBLE_EQ (take->end, juce::jmax (c.end, 2.0));
        }
        edit->getEditInputDevices().recordingStopped();
        // Armed again so that the next recordingStarted finds the track ready to record.
        input->setRecordingEnabled (armed(), true);
    }

    edit->getEditInputDevices().recordingStarted (te::TimePosition::fromSeconds (0.0));
    queue (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), 0.1);
    queue (juce::MidiMessage::noteOn (2, 41, (juce::uint8) 100), 0.2);
    queue (juce::MidiMessage::noteOn (2, 42, (juce::uint8) 100), 0.3);
    // Closes both notes of channel 2 at 0.4, whatever their pitch, and leaves the one on channel 1
    // held.
    queue (juce::MidiMessage::allNotesOff (2), 0.4);
    queue (juce::MidiMessage::noteOn (3, 43, (juce::uint8) 100), 0.5);
    // All-sound-off closes notes as all-notes-off does. Its stamp of 0.45 lies before the note's
    // start at 0.5, so the note gets zero length, 0.5 to 0.5, and is not stretched to the take's
    // end as with a single note-off.
    queue (juce::MidiMessage::allSoundOff (3), 0.45);
    auto* take = livemidi::follow (*input, armed(), 0.6);
    ASSERT_NE (take, nullptr);
    ASSERT_EQ (take->notes.size(), 4u);
    EXPECT_TRUE (take->notes[0].held);
    EXPECT_FALSE (take->notes[1].held);
    EXPECT_DOUBLE_EQ (take->notes[1].end, 0.4);
    EXPECT_FALSE (take->notes[2].held);
    EXPECT_FALSE (take->notes[3].held);
    EXPECT_DOUBLE_EQ (take->notes[3].end, 0.5);   // never before its start
}
