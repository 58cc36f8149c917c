/*
 * Checks how playback passes from the arrangement to the deck and back. A test launches a pad or
 * goes straight to enterSessionPlayback, whose argument decides whether the takeover waits for a
 * queued launch or happens at once. tickLauncherSession then moves the state on: it completes a
 * waiting takeover when a pad sounds, drops it when the launch was stopped, and renews the loop
 * hold and slot mode. exitSessionPlayback hands the arrangement back. The window's flags, the
 * transport's loop and the count of tracks in slot mode are the shared state that the checks
 * follow.
 */
#include "tests/app/AppClipFixture.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherModel.h"

#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/playback/TransportControl.h"

/** A session window whose two channels hold a MIDI pad each in slot 0, with the transport
    loop on. */
class AppLauncherSession : public AppClipFixture
{
protected:
    // Both pads must be filled here because padHandle follows slot 0 and its clip without a null
    // check. The undo history is cleared last, so undo in a test cannot reach this setup.
    void SetUp() override
    {
        AppClipFixture::SetUp();
        for (int t = 0; t < 2; ++t)
        {
            track (t).getClipSlotList().ensureNumberOfSlots (2);
            auto clip = track (t).insertMIDIClip ("pad", edit().tempoSequence.toTime (
                te::BeatRange (te::BeatPosition(), te::BeatDuration::fromBeats (4.0))));
            ASSERT_TRUE (track (t).getClipSlotList().getClipSlots()[0]->setClip (clip.get()));
        }
        transport().setLoopRange ({ te::TimePosition::fromSeconds (0.0), te::TimePosition::fromSeconds (8.0) });
        // The loop starts switched on so that a test can see the deck hold it off and later give
        // it back.
        transport().looping = true;
        edit().getUndoManager().clearUndoHistory();
    }

    te::TransportControl& transport()   { return edit().getTransport(); }
    std::shared_ptr<te::LaunchHandle> padHandle (int t)
    {
        return track (t).getClipSlotList().getClipSlots()[0]->getClip()->getLaunchHandle();
    }

    int tracksInSlotMode()   { return dawsession::slotModeTrackCount (edit()); }

    /** Moves a handle through a block at an edit beat (the play head does not move without a
        device), so that its clip plays from there. */
    void soundFrom (te::LaunchHandle& h, double beat)
    {
        // The block runs a quarter beat, for example from 8.0 to 8.25, with the monotonic beat
        // equal to the edit beat. A launch queued for exactly 8.0 falls inside it and starts.
        const te::MonotonicBeat m { te::BeatPosition::fromBeats (beat) };
        h.advance ({ { m, te::BeatPosition::fromBeats (beat) },
                     { { te::BeatPosition::fromBeats (beat + 0.25) }, te::BeatPosition::fromBeats (beat + 0.25) } });
    }
};

TEST_F (AppLauncherSession, AQuantisedLaunchWaitsForTheDeckToSoundThenTakesOver)
{
    // Beat 8 is at 4.0 s here. The return point is first the place where the session was entered,
    // 1.5 s, and moves to 4.0 s only when the pad takes over.
    transport().setPosition (te::TimePosition::fromSeconds (1.5));
    transport().play (false);
    ASSERT_TRUE (transport().isPlaying());

    // The launch is queued before the session is entered, so the pending takeover has something to
    // wait for.
    ASSERT_TRUE (dawsession::launchSlot (track (0), 0, true, te::MonotonicBeat { te::BeatPosition::fromBeats (8.0) }));
    w->enterSessionPlayback (true);
    EXPECT_TRUE (w->launcherPlayback);
    EXPECT_TRUE (w->launcherPlaybackPending) << "the arrangement plays until the launch";
    EXPECT_EQ (tracksInSlotMode(), 0);
    EXPECT_FALSE (transport().looping.get()) << "the loop is held";
    EXPECT_DOUBLE_EQ (w->arrangementReturnSeconds, 1.5);

    w->tickLauncherSession();
    EXPECT_TRUE (w->launcherPlaybackPending) << "still queued";

    // The pad sounds from beat 8: every channel goes to slot mode, the arrangement returns there.
    soundFrom (*padHandle (0), 8.0);
    w->tickLauncherSession();
    EXPECT_FALSE (w->launcherPlaybackPending);
    EXPECT_EQ (tracksInSlotMode(), 2);
    EXPECT_DOUBLE_EQ (w->arrangementReturnSeconds, 4.0);
    EXPECT_DOUBLE_EQ (view().playheadSeconds(), 4.0) << "the arrangement's playhead is frozen there";

    // Leaving: the transport stops back there, slot mode and the loop hold are given back.
    w->exitSessionPlayback();
    EXPECT_FALSE (w->launcherPlayback);
    EXPECT_FALSE (transport().isPlaying());
    EXPECT_DOUBLE_EQ (transport().getPosition().inSeconds(), 4.0);
    EXPECT_EQ (tracksInSlotMode(), 0);
    EXPECT_TRUE (transport().looping.get());
    EXPECT_EQ (padHandle (0)->getPlayingStatus(), te::LaunchHandle::PlayState::stopped);

    // Moved away from 4.0 s on purpose: an exit that ran its course again would pull the position
    // back there and be noticed.
    transport().setPosition (te::TimePosition::fromSeconds (6.0));
    w->exitSessionPlayback();
    EXPECT_DOUBLE_EQ (transport().getPosition().inSeconds(), 6.0) << "a second exit does nothing";
}

TEST_F (AppLauncherSession, ALaunchStoppedBeforeItsBarLeavesTheArrangementPlaying)
{
    transport().play (false);
    const te::MonotonicBeat bar { te::BeatPosition::fromBeats (4.0) };
    dawsession::launchSlot (track (1), 0, true, bar);
    w->enterSessionPlayback (true);
    ASSERT_TRUE (w->launcherPlaybackPending);

    // Stopping at the same bar the launch was queued for means the pad never sounds. The next tick
    // then ends the pending session without touching the running transport.
    dawsession::stopSlot (track (1), 0, bar);
    w->tickLauncherSession();
    EXPECT_FALSE (w->launcherPlayback);
    EXPECT_FALSE (w->launcherPlaybackPending);
    EXPECT_TRUE (transport().looping.get()) << "the loop is given back";
    EXPECT_TRUE (transport().isPlaying());
    EXPECT_EQ (tracksInSlotMode(), 0);
}

TEST_F (AppLauncherSession, AnImmediateLaunchSwitchesAtOnceAndTheHoldWaitsForARecording)
{
    // No pad is launched here: with false the switch to slot mode does not depend on one sounding.
    w->enterSessionPlayback (false);
    EXPECT_TRUE (w->launcherPlayback);
    EXPECT_FALSE (w->launcherPlaybackPending);
    EXPECT_EQ (tracksInSlotMode(), 2);

    // A loop switched on meanwhile is held again on the next tick; a new track joins slot mode.
    transport().looping = true;
    edit().ensureNumberOfAudioTracks (3);
    w->tickLauncherSession();
    EXPECT_FALSE (transport().looping.get());
    EXPECT_EQ (tracksInSlotMode(), 3);
}

TEST_F (AppLauncherSession, LaunchingAddsNoUndoStepAndTheTimerKeepsTheRedo)
{
    auto& um = edit().getUndoManager();
    // The rename gets its own transaction and a fresh one is opened after it. If launching
    // recorded anything undoable, the undo below would take that back first and leave the name
    // "Keys".
    um.beginNewTransaction ("rename");
    track (0).setName ("Keys");
    um.beginNewTransaction();

    // The launch as the interpreter makes it: the deck takes over at once.
    ASSERT_TRUE (dawsession::launchSlot (track (0), 0, true, std::nullopt));
    w->enterSessionPlayback (false);
    ASSERT_EQ (tracksInSlotMode(), 2);

    ASSERT_TRUE (um.undo());
    EXPECT_EQ (track (0).getName(), "Audio 1") << "only the rename is undone";
    EXPECT_EQ (tracksInSlotMode(), 2) << "the tracks stay in slot mode";
    EXPECT_FALSE (transport().looping.get()) << "the loop stays held";

    // An undoable change made after an undo discards the redo steps. The ticks re-assert slot mode
    // and the loop hold, so they must do it outside the undo history or the redo below would be
    // gone.
    for (int tick = 0; tick < 3; ++tick)
        w->tickLauncherSession();
    qtest::pumpFor (80);   // the window's own timer ticks too
    ASSERT_TRUE (um.canRedo()) << "the timer's re-assertion keeps the redo";
    ASSERT_TRUE (um.redo());
    EXPECT_EQ (track (0).getName(), "Keys");
    EXPECT_EQ (tracksInSlotMode(), 2);
}

TEST_F (AppLauncherSession, AnEditSavedWhileTheDeckHeldTheLoopReopensOnTheArrangement)
{
    w->enterSessionPlayback (false);
    ASSERT_FALSE (transport().looping.get());
    // The hold is marked in the transport's saved state. Without the mark, a reopened edit could
    // not tell a loop held by the deck from one the user had switched off.
    ASSERT_TRUE ((bool) transport().state.getProperty (storedids::deckLoopHeld));
    ASSERT_TRUE (w->saveSession());

    // The first window is destroyed before another opens the same folder, so what is checked below
    // was read back from disk.
    w.reset();
    w = std::make_unique<DawComponent> (home().getChildFile ("Song"));
    qtest::pumpFor (30);
    ASSERT_NE (w->getEdit(), nullptr);
    EXPECT_TRUE (transport().looping.get());
    EXPECT_FALSE (transport().state.hasProperty (storedids::deckLoopHeld));
    EXPECT_EQ (tracksInSlotMode(), 0);
    EXPECT_FALSE (w->launcherPlayback);
}
