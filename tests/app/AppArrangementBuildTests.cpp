// The one-shot song builder through the session window: the arrangement shows the clips of a
// built song, and after a refused build the clips as they stand. What the builder writes and
// refuses is tested headless (tests/core/CoreArrangementBuildTests.cpp).
#include "tests/app/AppClipFixture.h"
#include "tests/support/ArrangementTexts.h"

#include "engine/model/clips/AudioClipBase.h"

namespace app_arrangement_build_tests
{
class AppArrangementBuild : public AppClipFixture
{
protected:
    juce::File longWav;

    void SetUp() override
    {
        AppClipFixture::SetUp();
        longWav = home().getChildFile ("tone30s.wav");
        ASSERT_TRUE (qtest::audio::write (longWav, qtest::audio::sine (110.0, 0.5f, 30.0, 44100.0), 44100.0));
        setBpm (120.0);
        setTrackCount (1);
        track (0).setName ("Bass");
        view().rebuildClips();
    }

    void addLong (int trackIndex, double start, double end)
    {
        const te::ClipPosition where { { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) }, {} };
        track (trackIndex).insertWaveClip ("Long", longWav, where, te::DeleteExistingClips::no);
        view().rebuildClips();
    }

    /** Start-end and offset of each audio clip, in start order. */
    juce::String audioLayout (int trackIndex)   { return qtest::arrangement::audioLayout (track (trackIndex)); }

    juce::var build (const juce::String& plan)   { return run ("arrangement.build", plan); }

    static juce::String sections (int count, double length, const char* tracks)
    {
        return qtest::arrangement::sections (count, length, tracks);
    }
};

TEST_F (AppArrangementBuild, TheArrangementShowsTheBuiltSongAndAfterARefusalTheClipsAsTheyStand)
{
    addLong (0, 0.0, 4.0);
    ASSERT_EQ (view().clipBoxes.size(), 1);

    // A built song: every placed clip has its box in the arrangement.
    const auto reply = build (sections (3, 4.0, R"(["Bass"])"));
    expectOk (reply);
    EXPECT_EQ (audioLayout (0), "0.00-4.00@0.00 4.00-8.00@0.00 8.00-12.00@0.00");
    EXPECT_EQ (view().clipBoxes.size(), 3);

    // A refused build leaves the edit and its boxes as they were.
    EXPECT_EQ (errorOf (build (R"({"sections": [{"name": "Intro", "length_s": 4, "tracks": ["Nobody"]}]})")),
               "arrangement section names a track with no audio or MIDI clips to arrange: Nobody");
    EXPECT_EQ (view().clipBoxes.size(), 3);
}
}
