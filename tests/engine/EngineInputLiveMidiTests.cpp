/*
 * Plays notes into a MIDI input device and checks where they land: in the live queue of a target
 * track, in the recording queue of an armed one, or nowhere. Targets, arming and the monitor mode
 * decide the route, so a test sets these first, plays a note and then reads the queues. Recording
 * queues are shared pointers, and their use counts show when the engine has let go. One test
 * changes routes while a second thread keeps sending, and the last covers the queue class alone.
 */
#include "EngineInputSupport.h"

#include "engine/model/PluginRenderContext.h"

#include <thread>

namespace engine_input_test
{
    class EngineInputLiveMidi : public InputEditTest {};

    // The pair from playNote holds the count for track 0, then track 1. Track 1 is a target too,
    // so its zero comes from being unarmed under an automatic device.
    TEST_F (EngineInputLiveMidi, ANoteReachesTheArmedTrackAndItsRecordingQueueOnly)
    {
        // Both tracks follow the automatic device; only track 0 is armed.
        auto& in = input();
        ASSERT_TRUE (in.setTarget (track (0).itemID, false, nullptr).wasOk());
        ASSERT_TRUE (in.setTarget (track (1).itemID, false, nullptr).wasOk());
        in.setRecordingEnabled (track (0).itemID, true);

        // This reference outlives the disarming below, where a use count of 1 means that the test
        // is the last holder.
        auto queue = in.getRecordingNotes (track (0).itemID);
        ASSERT_NE (queue, nullptr);
        EXPECT_EQ (in.getRecordingNotes (track (1).itemID), nullptr) << "a disarmed target records nothing";

        EXPECT_EQ (playNote (61, 90), std::make_pair (1, 0));

        // The track hands the message to the graph's next block as it arrived.
        te::MidiMessageArray block;
        ASSERT_EQ (track (0).takeLiveMidiMessages (block), 1);
        ASSERT_EQ (block.size(), 1);
        const auto& played = block.messages.getReference (0).message;
        EXPECT_TRUE (played.isNoteOn());
        EXPECT_EQ (played.getNoteNumber(), 61);
        EXPECT_EQ (played.getVelocity(), 90);

        juce::MidiMessage recorded;
        ASSERT_TRUE (queue->pop (recorded));
        EXPECT_TRUE (recorded.isNoteOn());
        EXPECT_EQ (recorded.getNoteNumber(), 61);
        // A second pop must fail, since one note played may leave one entry and no duplicate.
        EXPECT_FALSE (queue->pop (recorded));

        // Disarmed, the automatic track goes quiet and its queue is let go.
        in.setRecordingEnabled (track (0).itemID, false);
        EXPECT_EQ (in.getRecordingNotes (track (0).itemID), nullptr);
        EXPECT_EQ (queue.use_count(), 1) << "the engine no longer shares the queue";
        EXPECT_EQ (playNote (62), std::make_pair (0, 0));
    }

    TEST_F (EngineInputLiveMidi, ADisabledDeviceOrAnotherEditsInputHearsNothing)
    {
        auto other = te::createEmptyEdit (*engine, home().getChildFile ("other.tracktionedit"));
        auto& otherInput = inputOf (*other);
        ASSERT_TRUE (otherInput.setTarget (te::getAudioTracks (*other)[0]->itemID, false, nullptr).wasOk());

        ASSERT_TRUE (input().setTarget (track (0).itemID, false, nullptr).wasOk());
        // With the device on, both tracks play through unarmed, so the edits differ in nothing
        // that arming could explain.
        keys->setMonitorMode (te::InputDevice::MonitorMode::on);

        EXPECT_EQ (playNote (60), std::make_pair (1, 0));
        EXPECT_EQ (te::getAudioTracks (*other)[0]->getNumQueuedLiveMidiMessages(), 1) << "each edit's input hears the device";

        keys->setEnabled (false);
        // The first note was never taken from the track, yet the count is zero: playNote reports
        // what its own note added.
        EXPECT_EQ (playNote (60), std::make_pair (0, 0));
    }

    TEST_F (EngineInputLiveMidi, ARecordingGetsFreshQueuesStampedFromThePunchIn)
    {
        auto& in = input();
        ASSERT_TRUE (in.setTarget (track (0).itemID, false, nullptr).wasOk());
        in.setRecordingEnabled (track (0).itemID, true);
        // Keeping the old queue alive also makes the pointer comparison below sound, because a new
        // queue cannot be given an address still in use.
        auto before = in.getRecordingNotes (track (0).itemID);

        const auto punchIn = te::TimePosition::fromSeconds (12.0);
        edit->getEditInputDevices().recordingStarted (punchIn);
        auto during = in.getRecordingNotes (track (0).itemID);
        ASSERT_NE (during, nullptr);
        EXPECT_NE (during, before);
        EXPECT_EQ (before.use_count(), 1);
        EXPECT_EQ (in.getPunchInTime (track (0).itemID), punchIn);

        // The clock is read on both sides of the note, so a slow machine widens the upper bound by
        // itself. If the note takes 0.003 s, stamps up to 12.053 pass; the fixed 0.05 also covers
        // the time between the punch-in and this reading.
        const double startedAt = juce::Time::getMillisecondCounterHiRes() * 0.001;
        playNote (70);
        const double elapsed = juce::Time::getMillisecondCounterHiRes() * 0.001 - startedAt;
        juce::MidiMessage m;
        ASSERT_TRUE (during->pop (m));
        // The stamp is edit time: the punch-in plus the little time since it.
        EXPECT_GE (m.getTimeStamp(), 12.0 - 0.001);
        EXPECT_LE (m.getTimeStamp(), 12.0 + elapsed + 0.05);

        edit->getEditInputDevices().recordingStopped();
        EXPECT_EQ (during.use_count(), 1) << "the finished take's queue is released";
    }

    TEST_F (EngineInputLiveMidi, MessagesFromAnotherThreadMeetChangingRoutes)
    {
        ASSERT_TRUE (input().setTarget (track (0).itemID, false, nullptr).wasOk());
        ASSERT_TRUE (input().setTarget (track (1).itemID, false, nullptr).wasOk());
        keys->setMonitorMode (te::InputDevice::MonitorMode::on);

        std::atomic<bool> done { false };
        std::atomic<int> sent { 0 };
        // Nothing between here and the join may return early, as a failed ASSERT would: destroying
        // a joinable std::thread terminates the process. The lambda also uses the two atomics by
        // reference, so they must outlive the thread.
        std::thread player ([&]
        {
            while (! done.load())
            {
                keys->handleIncomingMidiMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
                ++sent;
                std::this_thread::yield();
            }
        });

        // The message thread keeps rebuilding and drains the tracks as a graph would.
        te::MidiMessageArray block;
        // This copies the ValueTree, a counted handle to shared data, so the loop does not depend
        // on the destination object staying in place while routes are rebuilt.
        auto dest = input().getDestination (track (1).itemID)->state;
        for (int i = 0; i < 300; ++i)
        {
            // Track 1's stored mode runs through 0, 1, 2 while track 0's arming flips on each
            // pass, so the pair of settings repeats after six passes.
            dest.setProperty (te::InputDeviceInstance::quorvelMonitorModeID(), i % 3, nullptr);
            input().setRecordingEnabled (track (0).itemID, (i % 2) == 0);
            block.clear();
            track (0).takeLiveMidiMessages (block);
        }

        // A track that leaves while notes arrive is let go safely.
        edit->deleteTrack (&track (1));
        // Gives notes time to arrive after the deletion: up to 50 sleeps of 2 ms, or less once
        // 1000 have been sent.
        for (int i = 0; i < 50 && sent.load() < 1000; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        done = true;
        player.join();

        EXPECT_GT (sent.load(), 0);
        // The last pass, i = 299, left track 0 unarmed, so it is listed here because the device's
        // mode is on.
        EXPECT_EQ (input().getLivePlayTracks(), (juce::Array<te::AudioTrack*> { &track (0) }));
    }

    //==============================================================================
    TEST (EngineInputRecordingNotesQueue, KeepsOrderWrapsAndDropsWhenFull)
    {
        te::RecordingNotesQueue q (4);   // one slot stays free: three messages fit
        juce::MidiMessage m;
        EXPECT_TRUE (q.isEmpty());
        EXPECT_FALSE (q.pop (m));

        // Three messages a round through four slots make the later rounds run across the end of
        // the storage, which a single round would not.
        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE (round);
            for (int n = 0; n < 3; ++n)
                EXPECT_TRUE (q.push (juce::MidiMessage::noteOn (1, 40 + n, (juce::uint8) 1)));
            EXPECT_FALSE (q.push (juce::MidiMessage::noteOn (1, 99, (juce::uint8) 1))) << "full: dropped";

            // Reading back 40, 41, 42 also shows that the refused note 99 overwrote nothing.
            for (int n = 0; n < 3; ++n)
            {
                ASSERT_TRUE (q.pop (m));
                EXPECT_EQ (m.getNoteNumber(), 40 + n);
            }
            EXPECT_TRUE (q.isEmpty());
        }

        const juce::uint8 sysex[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
        // Ten data bytes plus the two framing bytes are more than a juce::MidiMessage holds
        // inline, so storing a copy would need the heap.
        EXPECT_FALSE (q.push (juce::MidiMessage::createSysExMessage (sysex, (int) sizeof (sysex)))) << "would allocate";

        q.push (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 1));
        // A note was pushed just before, so the empty reading comes from the marker and not from a
        // lack of messages.
        q.readPos = -1;
        EXPECT_TRUE (q.isEmpty()) << "a read position of -1 reads as empty";
        EXPECT_FALSE (q.pop (m));
    }
}
