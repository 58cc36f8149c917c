// The window's track core on a live session: the timer's routing pass (lookups, reserved names,
// groups, stem names, chain nodes, live sends and the track signatures are tested headless:
// tests/core/CoreTrackCoreTests.cpp; adding an empty lane with its chain node and the
// selection: tests/core/CoreTrackVerbsTests.cpp).
#include "AppClipFixture.h"
#include "daw/session/DawRoutingRead.h"

#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTrackNames.h"
#include "daw/session/DawTrackRouting.h"

#include "engine/model/PluginList.h"

namespace
{
    // Calls the window's slow timer step by hand and checks where it sends the tracks' audio. One
    // test stores a target, ticks until the output follows it, then ticks on to see that a settled
    // edit stays untouched. The other saves the session, opens it in a new window and expects the
    // same routing from ticks alone.
    class AppTrackCoreWindow : public AppClipFixture
    {
    protected:
        te::AudioTrack& addNamed (const juce::String& name)
        {
            auto* track = dawsession::addBlankAudioTrack (edit(), name, nullptr);
            // ASSERT_NE cannot be used here: it returns without a value, and this method returns a
            // reference.
            EXPECT_NE (track, nullptr);
            return *track;
        }
    };
}

TEST_F (AppTrackCoreWindow, TheTimerPassRoutesStoredOutputsAndLeavesAStillEditAlone)
{
    dawsession::setTrackOutputTarget (track (0), "sends_only", nullptr);
    for (int i = 0; i < 20; ++i)
        w->tickSlowBlock();

    ASSERT_NE (dawsession::findOrCreateNullSink (edit(), false), nullptr);
    EXPECT_EQ (track (0).getOutput().getDestinationTrack(), dawsession::findOrCreateNullSink (edit(), false));

    // Clears the changed flag after the routing has settled, so the flag, the restart count and
    // the routes compared below reflect just the next 45 ticks.
    edit().resetChangedStatus();
    const int restarts = edit().getNumPlaybackRestarts();
    const auto routes = [&] { juce::StringArray out; for (auto* t : te::getAudioTracks (edit())) out.add (t->getOutput().getOutputName()); return out; };
    const auto routedBefore = routes();
    for (int i = 0; i < 45; ++i)
        w->tickSlowBlock();

    EXPECT_FALSE (edit().hasChangedSinceSaved());
    EXPECT_EQ (edit().getNumPlaybackRestarts(), restarts) << "no playback restart";
    EXPECT_EQ (routes(), routedBefore);
    EXPECT_EQ (dawsession::reconcileTrackOutputs (edit()), 0);
}

TEST_F (AppTrackCoreWindow, AnOpenedEditIsRoutedAsItsTracksStoreWithoutACommand)
{
    addNamed ("bus:Drums");
    dawsession::setTrackOutputTarget (track (0), "sends_only", nullptr);
    // The target's name holds a colon itself: what follows "track:" is the whole "bus:Drums".
    dawsession::setTrackOutputTarget (track (1), "track:bus:Drums", nullptr);
    ASSERT_TRUE (w->saveSession());

    // The old window goes first; assigning the new one directly would construct it while the old
    // one still had the same folder open.
    w.reset();
    w = std::make_unique<DawComponent> (folderInHome ("Song"));
    ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "what the opening posted runs first";
    ASSERT_NE (w->getEdit(), nullptr);

    for (int i = 0; i < 15; ++i)
        w->tickSlowBlock();

    auto* sink = dawsession::findOrCreateNullSink (edit(), false);
    ASSERT_NE (sink, nullptr);
    EXPECT_EQ (track (0).getOutput().getDestinationTrack(), sink);
    EXPECT_EQ (track (1).getOutput().getDestinationTrack(), w->channelById ("bus:Drums"));
}
