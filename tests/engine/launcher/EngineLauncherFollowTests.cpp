/*
 * Checks which launcher pad sounds after each follow action, and on which sample the change
 * happens. Most tests fill slots with looping pads, give them an action, launch one and play a
 * whole number of beats. The recorded note-ons are then read back as slot numbers, since a pad
 * made by fillPads() has pitch 60 plus its slot. Two further tests check the choice of target as a
 * plain function and count allocations while pads follow each other.
 */
#include "tests/engine/launcher/EngineLauncherSupport.h"

#include "engine/graph/LauncherSlotPlayer.h"
#include "engine/model/launcher/FollowActions.h"
#include "tests/support/AllocationCounter.h"

#include <set>

namespace
{
    namespace lft = tracktion::engine;

    /** Gives a pad one follow action, after a number of loops or (loops < 0) of beats. */
    void setFollowOfPad (lft::Clip& clip, lft::FollowAction action, double loops, double beats = 0.0)
    {
        auto* follow = clip.getFollowActions();
        ASSERT_NE (follow, nullptr);
        // Clearing first lets a test call this again on the same pad: the new action replaces the
        // old one and, being alone, has no rival that could be picked instead.
        follow->removeAllActions();
        follow->addAction (action, 1.0);
        if (loops > 0)
        {
            follow->setDurationType (lft::FollowActionDurationType::loops);
            follow->setNumLoops (loops);
        }
        else
        {
            follow->setDurationType (lft::FollowActionDurationType::beats);
            follow->setBeats (lft::BeatDuration::fromBeats (beats));
        }
    }
}

/** Pads of one beat looping on track 1, each sounding its own pitch on its beat 0. */
class EngineLauncherFollow : public EngineLauncherPlayback
{
protected:
    /** Fills the slots with 1-beat looping pads of pitch 60 + slot. */
    void fillPads (const std::vector<int>& slots)
    {
        for (auto* s : track (1).getClipSlotList().getClipSlots())
            s->setClip (nullptr);
        for (auto i : slots)
            makePad (1, i, 1.0, { { 0.0, 0.5, 60 + i } }, 0.0, 1.0);
    }

    /** Launches a pad at once and plays; answers the sample it started on. */
    juce::int64 launchAndRun (int slot, int beats, int block)
    {
        transport().stop (false, true);
        startPlaying();
        run (300, block);
        clearRecorders();
        padClip (1, slot)->getLaunchHandle()->play (std::nullopt);
        const auto launch = playHeadSample();
        // The run ends just short of the next beat: 4 beats are 96000 samples, 0 to 95999 from the
        // launch, so a note due on beat 4 is not recorded.
        run ((int) (beats * launcherBeat), block);
        return launch;
    }

    /** The pitch heard on each beat since the launch (every note-on exactly on a beat). */
    std::vector<int> pitchesPerBeat (juce::int64 launch)
    {
        std::vector<int> pitches;
        for (auto& [sample, pitch] : noteOnsOf (1))
        {
            EXPECT_EQ ((sample - launch) % launcherBeat, 0) << "on the beat's sample";
            // The list's size is the beat expected next, so a gap and a doubled note both fail: a
            // note 48000 samples after the launch is beat 2 and needs two entries before it.
            EXPECT_EQ ((size_t) ((sample - launch) / launcherBeat), pitches.size()) << "one pad sounds per beat";
            pitches.push_back (pitch - 60);
        }
        return pitches;
    }
};

TEST_F (EngineLauncherFollow, ATrackFollowActionMovesOnTheLoopBoundaryForEveryBlockSize)
{
    using A = lft::FollowAction;
    struct Case
    {
        const char* name;
        A action;
        int from;
        std::vector<int> expected;   // the slot heard on beats 0, 1, 2, 3
    };

    const std::vector<Case> cases {
        { "trackNext wraps to the first", A::trackNext, 0, { 0, 1, 2, 0 } },
        { "trackPrevious from the first goes to the last", A::trackPrevious, 0, { 0, 2, 1, 0 } },
        { "trackFirst", A::trackFirst, 2, { 2, 0, 0, 0 } },
        { "trackLast", A::trackLast, 0, { 0, 2, 2, 2 } },
        { "trackRoundRobin as trackNext", A::trackRoundRobin, 1, { 1, 2, 0, 1 } },
        { "currentGroupNext as trackNext", A::currentGroupNext, 0, { 0, 1, 2, 0 } },
        { "currentGroupLast as trackLast", A::currentGroupLast, 1, { 1, 2, 2, 2 } },
        { "none never fires", A::none, 1, { 1, 1, 1, 1 } },
        { "otherGroupAny never fires", A::otherGroupAny, 0, { 0, 0, 0, 0 } },
        { "nextGroupFirst never fires", A::nextGroupFirst, 2, { 2, 2, 2, 2 } },
    };

    // None of these sizes divides the 24000 samples of a beat, so a change rounded to a block's
    // edge would miss the beat's sample.
    for (int block : { 512, 441, 17, 2048 })
        for (auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + " in blocks of " + juce::String (block));
            fillPads ({ 0, 1, 2 });
            // Every pad gets the action, because the one that takes over decides the next move:
            // trackNext from slot 0 gives 0, 1, 2, 0 only if pads 1 and 2 carry it too.
            for (int i = 0; i < 3; ++i)
                setFollowOfPad (*padClip (1, i), c.action, 1.0);

            auto launch = launchAndRun (c.from, 4, block);
            EXPECT_EQ (pitchesPerBeat (launch), c.expected);
            EXPECT_EQ (samplesOf (1, true).size(), samplesOf (1, false).size()) << "each pad's note ended";
        }
}

TEST_F (EngineLauncherFollow, PlayAgainRestartsAndABeatsDurationCountsFromTheLaunch)
{
    // A 2-beat loop with a note on each beat (60, then 72).
    for (auto* s : track (1).getClipSlotList().getClipSlots())
        s->setClip (nullptr);
    makePad (1, 0, 2.0, { { 0.0, 0.5, 60 }, { 1.0, 0.5, 72 } }, 0.0, 2.0);
    makePad (1, 1, 1.0, { { 0.0, 0.5, 61 } }, 0.0, 1.0);

    // Played again after 1 beat: the recorder sees the first note again on each boundary.
    setFollowOfPad (*padClip (1, 0), lft::FollowAction::globalPlayAgain, -1.0, 1.0);
    auto launch = launchAndRun (0, 4, 700);
    EXPECT_EQ (pitchesPerBeat (launch), (std::vector<int> { 0, 0, 0, 0 }));

    // After 3 beats (the pad loops once and a half), the next pad takes over on beat 3.
    setFollowOfPad (*padClip (1, 0), lft::FollowAction::trackNext, -1.0, 3.0);
    setFollowOfPad (*padClip (1, 1), lft::FollowAction::none, 1.0);
    launch = launchAndRun (0, 5, 333);
    // The first pad gives 0, 12, 0 and is left in mid-loop, before its second 72. The next pad's
    // action is none, so it keeps looping and beats 3 and 4 both read 1.
    EXPECT_EQ (pitchesPerBeat (launch), (std::vector<int> { 0, 12, 0, 1, 1 }));
}

TEST_F (EngineLauncherFollow, GlobalStopEndsThePadsOfEveryTrackOnOneSample)
{
    // Both pads hold their one note for the whole loop.
    fillPads ({});
    makePad (1, 0, 1.0, { { 0.0, 1.0, 60 } }, 0.0, 1.0);
    auto other = makePad (0, 0, 1.0, { { 0.0, 1.0, 48 } }, 0.0, 1.0);
    // Only track 1's pad is given an action here. The pad on track 0 would loop on by itself, so
    // its stop has to come from this globalStop.
    setFollowOfPad (*padClip (1, 0), lft::FollowAction::globalStop, 2.0);

    transport().stop (false, true);
    startPlaying();
    run (1000, 441);
    clearRecorders();
    other->play (std::nullopt);
    padClip (1, 0)->getLaunchHandle()->play (std::nullopt);
    const auto launch = playHeadSample();
    // Four beats leave room for four notes per pad; a stop after two one-beat loops allows just
    // two.
    run ((int) (4 * launcherBeat), 441);

    for (int t : { 0, 1 })
    {
        SCOPED_TRACE (t);
        EXPECT_EQ (samplesOf (t, true).size(), 2u);
        ASSERT_FALSE (samplesOf (t, false).empty());
        EXPECT_EQ (samplesOf (t, false).back(), launch + 2 * launcherBeat);
    }
    EXPECT_EQ (other->getPlayingStatus(), lft::LaunchHandle::PlayState::stopped);
    EXPECT_EQ (padClip (1, 0)->getLaunchHandle()->getPlayingStatus(), lft::LaunchHandle::PlayState::stopped);
}

TEST_F (EngineLauncherFollow, RandomChoicesLandOnFilledPads)
{
    // Slots 0, 2 and 3 filled, 1 empty: trackAny may pick any filled one, this one included.
    fillPads ({ 0, 2, 3 });
    for (int i : { 0, 2, 3 })
        setFollowOfPad (*padClip (1, i), lft::FollowAction::trackAny, 1.0);

    auto launch = launchAndRun (0, 200, 2048);
    auto pitches = pitchesPerBeat (launch);
    ASSERT_EQ (pitches.size(), 200u);
    std::set<int> heard (pitches.begin(), pitches.end());
    // Equal sets mean both that nothing but a filled slot sounded and that each one was reached;
    // with even choices, 200 beats make a missed pad very unlikely.
    EXPECT_EQ (heard, (std::set<int> { 0, 2, 3 }));
    int repeats = 0;
    for (size_t i = 1; i < pitches.size(); ++i)
        repeats += pitches[i] == pitches[i - 1] ? 1 : 0;
    EXPECT_GT (repeats, 0) << "trackAny may choose the same pad again";

    // trackOther with two filled pads always moves to the other one.
    fillPads ({ 1, 3 });
    for (int i : { 1, 3 })
        setFollowOfPad (*padClip (1, i), lft::FollowAction::trackOther, 1.0);
    launch = launchAndRun (3, 40, 512);
    pitches = pitchesPerBeat (launch);
    ASSERT_EQ (pitches.size(), 40u);
    for (size_t i = 0; i < pitches.size(); ++i)
        EXPECT_EQ (pitches[i], i % 2 == 0 ? 3 : 1) << i;
}

TEST_F (EngineLauncherFollow, TheFollowTargetTableForTrackActions)
{
    using A = lft::FollowAction;
    struct Case
    {
        A action;
        int current, filled;
        double random;
        std::optional<int> expected;
    };

    // The random value picks among the candidates in order: trackAny with 0.999 of 3 pads gives 2,
    // and trackOther from 1 with 0.6 takes the second of the candidates 0 and 2. With a single
    // filled pad, trackOther falls back to that pad. An empty answer means no target on the track,
    // not that nothing happens: globalPlayAgain has none, yet it restarts its pad.
    const std::vector<Case> cases {
        { A::trackNext, 2, 3, 0.5, 0 },           { A::trackPrevious, 0, 3, 0.5, 2 },
        { A::trackFirst, 2, 3, 0.5, 0 },          { A::trackLast, 0, 3, 0.5, 2 },
        { A::trackAny, 1, 3, 0.0, 0 },            { A::trackAny, 1, 3, 0.999, 2 },
        { A::trackOther, 1, 3, 0.0, 0 },          { A::trackOther, 1, 3, 0.6, 2 },
        { A::trackOther, 0, 1, 0.7, 0 },          { A::currentGroupOther, 0, 2, 0.1, 1 },
        { A::currentGroupPrevious, 1, 3, 0.5, 0 }, { A::currentGroupAny, 0, 2, 0.9, 1 },
        { A::globalPlayAgain, 0, 3, 0.5, std::nullopt }, { A::previousGroupAny, 0, 3, 0.5, std::nullopt },
        { A::otherGroupFirst, 0, 3, 0.5, std::nullopt }, { A::none, 0, 3, 0.5, std::nullopt },
    };

    for (auto& c : cases)
        EXPECT_EQ (lft::launcherFollowTarget (c.action, c.current, c.filled, c.random), c.expected)
            << lft::toString (c.action) << " from " << c.current;
}

TEST_F (EngineLauncherFollow, NothingAllocatesInTheCallbackWhilePadsLaunchFollowAndStop)
{
    // Track 0 plays an arrangement note every beat; track 1's pads follow each other.
    makeMidiClip (track (0), 0.0, 64.0, { { 0.0, 0.5, 40 }, { 1.0, 0.5, 41 }, { 2.0, 0.5, 42 }, { 3.0, 0.5, 43 } });
    fillPads ({ 0, 1 });
    for (int i : { 0, 1 })
        setFollowOfPad (*padClip (1, i), lft::FollowAction::trackNext, 1.0);

    transport().stop (false, true);
    startPlaying();
    // One beat is played before the counter exists, so whatever starting playback allocates stays
    // out of the total.
    run ((int) launcherBeat, 512);
    clearRecorders();

    long allocations = 0;
    {
        qtest::ScopedAudioThreadAllocationCount counter;
        padClip (1, 0)->getLaunchHandle()->play (monotonicAt (2.0));
        run ((int) (6 * launcherBeat), 512);
        // Both pads get the stop, as the follow actions alternate them from beat 2 on and either
        // could be the one sounding.
        padClip (1, 1)->getLaunchHandle()->stop (monotonicAt (9.0));
        padClip (1, 0)->getLaunchHandle()->stop (monotonicAt (9.0));
        run ((int) (2 * launcherBeat), 512);
        allocations = counter.get();
    }

    EXPECT_EQ (allocations, 0);
    // A silent run would count zero allocations too. Beats 2 to 8 are due one note each, seven in
    // all, so six is a floor.
    EXPECT_GE (noteOnsOf (1).size(), 6u) << "the pads really played";
}
