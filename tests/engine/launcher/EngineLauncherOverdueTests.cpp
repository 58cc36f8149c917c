// A launch whose beat has already passed when playback gets to it (a landed slot take put
// back in phase): the pad keeps that beat as its launch, so it sounds from the next piece's
// first sample at the place of its loop it would have reached since.
#include "tests/engine/launcher/EngineLauncherSupport.h"

TEST_F (EngineLauncherPlayback, AnOverdueLaunchSoundsFromWhereItsLoopWouldBeAndKeepsItsBeat)
{
    // A 16-beat loop with one note on every beat, the note of beat b at pitch 60 + b.
    std::vector<LauncherPadNote> notes;
    for (int b = 0; b < 16; ++b)
        notes.push_back ({ (double) b, 0.5, 60 + b });

    auto handle = makePad (0, 0, 16.0, notes, 0.0, 16.0);

    struct Case { const char* what; double launchBeat; int firstPitch; };
    const Case cases[] = {
        { "launched at beat 24, heard from beat 30", 24.0, 66 },
        { "a take that started at beat 8, looped since", 8.0, 66 },
        { "three beats late", 27.0, 63 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        handle->stop (std::nullopt);
        transport().stop (false, true);
        startPlaying();
        run ((int) (30 * launcherBeat));
        ASSERT_EQ (playHeadSample(), 30 * launcherBeat);
        clearRecorders();

        handle->play (monotonicAt (c.launchBeat));
        const auto launch = playHeadSample();
        run ((int) (2 * launcherBeat));

        const auto ons = noteOnsOf (0);
        ASSERT_GE (ons.size(), 2u);
        EXPECT_EQ (ons[0], std::make_pair (launch, c.firstPitch)) << "the next piece's first sample, mid-loop";
        EXPECT_EQ (ons[1], std::make_pair (launch + launcherBeat, c.firstPitch + 1));

        const auto played = handle->getPlayedRange();
        ASSERT_TRUE (played.has_value());
        EXPECT_NEAR (played->getStart().inBeats(), c.launchBeat, 1.0e-9) << "the played range starts at the launch";
        EXPECT_NEAR (played->getEnd().inBeats(), 32.0, 1.0e-6);
    }

    // A launch at once still starts from the pad's top.
    handle->stop (std::nullopt);
    run (512);
    clearRecorders();
    handle->play (std::nullopt);
    const auto launch = playHeadSample();
    run ((int) launcherBeat / 2);
    ASSERT_FALSE (noteOnsOf (0).empty());
    EXPECT_EQ (noteOnsOf (0)[0], std::make_pair (launch, 60));
}
