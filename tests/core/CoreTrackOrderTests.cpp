// Dragging a lane to a new place in the track order on a session with no window: a group is
// passed over, never entered, and a drop that changes nothing records no step.
#include "daw/core/TrackStructure.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/GroupedTrackOrder.h"

namespace core_track_order_detail
{
    namespace te = tracktion::engine;

    /** [Drums: Kick, Snare] Bass Gtr bus:1, with Bass playing into bus:1. */
    class CoreTrackOrder : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            SessionTest::SetUp();
            qtest::makeGroupedTrackOrder (edit());
        }

        bool reorder (const juce::String& name, const juce::String& target)
        {
            return dawcore::trackorder::reorder (*session, name, target);
        }

        juce::String layout()
        {
            juce::StringArray out;

            for (auto* t : te::getTopLevelTracks (edit()))
                if (t->isAudioTrack() || t->isFolderTrack())
                    out.add (t->getName());

            return out.joinIntoString (" ");
        }

        int undoSteps()
        {
            auto& um = edit().getUndoManager();
            int n = 0;

            while (um.canUndo() && n < 100)
            {
                um.undo();
                ++n;
            }

            for (int i = 0; i < n; ++i)
                um.redo();

            return n;
        }
    };
}

using namespace core_track_order_detail;

TEST_F (CoreTrackOrder, ALaneDroppedOnAGroupsLaneGoesAboveOrBelowTheGroupNeverIntoIt)
{
    ASSERT_EQ (layout(), "Drums Bass Gtr bus:1");

    struct Case { const char* target; const char* after; };
    const Case cases[] = {
        { "Kick", "Gtr Drums Bass bus:1" },      // the group's first lane: above the group
        { "Snare", "Drums Gtr Bass bus:1" },     // its second lane: below it
        { "", "Drums Bass Gtr bus:1" },          // no target: after the last lane of its level
        { "bus:1", "Drums Gtr Bass bus:1" },     // above the first lane routed into bus:1
    };

    for (auto& c : cases)
    {
        const int rebuilds = host.trackRebuilds;
        EXPECT_TRUE (reorder ("Gtr", c.target)) << "onto '" << c.target << "'";
        EXPECT_EQ (layout(), c.after) << "onto '" << c.target << "'";
        EXPECT_EQ (trackNamed ("Gtr")->getParentTrack(), nullptr);
        EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "reorder track");
        EXPECT_EQ (host.trackRebuilds, rebuilds + 1) << "the views rebuild once";
    }
}

TEST_F (CoreTrackOrder, ADropThatChangesNothingRecordsNoStep)
{
    reorder ("Gtr", "");
    const auto steps = undoSteps();
    const int rebuilds = host.trackRebuilds;
    EXPECT_FALSE (reorder ("Gtr", ""));
    EXPECT_FALSE (reorder ("Gtr", "Gtr"));
    EXPECT_FALSE (reorder ("Nope", "Kick"));
    EXPECT_FALSE (reorder ("Gtr", "Nope"));
    EXPECT_EQ (undoSteps(), steps);
    EXPECT_EQ (layout(), "Drums Bass Gtr bus:1");
    EXPECT_EQ (host.trackRebuilds, rebuilds) << "nothing to rebuild";
}
