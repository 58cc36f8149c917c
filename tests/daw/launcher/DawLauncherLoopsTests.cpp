/*
 * Checks how a pad's loop range is worked out from the clip's length, the deck's loop length in
 * bars, the time signature and the pad's own start and length, which are kept as clip properties.
 * The tests change these through the deck functions, then read the stored properties and the
 * clip's live loop range separately. One test covers a clip coming from the arrangement, and the
 * last covers follow actions, which are parsed from text and kept on the clip.
 */
#include "tests/daw/launcher/DawLauncherFixture.h"

#include "daw/session/DawLauncherLoops.h"

#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/launcher/FollowActions.h"
#include "engine/model/launcher/LaunchQuantisation.h"
#include "tests/support/AudioGen.h"

namespace
{
    // The pair is start and length, not start and end: { 6.0, 2.0 } runs from beat 6 to beat 8.
    std::pair<double, double> loopOfPad (te::Clip& c)
    {
        auto r = c.getLoopRangeBeats();
        return { r.getStart().inBeats(), r.getLength().inBeats() };
    }
}

TEST_F (DawLauncherModel, ALoopingPadsRangeComesFromItsRegionAndTheLoopLength)
{
    struct Case
    {
        const char* name;
        const char* signature;
        // Zero bars means a free loop; zero in start or ownLength means the pad stores no such
        // property.
        double clipBeats, bars, start, ownLength;
        std::pair<double, double> expected;
    };

    // The length is bars times beats per bar unless the pad has its own, the start stays at least
    // one beat before the clip's end, and the range is cut at that end. Start 6 with one 4/4 bar
    // would reach beat 10, so 8 - 6 = 2 beats remain; start 7.5 becomes 8 - 1 = 7.
    const std::vector<Case> cases {
        { "2 bars in 3/4", "3/4", 8.0, 2.0, 0.0, 0.0, { 0.0, 6.0 } },
        { "2 bars in 1/4 count 1 beat a bar", "1/4", 8.0, 2.0, 0.0, 0.0, { 0.0, 2.0 } },
        { "4 bars on a 2-bar clip: the whole clip", "4/4", 8.0, 4.0, 0.0, 0.0, { 0.0, 8.0 } },
        { "free: the whole clip", "4/4", 6.0, 0.0, 0.0, 0.0, { 0.0, 6.0 } },
        { "the pad's own 3 beats win", "4/4", 8.0, 1.0, 0.0, 3.0, { 0.0, 3.0 } },
        { "start 6 at 1 bar is cut at the end", "4/4", 8.0, 1.0, 6.0, 0.0, { 6.0, 2.0 } },
        { "start 7.5 is limited to 7, at least 1 beat", "4/4", 8.0, 1.0, 7.5, 0.0, { 7.0, 1.0 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        edit->tempoSequence.getTimeSig (0)->setStringTimeSig (c.signature);
        // Emptying the slot gives the case a new clip, free of the region properties the case
        // before may have set.
        slot (0, 0).setClip (nullptr);
        auto& clip = fill (0, 0, c.clipBeats);
        clip.setLoopRangeBeats (te::BeatRange (te::BeatPosition(), te::BeatDuration::fromBeats (c.clipBeats)));
        if (c.start > 0)
            clip.state.setProperty (storedids::loopStartBeats, c.start, nullptr);
        if (c.ownLength > 0)
            clip.state.setProperty (storedids::loopLenBeats, c.ownLength, nullptr);

        dawsession::applyLoopBarsToClip (*edit, clip, c.bars, false, -1.0);
        EXPECT_EQ (loopOfPad (clip), c.expected);
    }
}

TEST_F (DawLauncherModel, TheDeckLoopLengthSetsTheQuantisationAndKeepsOneShots)
{
    auto& looping = fill (0, 0, 8.0);
    looping.setLoopRangeBeats (te::BeatRange (te::BeatPosition(), te::BeatDuration::fromBeats (8.0)));
    auto& oneShot = fill (1, 0, 8.0);
    ASSERT_FALSE (oneShot.isLooping());

    struct Case
    {
        double bars;
        te::LaunchQType quantisation;
        double loopBeats;
    };

    // In 4/4 half a bar is 2 beats, while 3 bars would be 12 and are held to the clip's 8. Both 3
    // bars and free (0) quantise to one bar. The cases share one clip, so the 8 beats after the
    // first case also show that a shortened loop can grow again.
    for (auto c : { Case { 0.5, te::LaunchQType::half, 2.0 }, Case { 3.0, te::LaunchQType::bar, 8.0 },
                    Case { 0.0, te::LaunchQType::bar, 8.0 }, Case { 2.0, te::LaunchQType::twoBars, 8.0 } })
    {
        SCOPED_TRACE (c.bars);
        EXPECT_EQ (dawsession::applyLauncherLoopLength (*edit, c.bars), 2) << "every slot clip is visited";
        EXPECT_EQ ((double) edit->state.getProperty (storedids::launcherLoopBars), c.bars);
        EXPECT_EQ (edit->getLaunchQuantisation().type.get(), c.quantisation);
        EXPECT_DOUBLE_EQ (loopOfPad (looping).second, c.loopBeats);
        EXPECT_FALSE (oneShot.isLooping()) << "a one-shot pad stays one-shot";
    }
}

TEST_F (DawLauncherModel, APadsRegionIsSetClearedOrLeftPartByPart)
{
    auto& clip = fill (0, 0, 8.0);
    clip.setLoopRangeBeats (te::BeatRange (te::BeatPosition(), te::BeatDuration::fromBeats (8.0)));

    // The numbers are start and length. A positive value is stored, zero removes the stored part,
    // and the clip's loop range follows within the call.
    ASSERT_TRUE (dawsession::setSlotLoopRegion (track (0), 0, 2.0, 3.0));
    EXPECT_EQ ((double) clip.state[storedids::loopStartBeats], 2.0);
    EXPECT_EQ ((double) clip.state[storedids::loopLenBeats], 3.0);
    EXPECT_EQ (loopOfPad (clip), std::make_pair (2.0, 3.0));

    ASSERT_TRUE (dawsession::setSlotLoopRegion (track (0), 0, -1.0, 4.0));
    EXPECT_EQ ((double) clip.state[storedids::loopStartBeats], 2.0) << "a negative start leaves it";
    EXPECT_EQ ((double) clip.state[storedids::loopLenBeats], 4.0);

    ASSERT_TRUE (dawsession::setSlotLoopRegion (track (0), 0, 0.0, 0.0));
    EXPECT_FALSE (clip.state.hasProperty (storedids::loopStartBeats));
    EXPECT_FALSE (clip.state.hasProperty (storedids::loopLenBeats));
    // With no region and no deck loop length set in this edit, the loop is the whole 8-beat clip.
    EXPECT_EQ (loopOfPad (clip), std::make_pair (0.0, 8.0));
    EXPECT_FALSE (dawsession::setSlotLoopRegion (track (0), 1, 0.0, 0.0)) << "no clip";

    // Play mode: one-shot, then looping with the current length again.
    ASSERT_TRUE (dawsession::setSlotPlayMode (track (0), 0, 0, -1));
    EXPECT_FALSE (clip.isLooping());
    ASSERT_TRUE (dawsession::setSlotPlayMode (track (0), 0, 1, -1));
    EXPECT_TRUE (clip.isLooping());
    EXPECT_EQ (loopOfPad (clip), std::make_pair (0.0, 8.0));
}

TEST_F (DawLauncherModel, AClipFromTheArrangementKeepsTheWindowItShowed)
{
    // Seconds 2 to 4 of an 8-second, 16-beat loop that does not follow the tempo.
    auto file = home().getChildFile ("loop16.wav");
    ASSERT_TRUE (qtest::audio::write (file, qtest::audio::sine (220.0, 0.5f, 8.0, 48000.0), 48000.0));
    // The clip sits at 10 s, lasts 2 s and begins 2 s into its file; the last two decide the
    // region.
    const te::ClipPosition where { { te::TimePosition::fromSeconds (10.0), te::TimeDuration::fromSeconds (2.0) },
                                   te::TimeDuration::fromSeconds (2.0) };
    auto clip = track (0).insertWaveClip ("loop", file, where, te::DeleteExistingClips::no);
    ASSERT_NE (clip, nullptr);
    auto info = clip->getLoopInfo();
    // 16 beats over 8 s make 2 beats a second, so the 2 s offset is beat 4 and the 2 s length is 4
    // beats.
    info.setNumBeats (16.0);
    clip->setLoopInfo (info);
    clip->setAutoTempo (false);

    dawsession::seedSlotRegionFromClipWindow (*edit, *clip);
    EXPECT_NEAR ((double) clip->state[storedids::loopStartBeats], 4.0, 1.0e-6);
    EXPECT_NEAR ((double) clip->state[storedids::loopLenBeats], 4.0, 1.0e-6);
}

TEST_F (DawLauncherModel, AFollowActionIsSetByEitherNameAndRefusedForTheArrangement)
{
    auto& clip = fill (0, 0, 4.0);
    auto& follow = *clip.getFollowActions();

    struct Case
    {
        const char* text;
        double afterLoops;
        const char* answer;
        std::optional<te::FollowAction> stored;
        double loops;
    };

    // The order of the rows matters: a refused text answers an empty string and keeps the stored
    // action, so the three refused rows still expect globalPlayAgain after 3 loops. Short names
    // are trimmed and match in any case, full names must be spelled exactly, hence tracknext
    // fails. Zero loops is raised to 1.
    const std::vector<Case> cases {
        { " Next ", 2.0, "trackNext", te::FollowAction::trackNext, 2.0 },
        { "trackPrevious", 1.0, "trackPrevious", te::FollowAction::trackPrevious, 1.0 },
        { "round_robin", 0.0, "trackRoundRobin", te::FollowAction::trackRoundRobin, 1.0 },
        { "AGAIN", 3.0, "globalPlayAgain", te::FollowAction::globalPlayAgain, 3.0 },
        { "globalReturnToArrangement", 1.0, "", te::FollowAction::globalPlayAgain, 3.0 },
        { "sideways", 1.0, "", te::FollowAction::globalPlayAgain, 3.0 },
        { "tracknext", 1.0, "", te::FollowAction::globalPlayAgain, 3.0 },
        { "NONE", 1.0, "none", std::nullopt, 0.0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (dawsession::setSlotFollowAction (track (0), 0, c.text, c.afterLoops), juce::String (c.answer));
        auto actions = follow.getActions();
        if (c.stored)
        {
            ASSERT_EQ (actions.size(), 1u);
            EXPECT_EQ (actions[0].type, *c.stored);
            EXPECT_EQ (follow.getDurationType(), te::FollowActionDurationType::loops);
            EXPECT_EQ (follow.getNumLoops(), c.loops);
        }
        else
        {
            // "none" empties the list and sets the duration back to 0 beats, so no loop count
            // stays behind.
            EXPECT_TRUE (actions.empty());
            EXPECT_EQ (follow.getDurationType(), te::FollowActionDurationType::beats);
            EXPECT_EQ (follow.getBeats().inBeats(), 0.0);
        }
    }

    EXPECT_EQ (dawsession::setSlotFollowAction (track (0), 3, "next", 1.0), juce::String()) << "no clip";
}
