// The session timer driven tick by tick on the test's clock: the first automatic readout
// through the stand-in brain (its count, the held and refused starts and the headless clock's
// start are the session's, tested headless in tests/core/CoreFirstReadoutTests.cpp), the
// "edit_state" push and its quiet time, and the counted steps (MIDI learn, tempo following).
// The MIDI device list and the slot-record clean-up are the model's upkeep both clocks run,
// tested on a headless session (tests/core/CoreSessionTicksTests.cpp).

#include "tests/app/AppSessionTimerClock.h"
#include "tests/app/AppStandInBrainFixture.h"

#include "daw/app/Prefs.h"
#include "daw/transport/TransportBar.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StatusLines.h"

namespace te = tracktion::engine;

class AppSessionTimer : public AppStandInBrainTest
{
protected:
    std::unique_ptr<AppSessionTimerClock> clock;
    dawprefs::Prefs savedPrefs;

    void SetUp() override
    {
        AppStandInBrainTest::SetUp();
        savedPrefs = dawprefs::live();
        dawprefs::live() = {};
        useScript ("{}");
        clock = std::make_unique<AppSessionTimerClock>();
    }

    void TearDown() override
    {
        AppStandInBrainTest::TearDown();
        clock.reset();
        dawprefs::live() = savedPrefs;
    }

    void useScript (const juce::String& json)   { ASSERT_TRUE (script.replaceWithText (json)); }

    /** A window whose own timer is stopped, its load settled. */
    void open (const juce::String& name = "Song")
    {
        w = std::make_unique<DawComponent> (folderInHome (name));
        w->stopSessionTimer();
        ASSERT_TRUE (qtest::pumpUntil ([&] { return w->armed; }, 10000)) << "the posted load settled";
    }

    juce::Array<juce::var> received (const juce::String& method)
    {
        juce::Array<juce::var> found;
        for (auto& m : qtest::standInReceived (record))
            if (m["method"] == juce::var (method))
                found.add (m);
        return found;
    }

    /** Waits (without ticking: the window's timer is stopped) until the stand-in recorded
        `count` lines of the method; answers how many it holds by then. The message loop runs
        meanwhile: an errand reads the edit's routing on the message thread. */
    int waitForReceived (const juce::String& method, int count, int timeoutMs = 3000)
    {
        qtest::pumpUntil ([&] { return received (method).size() >= count; }, timeoutMs);
        return received (method).size();
    }

    void tick (int n = 1)   { clock->tick (*w, n); }
};

//==============================================================================
// The first readout

TEST_F (AppSessionTimer, TheFirstReadoutStartsOnTheThirtyFirstTickAndNotEarlier)
{
    noAutoBrain->set ({});
    open();
    ASSERT_GE (w->chainNodeCount, 1) << "the master's chain counts";

    tick (30);
    EXPECT_EQ (w->autoReadoutTicks, 30);
    EXPECT_FALSE (w->runThread.isThreadRunning());
    EXPECT_FALSE (SharedBrain::instance().isRunning());

    tick();
    EXPECT_EQ (w->autoReadoutTicks, -1) << "started on the 31st tick";
    EXPECT_EQ (waitForReceived ("boot_sync", 1, 10000), 1) << "the readout errand brought the brain up";
    qtest::pumpUntil ([&] { return ! w->runThread.isThreadRunning(); }, 10000);

    // Once started it never starts again.
    tick (100);
    EXPECT_EQ (w->autoReadoutTicks, -1);
    EXPECT_FALSE (w->runThread.isThreadRunning());
}

//==============================================================================
// The snapshot push

TEST_F (AppSessionTimer, EditStatePushesComeAfterTwoHundredMillisecondsOfQuietWithAGrowingSeq)
{
    open();
    ASSERT_TRUE (w->ensureBrain());

    // The opened edit is owed its first picture.
    tick (10);
    ASSERT_EQ (waitForReceived ("edit_state", 1), 1);
    int lastSeq = received ("edit_state")[0]["params"]["seq"];

    auto& edit = *w->getEdit();

    /** Ticks until a push was sent (the window's stored build takes a new seq), answering
        the clock's time of that tick; 0 when none came within the ticks. */
    auto tickUntilPush = [&] (int most) -> juce::uint32
    {
        for (int i = 0; i < most; ++i)
        {
            tick();
            if ((int) w->storedEditSnapshot["seq"] > lastSeq)
                return clock->nowMs();
        }
        return 0;
    };

    // One change: nothing within 200 ms of it, then one push.
    edit.ensureNumberOfAudioTracks (te::getAudioTracks (edit).size() + 1);
    const auto changedAt = clock->nowMs();
    const auto pushedAt = tickUntilPush (20);
    ASSERT_NE (pushedAt, 0u);
    EXPECT_GE (pushedAt - changedAt, 201u);
    EXPECT_LE (pushedAt - changedAt, 201u + 2 * 34u);
    ASSERT_EQ (waitForReceived ("edit_state", 2), 2);
    EXPECT_EQ (received ("edit_state")[1]["params"]["seq"], juce::var (lastSeq + 1));
    lastSeq = w->storedEditSnapshot["seq"];

    // A burst of changes 100 ms apart: nothing until 200 ms after the last one.
    juce::uint32 lastChange = 0;
    for (int i = 0; i < 5; ++i)
    {
        edit.ensureNumberOfAudioTracks (te::getAudioTracks (edit).size() + 1);
        lastChange = clock->nowMs();
        EXPECT_EQ (tickUntilPush (3), 0u) << "change " << i;
    }
    const auto burstPushedAt = tickUntilPush (20);
    ASSERT_NE (burstPushedAt, 0u);
    EXPECT_GE (burstPushedAt - lastChange, 201u);
    ASSERT_EQ (waitForReceived ("edit_state", 3), 3);
    EXPECT_EQ (received ("edit_state")[2]["params"]["seq"], juce::var (lastSeq + 1));
    EXPECT_FALSE (w->buildingSnapshot) << "set only while the tick builds";
}

TEST_F (AppSessionTimer, AChangeOfTheSlotStatesAloneLeadsToAPush)
{
    open();
    ASSERT_TRUE (w->ensureBrain());
    tick (10);
    ASSERT_EQ (waitForReceived ("edit_state", 1), 1);

    auto& edit = *w->getEdit();
    edit.ensureNumberOfAudioTracks (1);
    auto& track = *te::getAudioTracks (edit).getFirst();
    track.getClipSlotList().ensureNumberOfSlots (1);
    auto clip = track.insertMIDIClip ("pad", edit.tempoSequence.toTime (
        te::BeatRange (te::BeatPosition(), te::BeatDuration::fromBeats (4.0))));
    ASSERT_TRUE (track.getClipSlotList().getClipSlots()[0]->setClip (clip.get()));
    tick (10);
    ASSERT_EQ (waitForReceived ("edit_state", 2), 2);
    const int seq = w->storedEditSnapshot["seq"];
    tick (10);
    ASSERT_EQ ((int) w->storedEditSnapshot["seq"], seq) << "a still edit is not pushed again";

    // Queueing the pad changes no tree, only its launch state.
    const auto version = w->editVersion();
    track.getClipSlotList().getClipSlots()[0]->getClip()->getLaunchHandle()->play (te::MonotonicBeat { te::BeatPosition::fromBeats (64.0) });
    tick (5);
    EXPECT_EQ ((int) w->storedEditSnapshot["seq"], seq) << "not before 200 ms";
    tick (3);
    EXPECT_EQ ((int) w->storedEditSnapshot["seq"], seq + 1);
    EXPECT_EQ (w->editVersion(), version);
    EXPECT_EQ (waitForReceived ("edit_state", 3), 3);
}

TEST_F (AppSessionTimer, WithoutABrainTheBuildIsKeptAndAnOwedPushIsSentOnceItIsReady)
{
    open();
    ASSERT_FALSE (w->brainUp.load());
    tick (10);
    const int firstSeq = w->storedEditSnapshot["seq"];
    EXPECT_GE (firstSeq, 1) << "built and kept although nothing can be sent";

    auto& edit = *w->getEdit();
    edit.ensureNumberOfAudioTracks (te::getAudioTracks (edit).size() + 1);
    tick (10);
    EXPECT_EQ ((int) w->storedEditSnapshot["seq"], firstSeq + 1);
    EXPECT_FALSE (record.exists()) << "no brain was started for it";

    // A push that could not go is owed and sent from the stored build at a later tick.
    ASSERT_TRUE (w->ensureBrain());
    w->editStateOwed = true;
    tick();
    EXPECT_FALSE (w->editStateOwed.load());
    ASSERT_EQ (waitForReceived ("edit_state", 1), 1);
    EXPECT_EQ (received ("edit_state")[0]["params"]["seq"], juce::var (firstSeq + 1));
}

//==============================================================================
// Counted steps

TEST_F (AppSessionTimer, AMidiLearnLeftAloneForSixtySecondsIsCancelled)
{
    open();
    w->getEdit()->ensureNumberOfAudioTracks (1);
    auto& track = *te::getAudioTracks (*w->getEdit()).getFirst();
    auto param = w->midiLearnParam (track.getName(), "pan");
    ASSERT_NE (param, nullptr);
    w->beginMidiLearn (*param);
    ASSERT_NE (w->midiLearnTarget, nullptr);
    qtest::StatusLines lines (*w);

    tick (30 * 59);
    EXPECT_NE (w->midiLearnTarget, nullptr) << "still listening after 59 s";
    tick (31);
    EXPECT_EQ (w->midiLearnTarget, nullptr);
    EXPECT_TRUE (lines.waitFor ("MIDI Learn cancelled (no control moved)"))
        << w->statusText;
}

TEST_F (AppSessionTimer, AChangedTempoReachesTheDevicesAndTheTempoCellOnTheNextTick)
{
    // The tempo hand's own rule (every tenth look, the resting edit) is the core's
    // (CoreSessionTicks); the window's timer runs it and shows the tempo in its cell.
    open();
    tick (3);
    EXPECT_GT (w->tempoHand.lastTempo, 0.0);

    w->getEdit()->tempoSequence.getTempo (0)->setBpm (97.0);
    tick();
    EXPECT_DOUBLE_EQ (w->tempoHand.lastTempo, 97.0);
    ASSERT_NE (w->transportBar, nullptr);
    EXPECT_DOUBLE_EQ (w->transportBar->tempoCell.bpm, 97.0);
}

TEST_F (AppSessionTimer, TheTimerLeavesAStillEditUnchanged)
{
    open();
    w->getEdit()->resetChangedStatus();
    tick (200);
    EXPECT_FALSE (w->getEdit()->hasChangedSinceSaved());
    EXPECT_EQ (w->undoDepth(), 0);
}

TEST_F (AppSessionTimer, TheOpenEditRetryWaitsForTheBrainAndFiresAtMostEveryThreeSeconds)
{
    open();
    const auto dir = w->getBrainFolder().getFullPathName();

    // The brain was busy at the switch: nothing goes while it is not ready.
    w->openEditRetryDir = dir;
    tick (100);
    EXPECT_EQ (w->openEditRetryDir, dir);

    ASSERT_TRUE (w->ensureBrain());
    tick();
    EXPECT_TRUE (w->openEditRetryDir.isEmpty());
    ASSERT_EQ (waitForReceived ("open_edit", 1), 1);
    EXPECT_EQ (received ("open_edit")[0]["params"]["dir"].toString(), dir);

    // Owed again at once: it waits until 3000 ms have passed since the last one.
    w->openEditRetryDir = dir;
    tick (89);
    EXPECT_EQ (w->openEditRetryDir, dir);
    tick (2);
    EXPECT_TRUE (w->openEditRetryDir.isEmpty());
    EXPECT_EQ (waitForReceived ("open_edit", 2), 2);

    // A folder that is no longer the open one is dropped without a word.
    w->openEditRetryDir = home().getChildFile ("Elsewhere").getFullPathName();
    tick (91);
    EXPECT_TRUE (w->openEditRetryDir.isEmpty());
    juce::Thread::sleep (300);
    EXPECT_EQ (received ("open_edit").size(), 2);
}
