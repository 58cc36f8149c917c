// Recording into launcher pads on the fake audio device (two stereo inputs): pointing the
// inputs of a track at a pad and back, the take's quantised span, the loop of a landed take
// and its relaunch in phase.
#include "daw/app/StoredIds.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawSlotRecording.h"
#include "daw/window/DawComponent.h"

#include "engine/devices/DeviceManager.h"
#include "engine/inputs/InputDeviceInstance.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Identifiers.h"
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

namespace launcher_slot_recording_tests
{
    namespace te = tracktion::engine;

    class AppLauncherSlotRecording : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;
        qtest::FakeAudioIODevice* fake = nullptr;
        te::AudioTrack* vox = nullptr;

        void SetUp() override
        {
            TempHomeTest::SetUp();
            w = std::make_unique<DawComponent> (folderInHome ("Song"));
            qtest::FakeAudioDeviceOptions o;
            o.sampleRate = 48000.0;
            o.blockSize = 480;
            o.numInputChannels = 4;
            fake = qtest::openFakeAudioDevice (w->getEngine().getDeviceManager().deviceManager, o);
            ASSERT_NE (fake, nullptr);
            qtest::pumpFor (20);

            vox = dawsession::addBlankAudioTrack (edit(), "Vox", nullptr);
            ASSERT_NE (vox, nullptr);
            edit().getTransport().ensureContextAllocated (true);
        }

        void TearDown() override
        {
            if (w != nullptr && w->getEdit() != nullptr)
                edit().getTransport().stop (true, false);
            w.reset();
            TempHomeTest::TearDown();
        }

        te::Edit& edit()   { return *w->getEdit(); }

        juce::Array<te::InputDeviceInstance*> audioInputs()
        {
            juce::Array<te::InputDeviceInstance*> found;
            for (auto* input : edit().getTransport().getCurrentPlaybackContext()->getAllInputs())
                if (! input->isMidi())
                    found.add (input);
            return found;
        }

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
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE (inputs[i]->setTarget (vox->itemID, false, nullptr, 0).wasOk());
        inputs[i]->setRecordingEnabled (vox->itemID, true);
    }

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

    EXPECT_TRUE (dawsession::armSlotRecord (edit(), *vox, 512).empty()) << "the grid ends at 511";
}

TEST_F (AppLauncherSlotRecording, WithoutAnInputOnTheTrackTheFirstOneTakesThePadAndArmsNoTrack)
{
    for (auto* input : audioInputs())
        if (input->getTargets().contains (vox->itemID))
            ASSERT_TRUE (input->removeTarget (vox->itemID, nullptr).wasOk());

    const auto armed = dawsession::armSlotRecord (edit(), *vox, 0);
    ASSERT_EQ (armed.size(), 1u);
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

    auto take = [this] (int slot, double beats) -> te::Clip&
    {
        auto clip = vox->insertMIDIClip ("take", edit().tempoSequence.toTime (
            te::BeatRange (te::BeatPosition(), te::BeatDuration::fromBeats (beats))));
        EXPECT_TRUE (vox->getClipSlotList().getSlot (slot)->setClip (clip.get()));
        return *vox->getClipSlotList().getSlot (slot)->getClip();
    };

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
        EXPECT_EQ (clip.state.hasProperty (storedids::loopLenBeats), c.beats >= 4.0);
    }
}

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
    fake->processSamples ((int64_t) (15.0 * 48000.0));
    const auto sync = transport.getCurrentPlaybackContext()->getSyncPoint();
    ASSERT_TRUE (sync.has_value());

    const std::vector<dawsession::SlotRecordRestore> records { { nullptr, pad->itemID, {} } };
    EXPECT_EQ (dawsession::launchRecordedSlots (edit(), records, 8.0), 1);

    const double b = sync->beat.inBeats();
    const double phase = 8.0 + std::floor ((b - 8.0) / 16.0 + 1.0e-9) * 16.0;
    ASSERT_NEAR (phase, 24.0, 1.0e-9) << "the playhead stands near beat 30";
    const auto queued = pad->getClip()->getLaunchHandle()->getQueuedEventPosition();
    ASSERT_TRUE (queued.has_value());
    EXPECT_NEAR (queued->v.inBeats(), sync->monotonicBeat.v.inBeats() + (24.0 - b), 1.0e-6);
}
