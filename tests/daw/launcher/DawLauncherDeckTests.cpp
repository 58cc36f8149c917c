/*
 * Checks the deck's launch functions on a two-track edit with no audio running: a test fills
 * slots, sets launch handles going and reads back what was queued and for which beat. A handle
 * goes from queued to playing when advanceAt moves it through a block, so play is followed by
 * advanceAt where a pad must count as playing. The last test turns to the deck's writes to tracks
 * and transport, which must stay out of the undo history.
 */
#include "tests/daw/launcher/DawLauncherFixture.h"

#include "engine/model/launcher/LaunchQuantisation.h"

namespace
{
    // Launch events are timed in monotonic beats, a type apart from the edit's beat positions, so
    // a plain number is wrapped before it is queued or compared.
    te::MonotonicBeat deckBeat (double b)   { return { te::BeatPosition::fromBeats (b) }; }
}

TEST_F (DawLauncherModel, TheLaunchBeatNeedsQuantisationAndARunningTransport)
{
    auto& q = edit->getLaunchQuantisation().type;
    q = te::LaunchQType::none;
    EXPECT_FALSE (dawsession::nextLaunchQBeat (*edit).has_value()) << "none launches at once";
    q = te::LaunchQType::bar;
    EXPECT_FALSE (dawsession::nextLaunchQBeat (*edit).has_value()) << "the transport stands";
}

TEST_F (DawLauncherModel, ParkingMovesBackToTheLaunchGridPointAtOrBefore)
{
    struct Case
    {
        const char* name;
        te::LaunchQType type;
        // Both count beats from the edit's start in 4/4. With twoBars the grid is 0, 8, 16, 24, so
        // 21.5 goes back to 16.
        double beat, expectedBeat;
        // The answer of parkOnLaunchGrid: false when the position is already on the grid or there
        // is no grid.
        bool moves;
    };

    // 4/4: bar 5 (from 0) starts at beat 20.
    const std::vector<Case> cases {
        { "1/4 at beat 2.7 of a bar", te::LaunchQType::quarter, 4.0 + 2.7, 6.0, true },
        { "2 Bars in bar 5 to bar 4", te::LaunchQType::twoBars, 21.5, 16.0, true },
        { "1 Bar inside bar 3", te::LaunchQType::bar, 13.0, 12.0, true },
        { "1/2 at beat 3.5 of a bar", te::LaunchQType::half, 3.5, 2.0, true },
        { "on a grid point", te::LaunchQType::quarter, 5.0, 5.0, false },
        { "none never parks", te::LaunchQType::none, 5.3, 5.3, false },
    };

    auto& transport = edit->getTransport();
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        edit->getLaunchQuantisation().type = c.type;
        // The transport works in time, so beats are converted both ways, hence the tolerance when
        // reading back.
        transport.setPosition (edit->tempoSequence.toTime (te::BeatPosition::fromBeats (c.beat)));
        EXPECT_EQ (dawsession::parkOnLaunchGrid (*edit), c.moves);
        EXPECT_NEAR (edit->tempoSequence.toBeats (transport.getPosition()).inBeats(), c.expectedBeat, 1.0e-6);
    }
}

TEST_F (DawLauncherModel, LaunchingAndStoppingPadsTracksScenesAndTheDeck)
{
    for (int i : { 0, 2 })
        fill (0, i);
    fill (1, 1);
    const auto at = deckBeat (8.0);

    // A pad with stop-others stops the track's playing pad on the same beat.
    ASSERT_TRUE (dawsession::launchSlot (track (0), 0, true, std::nullopt));
    // A launch without a beat is due at once, yet the pad stays queued until its handle advances;
    // from here on it counts as playing.
    advanceAt (*handleOf (0, 0), 0.0);
    EXPECT_TRUE (dawsession::launchSlot (track (0), 2, true, at));
    EXPECT_EQ (handleOf (0, 0)->getQueuedStatus(), te::LaunchHandle::QueueState::stopQueued);
    EXPECT_EQ (handleOf (0, 0)->getQueuedEventPosition(), at);
    EXPECT_EQ (handleOf (0, 2)->getQueuedEventPosition(), at);
    // The launch stores the clip's id on the track as its choice, even while the pad is still
    // queued.
    EXPECT_EQ (track (0).state.getProperty (storedids::deckAltClip).toString(), slot (0, 2).getClip()->itemID.toString());
    EXPECT_FALSE (dawsession::launchSlot (track (0), 1, true, at)) << "an empty pad";
    EXPECT_FALSE (dawsession::launchSlot (track (0), 9, true, at)) << "no such pad";
    EXPECT_FALSE (dawsession::stopSlot (track (1), 0, at));
    EXPECT_EQ (dawsession::stopTrackClips (track (0), at), 2) << "the playing pad and the queued one";

    // A scene: a channel without a pad in the row stops on the same launch beat.
    dawsession::stopAllClips (*edit);
    handleOf (0, 0)->play (std::nullopt);
    advanceAt (*handleOf (0, 0), 0.0);
    EXPECT_EQ (dawsession::launchScene (*edit, 1, at), 1);
    EXPECT_EQ (handleOf (1, 1)->getQueuedStatus(), te::LaunchHandle::QueueState::playQueued);
    EXPECT_EQ (handleOf (0, 0)->getQueuedStatus(), te::LaunchHandle::QueueState::stopQueued);
    EXPECT_EQ (handleOf (0, 0)->getQueuedEventPosition(), at);

    // The whole deck: a playing channel is left alone, a silent one starts its chosen or first pad.
    dawsession::stopAllClips (*edit);
    handleOf (0, 2)->play (std::nullopt);
    advanceAt (*handleOf (0, 2), 0.0);
    // The count includes the channel that was already playing: 2 here, though just track 1 gets a
    // launch queued.
    EXPECT_EQ (dawsession::launchAllSlots (*edit, at, {}), 2);
    EXPECT_FALSE (handleOf (0, 2)->getQueuedStatus().has_value()) << "left alone";
    EXPECT_FALSE (handleOf (0, 0)->getQueuedStatus().has_value());
    EXPECT_EQ (handleOf (1, 1)->getQueuedStatus(), te::LaunchHandle::QueueState::playQueued);

    dawsession::stopAllClips (*edit);
    EXPECT_EQ (dawsession::launchAllSlots (*edit, at, [] (te::AudioTrack&) { return 3; }), 0) << "an empty chosen pad: no fallback";
    // A negative index means no choice was made and falls back to the first filled pad; the 3
    // above is a choice, so an empty pad there launches nothing.
    EXPECT_EQ (dawsession::launchAllSlots (*edit, at, [] (te::AudioTrack&) { return -1; }), 2);
    EXPECT_EQ (handleOf (0, 0)->getQueuedStatus(), te::LaunchHandle::QueueState::playQueued) << "the first filled pad";
    EXPECT_EQ (dawsession::stopAllClips (*edit), 2) << "the two queued launches; the silent pad is not counted";
    EXPECT_FALSE (dawsession::anyLaunchedClipActive (*edit));
}

TEST_F (DawLauncherModel, TheLoopHoldAndSlotModeAreNoUndoSteps)
{
    auto& transport = edit->getTransport();
    auto& um = edit->getUndoManager();
    transport.looping = true;
    track (1).setName ("bus: drums");
    // The bus name is set before the history is cleared, so the undo below cannot take it back and
    // turn the bus into a channel.
    um.clearUndoHistory();
    um.beginNewTransaction();
    track (0).setName ("Keys");
    // The rename is in the open transaction; the same count later shows that no deck write joined
    // it.
    const auto steps = um.getNumActionsInCurrentTransaction();

    EXPECT_TRUE (dawsession::holdLoopBraceForDeck (*edit));
    EXPECT_FALSE (transport.looping.get());
    EXPECT_FALSE (dawsession::holdLoopBraceForDeck (*edit)) << "already held";
    EXPECT_EQ (dawsession::overrideAllForSession (*edit), 1) << "a bus is no channel";
    EXPECT_EQ (dawsession::overrideAllForSession (*edit), 0);
    EXPECT_EQ (um.getNumActionsInCurrentTransaction(), steps);

    // Undo takes back the rename only.
    ASSERT_TRUE (um.undo());
    EXPECT_NE (track (0).getName(), "Keys");
    EXPECT_TRUE (track (0).playSlotClips.get());
    EXPECT_FALSE (transport.looping.get());
    EXPECT_TRUE (um.canRedo());

    // The empty channel leaves slot mode; a filled one stays.
    fill (1, 0);
    // Puts track 1 in slot mode as well, so that its clip is what keeps it there when both
    // releases are tried.
    track (1).state.setProperty (te::IDs::playSlotClips, true, nullptr);
    dawsession::releaseOverrideIfLauncherEmpty (track (0));
    dawsession::releaseOverrideIfLauncherEmpty (track (1));
    EXPECT_FALSE (track (0).playSlotClips.get());
    EXPECT_TRUE (track (1).playSlotClips.get());
    EXPECT_TRUE (dawsession::releaseLoopBraceForDeck (*edit));
    EXPECT_TRUE (transport.looping.get());
}
