// A chain of deck snapshots that follow each other on a headless session: recalled through the
// command, with the deck's watchers ticked as the timer of whatever shows the session ticks them
// and the engine playing on the fake device, each recall lands on the launch grid a follow's
// bars after the one before, counted from the beat the recall launched on.
#include "daw/core/DeckWatch.h"
#include "daw/session/DawLauncherSnapshots.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/launcher/LaunchQuantisation.h"
#include "engine/model/launcher/SceneList.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/FakeAudioDevice.h"

namespace core_launcher_follow_chain_tests
{
    namespace te = tracktion::engine;

    /** "Bass" and "Keys" with a long MIDI pad in scene 0 each; snapshot A plays Bass, B plays
        Keys, and each follows to the other after four bars. */
    class CoreLauncherFollowChain : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            SessionTest::SetUp();
            setTrackCount (2);
            edit().tempoSequence.getTempo (0)->setBpm (120.0);
            track (0).setName ("Bass");
            track (1).setName ("Keys");
            edit().getSceneList().ensureNumberOfScenes (2);
            edit().getLaunchQuantisation().type = te::LaunchQType::bar;

            for (int t = 0; t < 2; ++t)
            {
                track (t).getClipSlotList().ensureNumberOfSlots (2);
                auto clip = track (t).insertMIDIClip ("pad", edit().tempoSequence.toTime (
                    te::BeatRange (te::BeatPosition(), te::BeatDuration::fromBeats (128.0))));
                ASSERT_TRUE (track (t).getClipSlotList().getSlot (0)->setClip (clip.get()));
            }

            const auto entry = [this] (int t)
            {
                return R"({"track": ")" + track (t).getName() + R"(", "track_id": ")" + track (t).itemID.toString() + R"(", "scene": 0})";
            };
            dawsession::writeLauncherSnapshots (edit(), juce::JSON::parse (
                R"([{"name": "A", "on": [)" + entry (0) + R"(], "follow": {"action": "next", "after_bars": 4}},)"
                R"( {"name": "B", "on": [)" + entry (1) + R"(], "follow": {"action": "next", "after_bars": 4}}])"));

            fake = qtest::openFakeAudioDevice (engine->getDeviceManager().deviceManager, {});
            ASSERT_NE (fake, nullptr);
            edit().getTransport().ensureContextAllocated();
        }

        void TearDown() override
        {
            edit().getTransport().stop (false, false);
            SessionTest::TearDown();
        }

        te::AudioTrack& track (int i)  { return *te::getAudioTracks (edit())[i]; }

        std::shared_ptr<te::LaunchHandle> pad (int t)
        {
            return track (t).getClipSlotList().getSlot (0)->getClip()->getLaunchHandle();
        }

        double beatNow()
        {
            auto* context = edit().getTransport().getCurrentPlaybackContext();
            const auto sync = context != nullptr ? context->getSyncPoint() : std::nullopt;
            return sync ? sync->beat.inBeats() : 0.0;
        }

        /** One tick of the deck's watchers: the deck's playback, then the follow. */
        void tick()
        {
            session->tickDeck();
            dawcore::deckwatch::watchFollow (*session, false);
        }

        /** Ticks (three blocks of the device, then the watchers) up to the beat; every new start
            of a pad is written down as "Track@beat". */
        void playUntil (double beat)
        {
            for (int guard = 0; beatNow() < beat && guard < 20000; ++guard)
            {
                for (int i = 0; i < 3; ++i)
                    ASSERT_TRUE (fake->processBlock());

                tick();

                for (int t = 0; t < 2; ++t)
                {
                    const auto played = pad (t)->getPlayedRange();
                    const double from = played ? played->getStart().inBeats() : -1.0;

                    if (played && pad (t)->getPlayingStatus() == te::LaunchHandle::PlayState::playing && from != lastStart[t])
                    {
                        lastStart[t] = from;
                        starts.add (track (t).getName() + "@" + juce::String (from, 4));
                    }
                }
            }
        }

        dawcore::DeckFollow& follow()  { return session->deckFollow(); }

        qtest::FakeAudioIODevice* fake = nullptr;
        double lastStart[2] { -1.0, -1.0 };
        juce::StringArray starts;
    };
}

using namespace core_launcher_follow_chain_tests;

TEST_F (CoreLauncherFollowChain, RecallsLandEveryFourBarsFromTheRecallsLaunchBeatUntilTheTransportStops)
{
    const auto reply = run ("launcher.snapshot_recall", R"({"snap": "A"})");
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    ASSERT_TRUE (follow().armed);
    EXPECT_EQ (follow().name, "A");

    playUntil (50.0);
    EXPECT_EQ (starts.joinIntoString (" "), "Bass@0.0000 Keys@16.0000 Bass@32.0000 Keys@48.0000");
    EXPECT_TRUE (follow().armed);

    edit().getTransport().stop (false, false);
    tick();
    EXPECT_FALSE (follow().armed) << "the transport stopped";
}

TEST_F (CoreLauncherFollowChain, ARecallWhileTheDeckPlaysCountsFromItsQuantisedBeatAndStoppingTheSlotsDisarms)
{
    // The deck plays; B is recalled by hand at beat 5, so it launches on beat 8 and A
    // follows on beat 24 (not four bars after the first tick that saw the recall).
    ASSERT_TRUE ((bool) run ("slot.launch", R"({"track": "Bass", "scene": 0})")["ok"]);
    playUntil (5.0);
    ASSERT_TRUE ((bool) run ("launcher.snapshot_recall", R"({"snap": "b"})")["ok"]);
    EXPECT_EQ (follow().name, "B") << "armed under the stored name";
    playUntil (26.0);
    EXPECT_EQ (starts.joinIntoString (" "), "Bass@0.0000 Keys@8.0000 Bass@24.0000");

    EXPECT_TRUE ((bool) run ("transport.stop_clips")["ok"]);
    tick();
    EXPECT_FALSE (follow().armed);

    // Played again, the chain does not come back.
    edit().getTransport().play (false);
    playUntil (beatNow() + 20.0);
    EXPECT_EQ (starts.size(), 3) << starts.joinIntoString (" ");
}
