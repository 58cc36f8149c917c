// A lane that reaches the brain as a new stem (a duplicate, a cut lane pasted back beside a
// lane that took its name) is registered where its clip plays, not at the song's start: the
// brain places the stem's audio by that start when it mixes and measures.
#include "tests/app/AppTrackVerbsFixture.h"

#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTrackClipboard.h"

namespace
{
    using namespace app_routing;

    class AppTrackVerbsStemStart : public AppTrackVerbsTest
    {
    protected:
        void TearDown() override
        {
            releaseErrands();
            TrackClipboard::instance().clear();
            AppTrackVerbsTest::TearDown();
        }

        /** The start the one waiting registration of `stem` carries, or -1 when none waits. */
        double registeredStart (const juce::String& stem)
        {
            for (const auto& line : waitingRegistrations (window()))
                if (const auto fields = juce::StringArray::fromLines (line); fields[1] == stem)
                    return fields[7].getDoubleValue();

            return -1.0;
        }
    };
}

TEST_F (AppTrackVerbsStemStart, ADuplicateAndAPastedCutLaneAreRegisteredWhereTheirClipPlays)
{
    auto* kick = song.track ("Kick");
    ASSERT_EQ (kick->getClips().size(), 1);
    kick->getClips()[0]->setStart (tracktion::engine::TimePosition::fromSeconds (3.5), false, true);
    window().clearClipAndTrackClipboards();

    holdErrands (window());
    EXPECT_EQ (song.run ("track.duplicate", R"({"track":"Kick"})")["track"].toString(), "Kick 2");
    EXPECT_NEAR (registeredStart ("Kick 2"), 3.5, 1.0e-4) << waitingRegistrations (window()).joinIntoString ("|");
    releaseErrands();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! window().runThread.isThreadRunning(); }, 20000));

    // Cut, a new lane takes the name meanwhile, pasted back: a new stem copied from the old.
    window().copyTracks ({ "Kick" });
    window().deleteTrack ("Kick", true);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! window().runThread.isThreadRunning(); }, 20000));
    window().takenOutStems.clear();
    tracktion::engine::DeviceChainPlugin* chain = nullptr;
    dawsession::addBlankAudioTrack (song.edit(), "Kick", &chain);
    window().trackedNodes["Kick"] = chain;

    holdErrands (window());
    const auto pasted = window().pasteTracksFromClipboard()["track"].toString();
    ASSERT_TRUE (pasted.startsWith ("Kick ")) << pasted;
    ASSERT_EQ (song.track (pasted)->getClips().size(), 1);
    EXPECT_NEAR (song.track (pasted)->getClips()[0]->getPosition().getStart().inSeconds(), 3.5, 1.0e-6);
    EXPECT_NEAR (registeredStart (pasted), 3.5, 1.0e-4) << waitingRegistrations (window()).joinIntoString ("|");
}
