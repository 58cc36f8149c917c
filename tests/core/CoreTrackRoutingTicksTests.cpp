// The routing pass a session's clock runs (the window's timer runs the same): a track's stored
// output is routed on the next ticks, ticks over an edit already routed change nothing, and an
// edit opened again is routed as its tracks store it without a command.
#include "tests/support/CoreSessionFixture.h"

#include "daw/core/TrackIndex.h"
#include "daw/core/project/SessionClock.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTrackRouting.h"

#include "engine/model/TrackOutput.h"

namespace core_track_routing_ticks_tests
{
    namespace te = tracktion::engine;

    class CoreTrackRoutingTicks : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            SessionTest::SetUp();
            // The test ticks the clock itself.
            session->clock()->stop();
            setTrackCount (2);
        }

        te::AudioTrack& track (int i)  { return *te::getAudioTracks (edit())[i]; }

        void tick (int n)
        {
            for (int i = 0; i < n; ++i)
                session->clock()->tick();
        }

        juce::StringArray outputNames()
        {
            juce::StringArray out;

            for (auto* t : te::getAudioTracks (edit()))
                out.add (t->getOutput().getOutputName());

            return out;
        }
    };
}

using namespace core_track_routing_ticks_tests;

TEST_F (CoreTrackRoutingTicks, TheClocksPassRoutesStoredOutputsAndLeavesAStillEditAlone)
{
    dawsession::setTrackOutputTarget (track (0), "sends_only", nullptr);
    tick (20);

    ASSERT_NE (dawsession::findOrCreateNullSink (edit(), false), nullptr);
    EXPECT_EQ (track (0).getOutput().getDestinationTrack(), dawsession::findOrCreateNullSink (edit(), false));

    edit().resetChangedStatus();
    const int restarts = edit().getNumPlaybackRestarts();
    const auto routedBefore = outputNames();
    tick (45);

    EXPECT_FALSE (edit().hasChangedSinceSaved());
    EXPECT_EQ (edit().getNumPlaybackRestarts(), restarts) << "no playback restart";
    EXPECT_EQ (outputNames(), routedBefore);
    EXPECT_EQ (dawsession::reconcileTrackOutputs (edit()), 0);
}

TEST_F (CoreTrackRoutingTicks, AnOpenedEditIsRoutedAsItsTracksStoreWithoutACommand)
{
    ASSERT_NE (dawsession::addBlankAudioTrack (edit(), "bus:Drums", nullptr), nullptr);
    dawsession::setTrackOutputTarget (track (0), "sends_only", nullptr);
    dawsession::setTrackOutputTarget (track (1), "track:bus:Drums", nullptr);

    reopen();
    session->clock()->stop();
    ASSERT_NE (session->edit(), nullptr);
    tick (15);

    auto* sink = dawsession::findOrCreateNullSink (edit(), false);
    ASSERT_NE (sink, nullptr);
    EXPECT_EQ (track (0).getOutput().getDestinationTrack(), sink);
    EXPECT_EQ (track (1).getOutput().getDestinationTrack(), session->tracks().channelById ("bus:Drums"));
}
