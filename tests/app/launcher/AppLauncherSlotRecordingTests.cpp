// Recording into launcher pads on the fake audio device (two stereo inputs): pointing the
// inputs of a track at a pad and back, the take's quantised span, the loop of a landed take
// and its relaunch in phase; and slot.record through the interpreter, its takes stopped and
// landed by the session timer's step and heard back from the pad.
#include "daw/app/StoredIds.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawSlotRecording.h"
#include "daw/window/DawComponent.h"

#include "engine/devices/DeviceManager.h"
#include "engine/inputs/InputDeviceInstance.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Identifiers.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/AudioFile.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/launcher/LaunchQuantisation.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <cmath>

namespace launcher_slot_recording_tests
{
    namespace te = tracktion::engine;

    // Gives each test a session window in a temporary home, a fake device that advances only when
    // a test processes samples, and one blank audio track. Arming, recording and landing can
    // therefore be stepped to an exact beat.
    class AppLauncherSlotRecording : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;
        // This pointer and the track below are borrowed from the window and its edit, so neither
        // may be used after w is reset.
        qtest::FakeAudioIODevice* fake = nullptr;
        te::AudioTrack* vox = nullptr;

        void SetUp() override
        {
            TempHomeTest::SetUp();
            w = std::make_unique<DawComponent> (folderInHome ("Song"));
            qtest::FakeAudioDeviceOptions o;
            o.sampleRate = 48000.0;
            // 480 samples at 48 kHz make a block of 10 ms, the unit in which the tests count time.
            // Four channels give the two stereo inputs.
            o.blockSize = 480;
            o.numInputChannels = 4;
            fake = qtest::openFakeAudioDevice (w->getEngine().getDeviceManager().deviceManager, o);
            ASSERT_NE (fake, nullptr);
            ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "the device's change notices posted ahead of this ran";

            vox = dawsession::addBlankAudioTrack (edit(), "Vox", nullptr);
            ASSERT_NE (vox, nullptr);
            // The input instances belong to the playback context, and audioInputs() reads that
            // context without a null check, so it has to exist before a test body runs.
            edit().getTransport().ensureContextAllocated (true);
        }

        // A failed assertion in SetUp can leave the window or its edit missing, hence the checks.
        // Playback is stopped with its recordings discarded, so a take still rolling is not kept
        // while the window goes down.
        void TearDown() override
        {
            if (w != nullptr && w->getEdit() != nullptr)
                edit().getTransport().stop (true, false);
            w.reset();
            TempHomeTest::TearDown();
        }

        te::Edit& edit()   { return *w->getEdit(); }

        // Keeps the context's order, so index 0 is the same input that arming falls back to when a
        // track has none. Call it again after the context has been rebuilt, since the pointers
        // belong to it.
        juce::Array<te::InputDeviceInstance*> audioInputs()
        {
            juce::Array<te::InputDeviceInstance*> found;
            for (auto* input : edit().getTransport().getCurrentPlaybackContext()->getAllInputs())
                if (! input->isMidi())
                    found.add (input);
            return found;
        }

        // Counts the destinations in the input's state that carry the mark for arming again. One
        // is expected while a pad borrows the input from an armed track, and none after the
        // restore.
        static int rearmMarks (te::InputDeviceInstance& input)
        {
            int n = 0;
            for (auto destination : input.state)
                n += destination.hasProperty (storedids::slotTakeRearm) ? 1 : 0;
            return n;
        }
    };
}

using namespace launcher_slot_recording_tests;

TEST_F (AppLauncherSlotRecording, BothInputsOfATrackRecordIntoThePadAndGoBackAfterwards)
{
    auto inputs = audioInputs();
    ASSERT_GE (inputs.size(), 2);
    // Both inputs are pointed at the track and armed, which is the state that must come back
    // unchanged after the restore.
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE (inputs[i]->setTarget (vox->itemID, false, nullptr, 0).wasOk());
        inputs[i]->setRecordingEnabled (vox->itemID, true);
    }

    // One record comes back for each input moved to the pad, holding the input, the pad and the
    // track it was taken from. These records are what restoreSlotRecord needs to undo the move.
    const auto armed = dawsession::armSlotRecord (edit(), *vox, 3);
    ASSERT_EQ (armed.size(), 2u);
    auto* pad = vox->getClipSlotList().getSlot (3);
    ASSERT_NE (pad, nullptr);

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE (inputs[i]->isRecordingEnabled (pad->itemID)) << i;
        EXPECT_FALSE (inputs[i]->isRecordingEnabled (vox->itemID)) << i;
        EXPECT_EQ (rearmMarks (*inputs[i]), 1) << "the track's destination is marked to be armed again";
        EXPECT_EQ (armed[(size_t) i].track, vox->itemID);
        EXPECT_EQ (armed[(size_t) i].slot, pad->itemID);
    }

    dawsession::restoreSlotRecord (edit(), armed);

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE (inputs[i]->isRecordingEnabled (vox->itemID)) << i;
        EXPECT_FALSE (inputs[i]->getTargets().contains (pad->itemID)) << i;
        EXPECT_EQ (rearmMarks (*inputs[i]), 0) << i;
    }

    // Pads run from 0 to 511, so index 512 arms nothing and returns an empty list.
    EXPECT_TRUE (dawsession::armSlotRecord (edit(), *vox, 512).empty()) << "the grid ends at 511";
}

TEST_F (AppLauncherSlotRecording, WithoutAnInputOnTheTrackTheFirstOneTakesThePadAndArmsNoTrack)
{
    // Takes away any input already pointed at the track, so that arming has to choose one by
    // itself.
    for (auto* input : audioInputs())
        if (input->getTargets().contains (vox->itemID))
            ASSERT_TRUE (input->removeTarget (vox->itemID, nullptr).wasOk());

    const auto armed = dawsession::armSlotRecord (edit(), *vox, 0);
    ASSERT_EQ (armed.size(), 1u);
    // An invalid track id records that no arming was taken from a track. The restore then only
    // removes the pad as a target; arming the track would leave it in a state it was never in.
    EXPECT_FALSE (armed[0].track.isValid());
    EXPECT_EQ (armed[0].input, audioInputs()[0]);
    const auto padId = vox->getClipSlotList().getSlot (0)->itemID;
    EXPECT_TRUE (armed[0].input->isRecordingEnabled (padId));

    dawsession::restoreSlotRecord (edit(), armed);
    EXPECT_FALSE (armed[0].input->getTargets().contains (padId));
    EXPECT_FALSE (armed[0].input->isRecordingEnabled (vox->itemID)) << "no track arming is switched on";
}

TEST_F (AppLauncherSlotRecording, TheTakeStartsOnTheLaunchGridAndRunsItsBars)
{
    // With four beats to a bar, a take asked for at beat 5.2 starts on the next bar line, 8, and
    // two bars end it at 8 + 2 x 4 = 16. Zero bars means open-ended, told by an end of -1. Without
    // a grid it starts at 5.2 itself, and one bar ends it at 9.2.
    struct Case { te::LaunchQType type; double asked, bars, start, end; };
    for (auto c : { Case { te::LaunchQType::bar, 5.2, 2.0, 8.0, 16.0 }, Case { te::LaunchQType::bar, 5.2, 0.0, 8.0, -1.0 },
                    Case { te::LaunchQType::none, 5.2, 1.0, 5.2, 9.2 } })
    {
        edit().getLaunchQuantisation().type = c.type;
        const auto span = dawsession::slotTakeSpan (edit(), c.asked, c.bars);
        EXPECT_NEAR (span.startBeat, c.start, 1.0e-9) << c.asked << " " << c.bars;
        EXPECT_NEAR (span.endBeat, c.end, 1.0e-9) << c.asked << " " << c.bars;
        EXPECT_DOUBLE_EQ (span.bars, c.bars);
    }
}

TEST_F (AppLauncherSlotRecording, ALandedTakeLoopsFromItsHeadOverItsWholeBars)
{
    vox->getClipSlotList().ensureNumberOfSlots (4);

    // Puts a MIDI clip of the given length into the slot and returns the clip read back from that
    // slot, since that is the one the landing step is to align.
    auto take = [this] (int slot, double beats) -> te::Clip&
    {
        auto clip = vox->insertMIDIClip ("take", edit().tempoSequence.toTime (
            te::BeatRange (te::BeatPosition(), te::BeatDuration::fromBeats (beats))));
        EXPECT_TRUE (vox->getClipSlotList().getSlot (slot)->setClip (clip.get()));
        return *vox->getClipSlotList().getSlot (slot)->getClip();
    };

    // Only whole bars after the head are looped: 13 beats hold three bars, so 12; 20 beats less a
    // head of 2.8 leave 17.2, so 16 from beat 2.8. A head of 0.0005 counts as none and stores no
    // start. With 3 beats there is no whole bar, and the clip still answers 3 for its loop length
    // although none is stored.
    struct Case { double beats, head; bool startStored; double loopStart, loopLength; };
    const Case cases[] = { { 13.0, 0.0, false, 0.0, 12.0 },   // the whole bars after no head
                           { 20.0, 2.8, true, 2.8, 16.0 },    // the head becomes the loop start
                           { 13.0, 0.0005, false, 0.0, 12.0 },
                           { 3.0, 0.0, false, 0.0, 3.0 } };   // shorter than a bar: no length stored

    int slot = 0;
    for (const auto& c : cases)
    {
        auto& clip = take (slot++ % 4, c.beats);
        dawsession::alignLandedTake (edit(), clip, c.head, 0.0, 8.0);
        SCOPED_TRACE (juce::String (c.beats) + " beats, head " + juce::String (c.head));
        EXPECT_EQ (clip.state.hasProperty (storedids::loopStartBeats), c.startStored);
        EXPECT_NEAR (clip.getLoopStartBeats().inBeats(), c.loopStart, 1.0e-6);
        EXPECT_NEAR (clip.getLoopLengthBeats().inBeats(), c.loopLength, 1.0e-6);
        // Checks the stored property apart from the getter, because the getter gives a length even
        // when nothing was stored.
        EXPECT_EQ (clip.state.hasProperty (storedids::loopLenBeats), c.beats >= 4.0);
    }
}

// A take that began at beat 8 and loops every 16 beats would wrap at beat 24. Relaunched near beat
// 30, it must be queued for 24, already in the past, to sound as if it had looped all along.
TEST_F (AppLauncherSlotRecording, ARelaunchedTakeKeepsThePhaseItWouldHaveLoopedIn)
{
    vox->getClipSlotList().ensureNumberOfSlots (1);
    auto clip = vox->insertMIDIClip ("take", edit().tempoSequence.toTime (
        te::BeatRange (te::BeatPosition(), te::BeatDuration::fromBeats (16.0))));
    auto* pad = vox->getClipSlotList().getSlot (0);
    ASSERT_TRUE (pad->setClip (clip.get()));
    pad->getClip()->setLoopRangeBeats ({ te::BeatPosition(), te::BeatPosition::fromBeats (16.0) });

    // Play to edit beat 30 (120 BPM: 15 s).
    edit().getLaunchQuantisation().type = te::LaunchQType::bar;
    auto& transport = edit().getTransport();
    transport.play (false);
    // 15 s at 120 BPM is 30 beats. The sync point is read right after, so it describes the moment
    // at which the relaunch is asked for.
    fake->processSamples ((int64_t) (15.0 * 48000.0));
    const auto sync = transport.getCurrentPlaybackContext()->getSyncPoint();
    ASSERT_TRUE (sync.has_value());

    // The record names only the pad, with neither an input nor a track, and the relaunch still
    // counts one pad launched.
    const std::vector<dawsession::SlotRecordRestore> records { { nullptr, pad->itemID, {} } };
    EXPECT_EQ (dawsession::launchRecordedSlots (edit(), records, 8.0), 1);

    const double b = sync->beat.inBeats();
    // Finds the last loop start at or before the playhead: (30 - 8) / 16 is 1.375, floored to 1,
    // so 8 + 16 = 24. The tiny addition keeps rounding from dropping a whole loop when the
    // playhead stands right on a wrap.
    const double phase = 8.0 + std::floor ((b - 8.0) / 16.0 + 1.0e-9) * 16.0;
    ASSERT_NEAR (phase, 24.0, 1.0e-9) << "the playhead stands near beat 30";
    const auto queued = pad->getClip()->getLaunchHandle()->getQueuedEventPosition();
    ASSERT_TRUE (queued.has_value());
    // The queue is kept in monotonic beats, so the distance from the playhead to beat 24, about 6
    // beats back, is applied to the sync point's monotonic beat.
    EXPECT_NEAR (queued->v.inBeats(), sync->monotonicBeat.v.inBeats() + (24.0 - b), 1.0e-6);

    // Overdue by the time playback reaches it, the launch keeps that beat: the pad plays on
    // as if it had been launched at beat 24 (and at the take's start before that).
    vox->playSlotClips = true;
    // The graph is rebuilt so that it plays the track's pad, and a single block is then enough for
    // the handle to take up its queued launch.
    transport.getCurrentPlaybackContext()->rebuildGraph();
    fake->processBlock();
    const auto played = pad->getClip()->getLaunchHandle()->getPlayedRange();
    ASSERT_TRUE (played.has_value());
    // The played range begins at the queued beat and not at the block in which the launch was
    // handled, which is what keeps the phase.
    EXPECT_NEAR (played->getStart().inBeats(), 24.0, 1.0e-6);
    EXPECT_GT (played->getEnd().inBeats(), b);
}

//==============================================================================
namespace launcher_slot_record_command_tests
{
    namespace te = tracktion::engine;

    /** slot.record through the interpreter. The session timer is stopped: the test runs its
        slot-record step itself between device blocks. */
    class AppLauncherSlotRecordCommand : public AppLauncherSlotRecording
    {
    protected:
        // Must match the sample rate and block size given to the fake device in the base SetUp,
        // since the sine, the step loops and the loudness count are all worked out from these two.
        static constexpr double rate = 48000.0;
        static constexpr int block = 480;

        void SetUp() override
        {
            AppLauncherSlotRecording::SetUp();
            // With the timer running, a take could be stopped or landed between two lines of a
            // test. Stopped, those steps happen only where the test calls them.
            w->stopSessionTimer();
            w->inputsOpened = true;
            // A count-in would put extra time before the take and shift the beats the tests
            // expect.
            edit().setCountInMode (te::Edit::CountIn::none);
        }

        void TearDown() override
        {
            // The hook is global. Clearing it here covers a test that ended early on a failed
            // assertion, so that later tests do not have their takes refused.
            dawsession::g_slotTakeStartForTest = nullptr;
            AppLauncherSlotRecording::TearDown();
        }

        te::TransportControl& transport() { return edit().getTransport(); }

        // Looks the command up by its key and passes the arguments as parsed JSON. The reply is
        // returned as it is, so callers can read "ok", "error" or the command's own fields from
        // it.
        juce::var run (const char* key, const juce::String& args = "{}")
        {
            const auto id = dawcmd::idForKey (key);
            EXPECT_GT (id, 0) << key;
            return w->invokeCommand (id, juce::JSON::parse (args));
        }

        // A success gives "<ok>" instead of an empty text, so a command that should have been
        // refused is easy to see in the failed comparison.
        static juce::String errorOf (const juce::var& reply)
        {
            return (bool) reply["ok"] ? juce::String ("<ok>") : reply["error"].toString();
        }

        /** The first two audio inputs record to the track. */
        void armTwoInputsOn (te::AudioTrack& track)
        {
            // The assertions in here leave only this helper, not the test that called it, so a
            // test must still check what it depends on.
            auto inputs = audioInputs();
            ASSERT_GE (inputs.size(), 2);
            for (int i = 0; i < 2; ++i)
            {
                ASSERT_TRUE (inputs[i]->setTarget (track.itemID, false, nullptr, 0).wasOk());
                inputs[i]->setRecordingEnabled (track.itemID, true);
            }
        }

        /** Every input channel plays a 200 Hz sine of that amplitude (two whole cycles a block). */
        void inputSine (float amplitude)
        {
            // One cycle at 200 Hz is 240 samples, so a block of 480 ends where it began. The
            // buffer can then serve block after block without a jump in the signal, and it stays
            // in place until the next call. An amplitude of 0 gives silence.
            auto& in = fake->getInputBuffer();
            for (int c = 0; c < in.getNumChannels(); ++c)
                for (int i = 0; i < block; ++i)
                    in.setSample (c, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 200.0 * i / rate));
        }

        // The position in seconds goes through the edit's tempo sequence, so the answer is an edit
        // beat and moves only as the device processes samples.
        double beatNow() { return edit().tempoSequence.toBeats (transport().getPosition()).inBeats(); }

        /** Runs the device to the beat (or for the seconds), a timer step after every three blocks. */
        void runTicksUntilBeat (double beat)
        {
            // Each pass runs 30 ms, which is 0.06 beats at 120 BPM, so the loop may end that far
            // past the beat. The guard ends it when the transport is stopped and the beat would
            // never come.
            for (int guard = 0; beatNow() < beat && guard < 100000; ++guard)
            {
                fake->processSamples (3 * block);
                w->tickSlotRecordStop();
            }
        }

        void runTicksFor (double seconds)
        {
            // Rounds up to whole steps of 1440 samples: 0.5 s is 24000 samples, which takes 17
            // passes.
            for (int64_t done = 0; done < (int64_t) (seconds * rate); done += 3 * block)
            {
                fake->processSamples (3 * block);
                w->tickSlotRecordStop();
            }
        }

        /** Over the seconds: the 10 ms blocks of channel 0 that sound (RMS above 0.05) and the
            longest run of blocks that do not. */
        struct Silences { int loudBlocks = 0, longestSilent = 0; };
        // Runs the device without the timer's step, so nothing is stopped or landed while it
        // listens. A loud block resets the running count, so the result is the longest unbroken
        // gap and not the sum of silent blocks.
        Silences longestSilenceBlocks (double seconds)
        {
            Silences found;
            int silent = 0;
            for (int64_t done = 0; done < (int64_t) (seconds * rate); done += block)
            {
                fake->processBlock (block);
                const bool loud = fake->getOutputBuffer().getRMSLevel (0, 0, block) > 0.05f;
                found.loudBlocks += loud ? 1 : 0;
                silent = loud ? 0 : silent + 1;
                found.longestSilent = std::max (found.longestSilent, silent);
            }
            return found;
        }

        // Gives nullptr both for a pad that does not exist and for one that is empty.
        te::Clip* padClip (te::AudioTrack& track, int scene)
        {
            auto* slot = track.getClipSlotList().getSlot (scene);
            return slot != nullptr ? slot->getClip() : nullptr;
        }

        /** The take stopped by transport.record and landed by the timer's step. */
        void stopAndLand()
        {
            // Needs a take that is rolling, because the same command starts an arrangement take
            // when none is. Stopping alone does not put the clip into the pad; the step after it
            // does, and with the session timer off it has to be called here.
            run ("transport.record");
            w->tickSlotRecordStop();
        }
    };
}

using namespace launcher_slot_record_command_tests;

// Follows one take from the request between bar lines to the sounding pad: recording starts at
// once, the part before the bar line is kept in the file but skipped by the loop, and the pad goes
// on without a gap when the take lands.
TEST_F (AppLauncherSlotRecordCommand, ATakeAskedOffTheGridLoopsFromItsGridStartAndPlaysOnInPhase)
{
    armTwoInputsOn (*vox);
    auto inputs = audioInputs();
    edit().getLaunchQuantisation().type = te::LaunchQType::bar;
    // The input is silent until the grid point, so that the head can be told from the loop by
    // listening to the file and to the pad.
    inputSine (0.0f);
    transport().play (false);
    // 2.6 s at 120 BPM is beat 5.2, which lies between the bar lines at 4 and 8.
    fake->processSamples ((int64_t) (2.6 * rate));
    ASSERT_NEAR (beatNow(), 5.2, 0.03);

    auto reply = run ("slot.record", R"({"track":"Vox","scene":0,"bars":2})");
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
    EXPECT_EQ ((int) reply["inputs"], 2) << "both inputs of the track record into the pad";
    EXPECT_DOUBLE_EQ ((double) reply["bars"], 2.0);
    EXPECT_DOUBLE_EQ (w->slotTakeStartBeat, 8.0) << "the take counts from the next bar line";
    EXPECT_DOUBLE_EQ (w->slotRecordStopBeat, 16.0) << "8 + 4 x 2 bars";
    // Worked out from the beat the window noted for the request, about 5.2, and not from the
    // nominal one. The exact loop start can then be checked closely although the playhead is known
    // only to within 0.03.
    const double head = 8.0 - w->slotTakeAskedBeat;
    EXPECT_NEAR (head, 2.8, 0.03);

    // Silence before the grid point, the sine after it; the timer's step stops the take at
    // beat 16 and lands it on the same tick.
    runTicksUntilBeat (8.0);
    inputSine (0.5f);
    runTicksUntilBeat (16.0);
    ASSERT_FALSE (transport().isRecording()) << "stopped at its end beat";
    EXPECT_TRUE (transport().isPlaying()) << "playback goes on";
    EXPECT_TRUE (w->pendingSlotTakes.empty()) << "landed";
    // A negative stop beat means that no stop is waiting, so the timer's step will not stop a
    // later recording because of this take.
    EXPECT_LT (w->slotRecordStopBeat, 0.0);
    inputSine (0.0f);

    auto* clip = padClip (*vox, 0);
    ASSERT_NE (clip, nullptr);
    EXPECT_NEAR (clip->getLoopStartBeats().inBeats(), head, 1.0e-6) << "the head before the grid point is skipped";
    EXPECT_NEAR (clip->getLoopLengthBeats().inBeats(), 8.0, 1.0e-6);
    // Landing also has to undo the arming: the track records from both inputs again, the pad is no
    // longer a target, and no mark is left over.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE (inputs[i]->isRecordingEnabled (vox->itemID)) << i;
        EXPECT_FALSE (inputs[i]->getTargets().contains (vox->getClipSlotList().getSlot (0)->itemID)) << i;
        EXPECT_EQ (rearmMarks (*inputs[i]), 0) << i;
    }

    // Relaunched at once, in phase with the take.
    auto handle = clip->getLaunchHandle();
    ASSERT_NE (handle, nullptr);
    // The message loop has to run before listening, otherwise the graph that renders the next
    // blocks would not yet contain the landed clip.
    qtest::pumpFor (100);   // the playback graph takes in the new pad clip

    // The take file: silent over its head, the sine after it.
    auto* wave = dynamic_cast<te::AudioClipBase*> (clip);
    ASSERT_NE (wave, nullptr);
    auto reader = te::AudioFile::createReader (wave->getOriginalFile());
    ASSERT_NE (reader, nullptr) << wave->getOriginalFile().getFullPathName();
    // A beat lasts 0.5 s at 120 BPM, so a head of 2.8 beats is 1.4 s, or 67200 samples.
    const auto headSamples = (juce::int64) (head * 0.5 * rate);
    juce::AudioBuffer<float> taken ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&taken, 0, (int) reader->lengthInSamples, 0, true, true);
    // A block is left out on each side of the boundary, since the sine can only begin at a block's
    // edge and not at the exact sample.
    EXPECT_LT (taken.getMagnitude (0, 0, (int) headSamples - block), 1.0e-4f);
    EXPECT_GT (taken.getMagnitude (0, (int) headSamples + block, block), 0.4f);

    // The pad sounds on: its loop wraps every 8 beats with at most a de-click block, and
    // the 1.4 s of silent head never plays.
    const auto run = longestSilenceBlocks (9.0);
    // 9 s are 900 blocks and the loop wraps every 4 s, so two wraps are heard. Had the head been
    // played, a gap of about 140 blocks would show, far over the two that are allowed.
    EXPECT_GT (run.loudBlocks, 800);
    EXPECT_LE (run.longestSilent, 2);
    EXPECT_EQ (handle->getPlayingStatus(), te::LaunchHandle::PlayState::playing);
}

// Without a bar count the take rolls until it is stopped, and only then is its loop cut to whole
// bars. At 120 BPM 6.5 s are 13 beats, giving a loop of 12, while 1 s is 2 beats and stores no
// length.
TEST_F (AppLauncherSlotRecordCommand, AnOpenEndedTakeLoopsOverTheWholeBarsItRecorded)
{
    struct Case { int scene; double seconds; bool lengthStored; double loopLength; };
    for (auto c : { Case { 0, 6.5, true, 12.0 },   // 13 beats: three whole bars
                    Case { 1, 1.0, false, 0.0 } })  // 2 beats: less than a bar
    {
        SCOPED_TRACE (c.seconds);
        // Goes back to the start, which is on the grid, so the take has no head. That is why no
        // loop start may be stored below.
        transport().setPosition (te::TimePosition());
        inputSine (0.4f);
        auto reply = run ("slot.record", juce::String ("{\"track\":\"Vox\",\"scene\":") + juce::String (c.scene) + "}");
        ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
        EXPECT_DOUBLE_EQ ((double) reply["bars"], 0.0) << "the deck's loop length, 0";
        EXPECT_LT (w->slotRecordStopBeat, 0.0) << "rolls until stopped";
        ASSERT_TRUE (transport().isRecording());
        runTicksFor (c.seconds);
        // Confirms that the steps run so far did not end the take by themselves, so it is the
        // explicit stop that lands it.
        ASSERT_FALSE (w->pendingSlotTakes.empty()) << "still recording";
        stopAndLand();
        EXPECT_TRUE (w->pendingSlotTakes.empty());

        auto* clip = padClip (*vox, c.scene);
        ASSERT_NE (clip, nullptr);
        EXPECT_EQ (clip->state.hasProperty (storedids::loopLenBeats), c.lengthStored);
        if (c.lengthStored)
            EXPECT_NEAR ((double) clip->state[storedids::loopLenBeats], c.loopLength, 1.0e-6);
        EXPECT_FALSE (clip->state.hasProperty (storedids::loopStartBeats));
        EXPECT_NE (clip->getLaunchHandle()->getPlayingStatus(), te::LaunchHandle::PlayState::playing)
            << "the transport stopped: nothing relaunches";
    }
}

// Takes three pads with different bar counts and then uses the state they leave behind: pad 0 is
// filled and serves for the refusal of a pad that already has a clip.
TEST_F (AppLauncherSlotRecordCommand, BarsAreClampedAndSaidAndABusyPadOrTakeIsRefused)
{
    edit().getLaunchQuantisation().type = te::LaunchQType::bar;
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    struct Case { const char* bars; double expected; const char* status; };
    // 100 bars are cut to 64, so the take would stop 256 beats after its start. One bar is worded
    // in the singular, and 2.5 is kept as a fraction, which puts the stop 10 beats after the
    // start.
    const Case cases[] = { { "100", 64.0, "recording 64 bars into the slot" },
                           { "1", 1.0, "recording 1 bar into the slot" },
                           { "2.5", 2.5, "recording 2.5 bars into the slot" } };
    int scene = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bars);
        // Overwrites the text of the previous case, so that the wait below can end only on a
        // status written by this one.
        w->statusText = "idle";
        transport().setPosition (te::TimePosition());
        inputSine (0.3f);
        // The scene goes up with each case, because a pad filled by an earlier take would be
        // refused.
        auto reply = run ("slot.record", "{\"track\":\"Vox\",\"scene\":" + juce::String (scene++) + ",\"bars\":" + c.bars + "}");
        ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
        EXPECT_DOUBLE_EQ ((double) reply["bars"], c.expected);
        EXPECT_DOUBLE_EQ (w->slotRecordStopBeat, w->slotTakeStartBeat + 4.0 * c.expected);
        // The status text may arrive through the message loop after the command has returned, so
        // the test waits up to 5 s for it. The plain comparison that follows prints the actual
        // text on failure.
        EXPECT_TRUE (qtest::pumpUntil ([&] { return w->statusText == c.status; }, 5000));
        EXPECT_EQ (w->statusText, c.status);
        runTicksFor (0.5);
        stopAndLand();
    }

    ASSERT_NE (padClip (*vox, 0), nullptr);
    EXPECT_EQ (errorOf (run ("slot.record", R"({"track":"Vox","scene":0})")), "slot already has a clip (clear it first)");
    EXPECT_EQ (errorOf (run ("slot.record", R"({"track":"Vox","scene":512})")), "slot.record needs a scene index in 0..511");

    // An arrangement take, then a slot take, already rolling.
    ASSERT_TRUE ((bool) run ("transport.record")["recording"]);
    EXPECT_EQ (errorOf (run ("slot.record", R"({"track":"Vox","scene":5})")),
               "an arrangement take is rolling" + dash + "stop it first (transport.record)");
    // Ends the arrangement take and then stops the transport, so that the slot take below starts
    // from rest and is not refused for the earlier reason.
    run ("transport.record");
    transport().stop (false, false);
    ASSERT_TRUE ((bool) run ("slot.record", R"({"track":"Vox","scene":6})")["ok"]);
    EXPECT_EQ (errorOf (run ("slot.record", R"({"track":"Vox","scene":7})")),
               "a slot take is already recording" + dash + "stop the transport first");
    // The refused request must neither add a take nor drop the one that is rolling.
    EXPECT_EQ (w->pendingSlotTakes.size(), 1u) << "the take under way is left alone";
    stopAndLand();
}

TEST_F (AppLauncherSlotRecordCommand, ATakeTheEngineRefusesLeavesTheInputsAndTheDeckAsTheyWere)
{
    armTwoInputsOn (*vox);
    auto inputs = audioInputs();
    // Replaces the start of the take with one that reports failure. The command has by then armed
    // the pad and prepared the deck, so all of that has to be taken back.
    dawsession::g_slotTakeStartForTest = [] (te::Edit&) { return false; };
    edit().getLaunchQuantisation().type = te::LaunchQType::bar;

    // The order matters: the first pass must leave session playback off, and the second then
    // switches it on itself. The other way round, the first pass would leave it on for the second.
    for (const bool sessionBefore : { false, true })
    {
        SCOPED_TRACE (sessionBefore ? "session playback on before" : "session playback off before");
        // 1.3 s is beat 2.6, between two bar lines, so a playhead left on the grid by the refused
        // take would be noticed.
        transport().setPosition (te::TimePosition::fromSeconds (1.3));
        if (sessionBefore)
            w->enterSessionPlayback (false);

        const auto reply = run ("slot.record", R"({"track":"Vox","scene":2})");
        EXPECT_EQ (errorOf (reply), "recording did not start - the engine refused the take, and nothing was recorded "
                                    "(the inputs are armed as they were)");
        EXPECT_TRUE (w->pendingSlotTakes.empty());
        EXPECT_LT (w->slotTakeStartBeat, 0.0);
        // The deck is restored to what it was before the request and not simply switched off, so
        // session playback that was already on must survive the failure.
        EXPECT_EQ (w->launcherPlayback, sessionBefore);
        EXPECT_EQ (vox->playSlotClips.get(), sessionBefore);
        if (! sessionBefore)
            EXPECT_NEAR (transport().getPosition().inSeconds(), 1.3, 1.0e-6) << "the playhead is back off the grid";

        const auto padId = vox->getClipSlotList().getSlot (2)->itemID;
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_TRUE (inputs[i]->isRecordingEnabled (vox->itemID)) << i;
            EXPECT_FALSE (inputs[i]->getTargets().contains (padId)) << i;
            EXPECT_EQ (rearmMarks (*inputs[i]), 0) << i;
        }
    }
}

TEST_F (AppLauncherSlotRecordCommand, AMidiTrackWithoutAMidiInputTakesTheFirstOneForTheTakeOnly)
{
    // At this point no MIDI input exists, so the command has nothing to fall back on and must say
    // so instead of using one of the audio inputs.
    auto* keys = dawsession::appendNamedTrack (edit(), "Keys", "midi");
    ASSERT_NE (keys, nullptr);
    EXPECT_EQ (errorOf (run ("slot.record", R"({"track":"Keys","scene":0})")),
               "no input to record from (enable an audio input / connect MIDI)");

    auto& devices = w->getEngine().getDeviceManager();
    devices.createVirtualMidiDevice ("Slot Keys A");
    devices.createVirtualMidiDevice ("Slot Keys B");
    // The context is allocated again after the devices were created, so that the new MIDI inputs
    // appear among its input instances.
    transport().ensureContextAllocated (true);

    juce::Array<te::InputDeviceInstance*> midiInputs;
    for (auto* input : transport().getCurrentPlaybackContext()->getAllInputs())
        if (input->isMidi())
        {
            midiInputs.add (input);
            // Removes any input already pointed at the track, so that the choice below is the
            // command's own fallback.
            if (input->getTargets().contains (keys->itemID))
                ASSERT_TRUE (input->removeTarget (keys->itemID, nullptr).wasOk());
        }
    ASSERT_GE (midiInputs.size(), 2);

    auto reply = run ("slot.record", R"({"track":"Keys","scene":0})");
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
    EXPECT_EQ ((int) reply["inputs"], 1);
    const auto padId = keys->getClipSlotList().getSlot (0)->itemID;
    // The fallback takes just the first MIDI input; the second must not gain the pad as a target.
    EXPECT_TRUE (midiInputs[0]->isRecordingEnabled (padId));
    EXPECT_FALSE (midiInputs[1]->getTargets().contains (padId));

    runTicksFor (0.3);
    stopAndLand();
    EXPECT_TRUE (w->pendingSlotTakes.empty());
    for (auto* input : midiInputs)
    {
        EXPECT_FALSE (input->getTargets().contains (padId));
        EXPECT_FALSE (input->isRecordingEnabled (keys->itemID)) << "no track arming was taken over, none is given back";
    }
}

// The same command starts and ends a session recording. The refusals come first, each followed by
// a return to rest, so that the successful take at the end starts from a known state.
TEST_F (AppLauncherSlotRecordCommand, ASessionRecordTakesEveryArmedChannelIntoItsNextEmptyPadAndPunchesOut)
{
    EXPECT_EQ (errorOf (run ("launcher.record")), "no record-armed track (arm one in its head card first)");

    armTwoInputsOn (*vox);

    // An arrangement take is not the session's to punch out.
    {
        // transport.record is used twice, to start the arrangement take and to stop it. In
        // between, launcher.record must refuse, since treating this as its own take would end a
        // recording it did not start.
        run ("transport.record");
        ASSERT_TRUE (transport().isRecording());
        EXPECT_EQ (errorOf (run ("launcher.record")), "an arrangement take is rolling (stop it with transport.record)");
        run ("transport.record");
        ASSERT_FALSE (transport().isRecording());
        transport().setPosition (te::TimePosition());
    }

    // Goes through the engine's refusal for the session command too: no take may stay pending and
    // the track must still be armed. The hook is removed afterwards so that the next request
    // really records.
    dawsession::g_slotTakeStartForTest = [] (te::Edit&) { return false; };
    EXPECT_EQ (errorOf (run ("launcher.record")), "recording did not start - the engine refused the take, and nothing was "
                                                  "recorded (the inputs are armed as they were)");
    EXPECT_TRUE (w->pendingSlotTakes.empty());
    EXPECT_TRUE (audioInputs()[0]->isRecordingEnabled (vox->itemID));
    dawsession::g_slotTakeStartForTest = nullptr;

    inputSine (0.5f);
    const auto reply = run ("launcher.record");
    // The reply is compared as a whole, so an added or missing field fails too. It counts one
    // track, although that channel has two inputs and so two pending takes.
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "tracks": 1, "scene": 0})");
    ASSERT_TRUE (transport().isRecording());
    EXPECT_EQ (w->pendingSlotTakes.size(), 2u) << "both inputs of the channel";
    EXPECT_TRUE (w->launcherPlayback);

    runTicksFor (2.0);
    // While a session take rolls, the command punches out, and its reply carries no track or
    // scene. The clip is in the pad only after the timer's step that follows.
    EXPECT_EQ (juce::JSON::toString (run ("launcher.record"), true), R"({"ok": true})");
    EXPECT_FALSE (transport().isRecording());
    w->tickSlotRecordStop();
    EXPECT_NE (padClip (*vox, 0), nullptr) << "the take landed in its pad";
}

TEST_F (AppLauncherSlotRecordCommand, ASessionRecordGoesIntoTheNextEmptyPadPastTheFilledOnes)
{
    armTwoInputsOn (*vox);
    vox->getClipSlotList().ensureNumberOfSlots (3);

    // Pads 0 and 2 are filled and pad 1 is left free between them. The take must go to pad 1:
    // scene 0 would hit a held clip, and scene 3 would mean the gap was passed over.
    for (int pad : { 0, 2 })
    {
        auto clip = vox->insertMIDIClip ("held", edit().tempoSequence.toTime (
            te::BeatRange (te::BeatPosition(), te::BeatDuration::fromBeats (4.0))));
        ASSERT_TRUE (vox->getClipSlotList().getSlot (pad)->setClip (clip.get()));
    }

    inputSine (0.5f);
    EXPECT_EQ (juce::JSON::toString (run ("launcher.record"), true), R"({"ok": true, "tracks": 1, "scene": 1})");
    ASSERT_TRUE (transport().isRecording());
    runTicksFor (1.0);
    EXPECT_EQ (juce::JSON::toString (run ("launcher.record"), true), R"({"ok": true})");
    w->tickSlotRecordStop();

    // An empty pad gives a text of its own, so a missing clip fails the comparison instead of
    // being dereferenced.
    const auto nameOf = [this] (int pad)
    {
        auto* clip = padClip (*vox, pad);
        return clip != nullptr ? clip->getName() : juce::String ("<empty>");
    };
    EXPECT_NE (nameOf (1), "<empty>") << "the take landed in the empty pad";
    // The clips on both sides must keep their names, which shows that the take replaced neither of
    // them.
    EXPECT_EQ (nameOf (0), "held");
    EXPECT_EQ (nameOf (2), "held");
}
