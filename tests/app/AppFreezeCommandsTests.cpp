// What the session window adds to a bounce run through its interpreter: the new track is
// chosen and its chain kept, and the arrangement's time selection gives the range. (The
// freeze and bounce commands themselves are tested on a headless session.)
#include "daw/timeline/ArrangeView.h"
#include "tests/app/AppChannelFixture.h"

namespace app_freeze_commands_tests
{
    class AppFreezeCommands : public app_channel::ChannelTest
    {
    };
}

using namespace app_freeze_commands_tests;

TEST_F (AppFreezeCommands, ABounceChoosesItsNewTrackAndBouncesTheArrangementsSelection)
{
    // No times: the arrangement's live time selection gives the range (choosing the new
    // track lets the selection go, so it is made again before each bounce).
    const auto bounceSelected = [this]
    {
        w->arrangeView->timeSelection.active = true;
        w->arrangeView->timeSelection.start = 0.25;
        w->arrangeView->timeSelection.end = 0.75;
        return juce::JSON::toString (run ("track.bounce", R"({"track": "Vox", "register": false})"), true);
    };

    EXPECT_TRUE (bounceSelected().contains ("Vox bounce"));
    EXPECT_TRUE (bounceSelected().contains ("Vox bounce 2"));
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "bounce to new track");
    EXPECT_EQ (w->focusedNode, "Vox bounce 2") << "the new track is chosen";

    for (const char* name : { "Vox bounce", "Vox bounce 2" })
    {
        auto* made = w->trackById (name);
        ASSERT_NE (made, nullptr) << name;
        ASSERT_EQ (made->getClips().size(), 1);
        EXPECT_DOUBLE_EQ (made->getClips()[0]->getPosition().getStart().inSeconds(), 0.25);
        EXPECT_DOUBLE_EQ (made->getClips()[0]->getPosition().getEnd().inSeconds(), 0.75);
        EXPECT_NE (w->trackedNodes.count (name), 0u) << "its chain is in the window's chain-node map";
        EXPECT_TRUE (w->trackNames.contains (name));
    }
}
