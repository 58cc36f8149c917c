// The session window timer's launcher watchers: the follow firing on the launch grid while the
// deck plays on a fake device, and the file a pad played becoming the channel's source for the
// brain. Where a follow leads, the hand back past the end, the launch-state signature and the
// owed note-offs are tested headless.
#include "tests/app/AppClipFixture.h"

#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawLauncherSnapshots.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/LauncherTestSupport.h"

namespace launcher_watch_tests
{
    /** Stored snapshots "S0", "S1" … */
    juce::var snapshotList (int n)   { return launcher_test_support::namedSnapshotList (n); }
}

using namespace launcher_watch_tests;

//==============================================================================
/** Two channels with a MIDI pad each in slot 0, and a snapshot "A" with a follow action. */
class AppLauncherWatch : public AppClipFixture
{
protected:
    void SetUp() override
    {
        AppClipFixture::SetUp();
        w->stopSessionTimer();      // the test calls the watchers itself

        for (int t = 0; t < 2; ++t)
        {
            track (t).getClipSlotList().ensureNumberOfSlots (2);
            auto clip = track (t).insertMIDIClip ("pad", edit().tempoSequence.toTime (
                te::BeatRange (te::BeatPosition(), te::BeatDuration::fromBeats (4.0))));
            ASSERT_TRUE (track (t).getClipSlotList().getClipSlots()[0]->setClip (clip.get()));
        }
    }

    te::TransportControl& transport()   { return edit().getTransport(); }
    std::shared_ptr<te::LaunchHandle> pad (int t)
    {
        return track (t).getClipSlotList().getClipSlots()[0]->getClip()->getLaunchHandle();
    }

    void snapshotWithFollow (const juce::String& followJson)
    {
        auto list = snapshotList (2);
        list[0].getDynamicObject()->setProperty ("follow", juce::JSON::parse (followJson));
        dawsession::writeLauncherSnapshots (edit(), list);
    }

    qtest::FakeAudioIODevice* playOnFakeDevice()
    {
        auto* fake = qtest::openFakeAudioDevice (w->getEngine().getDeviceManager().deviceManager, {});
        EXPECT_NE (fake, nullptr);
        qtest::pumpFor (20);
        transport().ensureContextAllocated();
        transport().setPosition (te::TimePosition());
        transport().play (false);
        return fake;
    }

    double syncBeat()
    {
        auto* context = transport().getCurrentPlaybackContext();
        const auto sync = context != nullptr ? context->getSyncPoint() : std::nullopt;
        return sync ? sync->monotonicBeat.v.inBeats() : -1.0;
    }
};

TEST_F (AppLauncherWatch, AFollowAfterFourBarsFiresWhenTheNextLaunchBeatReachesSixteen)
{
    setBpm (120.0);
    snapshotWithFollow (R"({"after_bars": 4, "action": "stop"})");
    // A pad long enough to play through the follow's four bars.
    auto longPad = track (0).insertMIDIClip ("long", edit().tempoSequence.toTime (
        te::BeatRange (te::BeatPosition(), te::BeatDuration::fromBeats (32.0))));
    ASSERT_TRUE (track (0).getClipSlotList().getClipSlots()[1]->setClip (longPad.get()));
    auto* fake = playOnFakeDevice();
    ASSERT_NE (fake, nullptr);
    ASSERT_TRUE (dawsession::launchSlot (track (0), 1, true, std::nullopt));

    // Armed with playback starting at beat 0.
    w->armDeckFollow ("S0");
    w->deckFollow.latched = true;
    w->deckFollow.start = 0.0;

    double lastRef = -1.0, refAtFire = -1.0;

    for (int block = 0; block < 2000 && w->deckFollow.armed; ++block)
    {
        ASSERT_TRUE (fake->processBlock());
        const auto next = dawsession::nextLaunchQBeat (edit());
        ASSERT_TRUE (next.has_value());
        const double ref = next->v.inBeats();
        w->watchDeckFollow();

        if (w->deckFollow.armed)
            lastRef = ref;
        else
            refAtFire = ref;
    }

    ASSERT_FALSE (w->deckFollow.armed);
    EXPECT_NEAR (refAtFire, 16.0, 1.0e-6);
    EXPECT_LT (lastRef, 16.0 - 1.0e-6) << "not a launch beat earlier";
    EXPECT_GT (syncBeat(), 12.0);
    EXPECT_LT (syncBeat(), 12.1);

    // "stop" ran the command that stops the deck's clips (its refusal shows while it is not built).
    qtest::pumpFor (20);
    auto longHandle = track (0).getClipSlotList().getClipSlots()[1]->getClip()->getLaunchHandle();
    const bool padStopped = longHandle->getPlayingStatus() == te::LaunchHandle::PlayState::stopped || longHandle->getQueuedStatus().has_value();
    EXPECT_TRUE (padStopped || w->statusText == "transport.stop_clips is not available yet") << w->statusText;
    transport().stop (false, false);
}

TEST_F (AppLauncherWatch, StoppingBeforeTheFollowFiresDisarmsItForGood)
{
    snapshotWithFollow (R"({"after_bars": 4, "action": "next"})");
    auto* fake = playOnFakeDevice();
    ASSERT_NE (fake, nullptr);
    ASSERT_TRUE (dawsession::launchSlot (track (0), 0, true, std::nullopt));
    w->armDeckFollow ("S0");

    for (int i = 0; i < 20; ++i)
    {
        fake->processBlock();
        w->watchDeckFollow();
    }

    ASSERT_TRUE (w->deckFollow.armed);
    ASSERT_TRUE (w->deckFollow.latched);
    // Launched at once: the follow counts from where the pad began to play.
    const auto played = pad (0)->getPlayedMonotonicRange();
    ASSERT_TRUE (played.has_value());
    EXPECT_DOUBLE_EQ (w->deckFollow.start, played->getStart().inBeats());

    transport().stop (false, false);
    w->watchDeckFollow();
    EXPECT_FALSE (w->deckFollow.armed);

    transport().play (false);
    for (int i = 0; i < 5; ++i)
    {
        fake->processBlock();
        w->watchDeckFollow();
    }
    EXPECT_FALSE (w->deckFollow.armed) << "starting again does not bring it back";
    transport().stop (false, false);
}

TEST_F (AppLauncherWatch, AFollowEndsWhenNothingPlaysOrItsSnapshotLostItsFollow)
{
    snapshotWithFollow (R"({"after_bars": 1, "action": "next"})");
    auto* fake = playOnFakeDevice();
    ASSERT_NE (fake, nullptr);
    w->armDeckFollow ("S0");

    // No pad plays: a quarter beat after the start the follow lets go.
    for (int i = 0; i < 40 && w->deckFollow.armed; ++i)
    {
        fake->processBlock();
        w->watchDeckFollow();
    }

    EXPECT_FALSE (w->deckFollow.armed);
    EXPECT_LT (syncBeat() - w->deckFollow.start, 0.3);

    // A snapshot without a follow object disarms at once.
    ASSERT_TRUE (dawsession::launchSlot (track (0), 0, true, std::nullopt));
    dawsession::writeLauncherSnapshots (edit(), snapshotList (2));
    w->armDeckFollow ("S0");
    fake->processBlock();
    w->watchDeckFollow();
    EXPECT_FALSE (w->deckFollow.armed);
    transport().stop (false, false);
}

TEST_F (AppLauncherWatch, TheFileAPadPlayedBecomesTheChannelsSourceWhenPlaybackStops)
{
    auto& slot = *track (1).getClipSlotList().getClipSlots()[1];
    auto clip = track (1).insertWaveClip ("loop", wav, { { te::TimePosition(), te::TimePosition::fromSeconds (2.0) }, {} },
                                          te::DeleteExistingClips::no);
    ASSERT_TRUE (slot.setClip (clip.get()));
    ASSERT_TRUE (track (1).getClips().isEmpty()) << "the clip lives in the slot only";

    transport().play (false);
    ASSERT_TRUE (dawsession::launchSlot (track (1), 1, true, te::MonotonicBeat { te::BeatPosition::fromBeats (64.0) }));
    w->sampleDeckSources();
    ASSERT_EQ (w->deckSources.count ("Audio 2"), 1u);
    EXPECT_EQ (w->deckSources["Audio 2"], wav.getFullPathName());
    EXPECT_EQ (w->deckSources.count ("Audio 1"), 0u) << "a MIDI pad plays no file";

    transport().stop (false, false);
    dawsession::stopAllClips (edit());
    w->syncDeckStems();
    EXPECT_EQ (dawsession::brainAudioSource (track (1)), wav.getFullPathName());
    EXPECT_TRUE (w->deckSources.empty()) << "spent at the end of the playback";
}
