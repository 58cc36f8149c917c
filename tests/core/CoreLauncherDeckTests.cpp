// The launcher deck as a player on a headless session: a launch handing playback to the deck
// (at once, or when a quantised launch sounds), the session timer's step over it, and the loop
// it holds and gives back.
#include "daw/app/StoredIds.h"
#include "daw/core/project/SessionClock.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherModel.h"

#include "engine/model/clips/MidiClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/CoreSessionFixture.h"

namespace core_launcher_deck_tests_detail
{
    namespace te = tracktion::engine;

    /** A host that keeps where the arrangement's playhead was held (none: it follows again). */
    struct DeckHost : qtest::KeepingHost
    {
        void deckPlayheadHeld (std::optional<double> seconds) override { held.push_back (seconds); }

        std::vector<std::optional<double>> held;
    };

    /** A session whose two channels hold a MIDI pad each in slot 0, with the transport loop on. */
    class CoreLauncherDeck : public qtest::SessionTestWith<DeckHost>
    {
    protected:
        void SetUp() override
        {
            SessionTestWith::SetUp();
            edit().ensureNumberOfAudioTracks (2);

            for (int t = 0; t < 2; ++t)
            {
                track (t).setName ("Audio " + juce::String (t + 1));
                track (t).getClipSlotList().ensureNumberOfSlots (2);
                auto clip = track (t).insertMIDIClip ("pad", edit().tempoSequence.toTime (
                    te::BeatRange (te::BeatPosition(), te::BeatDuration::fromBeats (4.0))));
                ASSERT_TRUE (track (t).getClipSlotList().getClipSlots()[0]->setClip (clip.get()));
            }

            transport().setLoopRange ({ te::TimePosition::fromSeconds (0.0), te::TimePosition::fromSeconds (8.0) });
            transport().looping = true;
            edit().getUndoManager().clearUndoHistory();
        }

        te::AudioTrack& track (int i)       { return *te::getAudioTracks (edit())[i]; }
        te::TransportControl& transport()   { return edit().getTransport(); }
        dawcore::DeckPlay& deck()           { return session->deck(); }

        std::shared_ptr<te::LaunchHandle> padHandle (int t)
        {
            return track (t).getClipSlotList().getClipSlots()[0]->getClip()->getLaunchHandle();
        }

        int tracksInSlotMode()   { return dawsession::slotModeTrackCount (edit()); }

        /** Moves a handle through a block at an edit beat (the play head does not move without a
            device), so that its clip plays from there. */
        void soundFrom (te::LaunchHandle& h, double beat)
        {
            const te::MonotonicBeat m { te::BeatPosition::fromBeats (beat) };
            h.advance ({ { m, te::BeatPosition::fromBeats (beat) },
                         { { te::BeatPosition::fromBeats (beat + 0.25) }, te::BeatPosition::fromBeats (beat + 0.25) } });
        }
    };
}

using namespace core_launcher_deck_tests_detail;

TEST_F (CoreLauncherDeck, AQuantisedLaunchWaitsForTheDeckToSoundThenTakesOver)
{
    transport().setPosition (te::TimePosition::fromSeconds (1.5));
    transport().play (false);
    ASSERT_TRUE (transport().isPlaying());

    ASSERT_TRUE (dawsession::launchSlot (track (0), 0, true, te::MonotonicBeat { te::BeatPosition::fromBeats (8.0) }));
    session->enterDeckPlayback (true);
    EXPECT_TRUE (deck().playback);
    EXPECT_TRUE (deck().pending) << "the arrangement plays until the launch";
    EXPECT_EQ (tracksInSlotMode(), 0);
    EXPECT_FALSE (transport().looping.get()) << "the loop is held";
    EXPECT_DOUBLE_EQ (deck().returnSeconds, 1.5);

    session->tickDeck();
    EXPECT_TRUE (deck().pending) << "still queued";

    // The pad sounds from beat 8: every channel goes to slot mode, the arrangement returns there.
    soundFrom (*padHandle (0), 8.0);
    session->tickDeck();
    EXPECT_FALSE (deck().pending);
    EXPECT_EQ (tracksInSlotMode(), 2);
    EXPECT_DOUBLE_EQ (deck().returnSeconds, 4.0);
    ASSERT_FALSE (host.held.empty());
    ASSERT_TRUE (host.held.back().has_value());
    EXPECT_DOUBLE_EQ (*host.held.back(), 4.0) << "the arrangement's playhead is held there";

    // Leaving: the transport stops back there, slot mode and the loop hold are given back.
    session->exitDeckPlayback();
    EXPECT_FALSE (deck().playback);
    EXPECT_FALSE (transport().isPlaying());
    EXPECT_DOUBLE_EQ (transport().getPosition().inSeconds(), 4.0);
    EXPECT_EQ (tracksInSlotMode(), 0);
    EXPECT_TRUE (transport().looping.get());
    EXPECT_EQ (padHandle (0)->getPlayingStatus(), te::LaunchHandle::PlayState::stopped);
    EXPECT_FALSE (host.held.back().has_value()) << "the arrangement's playhead follows again";

    transport().setPosition (te::TimePosition::fromSeconds (6.0));
    session->exitDeckPlayback();
    EXPECT_DOUBLE_EQ (transport().getPosition().inSeconds(), 6.0) << "a second exit does nothing";
}

TEST_F (CoreLauncherDeck, TheSessionsOwnClockLetsALaunchTakeOverAndOwesTheSnapshotTheSlotsChanged)
{
    // A session no window holds looks at its deck from its own clock, as the window's timer
    // does: the launch that sounded takes over, and the slots' new states owe the snapshot.
    transport().play (false);
    ASSERT_TRUE (dawsession::launchSlot (track (0), 0, true, te::MonotonicBeat { te::BeatPosition::fromBeats (8.0) }));
    session->enterDeckPlayback (true);
    ASSERT_TRUE (deck().pending);

    soundFrom (*padHandle (0), 8.0);
    session->owedSnapshot().fresh = false;
    session->clock()->tick();
    EXPECT_FALSE (deck().pending);
    EXPECT_EQ (tracksInSlotMode(), 2);
    EXPECT_TRUE (session->owedSnapshot().fresh.load()) << "the slots' states changed";
}

TEST_F (CoreLauncherDeck, ALaunchStoppedBeforeItsBarLeavesTheArrangementPlaying)
{
    transport().play (false);
    const te::MonotonicBeat bar { te::BeatPosition::fromBeats (4.0) };
    dawsession::launchSlot (track (1), 0, true, bar);
    session->enterDeckPlayback (true);
    ASSERT_TRUE (deck().pending);

    dawsession::stopSlot (track (1), 0, bar);
    session->tickDeck();
    EXPECT_FALSE (deck().playback);
    EXPECT_FALSE (deck().pending);
    EXPECT_TRUE (transport().looping.get()) << "the loop is given back";
    EXPECT_TRUE (transport().isPlaying());
    EXPECT_EQ (tracksInSlotMode(), 0);
}

TEST_F (CoreLauncherDeck, AnImmediateLaunchSwitchesAtOnceAndTheHoldWaitsForARecording)
{
    session->enterDeckPlayback (false);
    EXPECT_TRUE (deck().playback);
    EXPECT_FALSE (deck().pending);
    EXPECT_EQ (tracksInSlotMode(), 2);

    // A loop switched on meanwhile is held again on the next tick; a new track joins slot mode.
    transport().looping = true;
    edit().ensureNumberOfAudioTracks (3);
    session->tickDeck();
    EXPECT_FALSE (transport().looping.get());
    EXPECT_EQ (tracksInSlotMode(), 3);
}

TEST_F (CoreLauncherDeck, LaunchingAddsNoUndoStepAndTheTimerKeepsTheRedo)
{
    auto& um = edit().getUndoManager();
    um.beginNewTransaction ("rename");
    track (0).setName ("Keys");
    um.beginNewTransaction();

    // The launch as the interpreter makes it: the deck takes over at once.
    ASSERT_TRUE (dawsession::launchSlot (track (0), 0, true, std::nullopt));
    session->enterDeckPlayback (false);
    ASSERT_EQ (tracksInSlotMode(), 2);

    ASSERT_TRUE (um.undo());
    EXPECT_EQ (track (0).getName(), "Audio 1") << "only the rename is undone";
    EXPECT_EQ (tracksInSlotMode(), 2) << "the tracks stay in slot mode";
    EXPECT_FALSE (transport().looping.get()) << "the loop stays held";

    for (int tick = 0; tick < 3; ++tick)
        session->tickDeck();

    ASSERT_TRUE (um.canRedo()) << "the timer's re-assertion keeps the redo";
    ASSERT_TRUE (um.redo());
    EXPECT_EQ (track (0).getName(), "Keys");
    EXPECT_EQ (tracksInSlotMode(), 2);
}

TEST_F (CoreLauncherDeck, AnEditSavedWhileTheDeckHeldTheLoopReopensOnTheArrangement)
{
    session->enterDeckPlayback (false);
    ASSERT_FALSE (transport().looping.get());
    ASSERT_TRUE ((bool) transport().state.getProperty (storedids::deckLoopHeld));

    reopen (true);
    ASSERT_NE (session->edit(), nullptr);
    EXPECT_TRUE (transport().looping.get());
    EXPECT_FALSE (transport().state.hasProperty (storedids::deckLoopHeld));
    EXPECT_EQ (tracksInSlotMode(), 0);
    EXPECT_FALSE (deck().playback);
}
