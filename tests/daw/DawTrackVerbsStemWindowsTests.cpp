// The windows in which a track plays its stem file: one plain clip, a list of pieces, and
// the comparison within tolerance, on clips placed in a real edit.
#include "tests/support/EditFixture.h"

#include "daw/session/DawTrackStemWindows.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "tests/engine/RenderGraphTestSupport.h"

namespace
{
    namespace te = tracktion::engine;

    // Gives each test a real edit and one source file, from which clips are laid on the first
    // track. Expected windows are written as text, so a failure shows all the numbers at once.
    class DawTrackVerbsStemWindows : public qtest::EditTest
    {
    protected:
        juce::File stem;

        void SetUp() override
        {
            qtest::EditTest::SetUp();
            // Eight seconds of one file.
            stem = render_graph_test::writeSource (folderInHome ("stems"), "Bass", render_graph_test::dc (0.5f, 8 * 48000));
        }

        te::AudioTrack& lane()
        {
            return track (0);
        }

        // Start and length are places on the timeline and offset is where reading begins in the
        // file, all in seconds.
        te::WaveAudioClip* piece (double start, double length, double offset = 0.0)
        {
            return render_graph_test::addClip (lane(), stem, start, length, offset);
        }

        // Prints timeline start, source start and length, in that order, so the last two are
        // swapped against the arguments of piece: piece (10.0, 2.0, 1.5) reads
        // "10.000,1.500,2.000". Three decimals keep rounding noise out of the comparison.
        static juce::String window (const dawsession::StemClipWindow& w)
        {
            return juce::String (w.start, 3) + "," + juce::String (w.sourceStart, 3) + "," + juce::String (w.length, 3);
        }
    };
}

TEST_F (DawTrackVerbsStemWindows, OnePlainClipTellsWhereItPlaysItsFile)
{
    auto* clip = piece (0.0, 8.0);
    EXPECT_EQ (window (dawsession::stemClipWindow (lane())), "0.000,0.000,0.000") << "the whole file from 0 s needs no window";
    EXPECT_TRUE (dawsession::stemClipWindows (lane()).isEmpty());

    // The last argument keeps the length, so the clip moves to 4 to 12 s and still plays all eight
    // seconds; being off 0 s is enough to need a window.
    clip->setStart (te::TimePosition::fromSeconds (4.0), false, true);
    EXPECT_EQ (window (dawsession::stemClipWindow (lane())), "4.000,0.000,8.000");

    // The old clip has to go first, as the single window describes a lane with one clip.
    clip->removeFromParent();
    piece (10.0, 2.0, 1.5);
    EXPECT_EQ (window (dawsession::stemClipWindow (lane())), "10.000,1.500,2.000");
}

TEST_F (DawTrackVerbsStemWindows, ClipsThatDoNotPlayTheFilePlainlyGiveNoWindow)
{
    const struct { const char* what; std::function<void (te::WaveAudioClip&)> spoil; } cases[] {
        { "warped", [] (te::WaveAudioClip& c) { c.setAutoTempo (true); } },
        { "looping", [] (te::WaveAudioClip& c) { c.setLoopRange ({ te::TimePosition(), te::TimePosition::fromSeconds (1.0) }); } },
        { "reversed", [] (te::WaveAudioClip& c) { c.setIsReversed (true); } },
        { "sped up", [] (te::WaveAudioClip& c) { c.setSpeedRatio (1.5); } },
        { "warp markers", [] (te::WaveAudioClip& c) { c.setWarpTime (true); } },
    };

    for (auto& c : cases)
    {
        auto* clip = piece (4.0, 2.0);
        // Proves that the piece has a window before it is spoiled; without this, an empty answer
        // afterwards would say nothing about the change.
        ASSERT_NE (window (dawsession::stemClipWindow (lane())), "0.000,0.000,0.000");
        c.spoil (*clip);
        EXPECT_EQ (window (dawsession::stemClipWindow (lane())), "0.000,0.000,0.000") << c.what;
        EXPECT_TRUE (dawsession::stemClipWindows (lane()).isEmpty()) << c.what;
        clip->removeFromParent();
    }

    // Anything in a launcher slot, or a recorded take, keeps the brain's picture as it is.
    piece (4.0, 2.0);
    auto* slotted = piece (6.0, 1.0);
    lane().getClipSlotList().ensureNumberOfSlots (1);
    // Leaves just the piece at 4 s in the arrangement, so the empty answer comes from the filled
    // slot and not from a second clip in the lane.
    ASSERT_TRUE (lane().getClipSlotList().getSlot (0)->setClip (slotted));
    EXPECT_EQ (window (dawsession::stemClipWindow (lane())), "0.000,0.000,0.000") << "a slot clip";
    lane().getClipSlotList().getSlot (0)->setClip (nullptr);
    ASSERT_EQ (window (dawsession::stemClipWindow (lane())), "4.000,0.000,2.000");

    const auto take = render_graph_test::writeSource (folderInHome ("Song").getChildFile ("recordings"), "Take 1",
                                                      render_graph_test::dc (0.5f, 4 * 48000));
    lane().getClips().getFirst()->removeFromParent();
    // Start and length match the clip just removed, which had a window, so the file it plays is
    // what makes the difference.
    render_graph_test::addClip (lane(), take, 4.0, 2.0);
    EXPECT_EQ (window (dawsession::stemClipWindow (lane())), "0.000,0.000,0.000") << "a take";
}

TEST_F (DawTrackVerbsStemWindows, PiecesOfOneFileAreListedByStart)
{
    // The later piece is added first, so a list in order of insertion would fail.
    piece (4.0, 2.0, 4.0);
    piece (0.0, 2.0);
    auto* muted = piece (7.0, 1.0, 7.0);
    muted->setMuted (true);
    // Entries are split by semicolons and their fields by colons: timeline start, source start,
    // length, gain in dB, then the fades. The muted piece at 7 s is left out.
    EXPECT_EQ (dawsession::stemClipWindows (lane()),
               "0.0000:0.0000:2.0000:0.00:0.0000:0.0000;4.0000:4.0000:2.0000:0.00:0.0000:0.0000");

    // An overlap of more than 1 ms spoils the list.
    muted->setMuted (false);
    // Now audible, the piece starts at 5.9 s while its neighbour ends at 6.0 s, an overlap of 100
    // ms.
    muted->setStart (te::TimePosition::fromSeconds (5.9), false, true);
    EXPECT_TRUE (dawsession::stemClipWindows (lane()).isEmpty());
}

TEST_F (DawTrackVerbsStemWindows, GainsAndLinearFadesAreListedAndCurvedFadesSpoilTheList)
{
    auto* clip = piece (1.0, 2.0);
    // The list holds gain at a floor of -60 dB, so -80 comes out as -60.00.
    clip->setGainDB (-80.0f);
    EXPECT_EQ (dawsession::stemClipWindows (lane()), "1.0000:0.0000:2.0000:-60.00:0.0000:0.0000");

    clip->setGainDB (0.0f);
    clip->setFadeIn (te::TimeDuration::fromSeconds (0.5));
    clip->setFadeInType (te::AudioFadeCurve::linear);
    EXPECT_EQ (dawsession::stemClipWindows (lane()), "1.0000:0.0000:2.0000:0.00:0.5000:0.0000");

    // An entry has a fade's length but no field for its curve, so a curved fade empties the list.
    // The single window carries no fades at all and is unaffected.
    clip->setFadeInType (te::AudioFadeCurve::sCurve);
    EXPECT_TRUE (dawsession::stemClipWindows (lane()).isEmpty());
    EXPECT_EQ (window (dawsession::stemClipWindow (lane())), "1.000,0.000,2.000") << "the single window still tells it";
}

// The rows bracket the limits: a length off by 0.5 ms is the same and one off by 0.7 ms is not,
// while gain passes at 0.01 dB and fails at 0.02. An entry with five fields does not match one
// with six, and empty entries after trailing semicolons are ignored.
TEST_F (DawTrackVerbsStemWindows, ListsCompareWithinTolerance)
{
    const char* plain = "0.0000:1.0000:2.0000:0.00:0.0000:0.0000";
    const struct { const char* other; bool same; } cases[] {
        { "0.0000:1.0000:2.0005:0.00:0.0000:0.0000", true },
        { "0.0000:1.0000:2.0007:0.00:0.0000:0.0000", false },
        { "0.0000:1.0000:2.0000:0.02:0.0000:0.0000", false },
        { "0.0000:1.0000:2.0000:0.01:0.0000:0.0000", true },
        { "0.0000:1.0000:2.0000:0.00:0.0000", false },
        { "0.0000:1.0000:2.0000:0.00:0.0000:0.0000;;", true },
        { "0.0000:1.0000:2.0000:0.00:0.0000:0.0000;4.0000:4.0000:2.0000:0.00:0.0000:0.0000", false },
    };

    for (auto& c : cases)
        EXPECT_EQ (dawsession::clipWindowsSame (plain, c.other), c.same) << c.other;

    // Two empty lists count as equal.
    EXPECT_TRUE (dawsession::clipWindowsSame ({}, {}));
}
