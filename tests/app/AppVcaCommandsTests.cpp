// VCA groups through the session window: a rename carries the window's focus and selection,
// the chain views hear of the change, and the selection fills a VCA made without members.
#include "daw/session/DawVca.h"
#include "tests/app/AppChannelFixture.h"

#include "engine/model/FolderTrack.h"

namespace
{
    namespace te = tracktion::engine;
    using app_channel::expectOk;

    class AppVcaCommands : public app_channel::ChannelTest {};
}

TEST_F (AppVcaCommands, RenameCarriesTheFocusAndTheSelectionAndMarksTheChainViews)
{
    expectOk (run ("vca.create", R"({"name": "Lead", "members": ["Vox"]})"));
    w->vcaChainsChanged = false;
    w->focusedNode = "vca:Lead";
    w->selectedTrackNames = { "Vox", "vca:Lead" };
    expectOk (run ("vca.rename", R"({"name": "Lead", "new_name": " Strings "})"));
    EXPECT_EQ (w->focusedNode, "vca:Strings");
    EXPECT_EQ (w->selectedTrackNames.joinIntoString (","), "Vox,vca:Strings");
    EXPECT_TRUE (w->vcaChainsChanged);
    ASSERT_NE (dawsession::findVca (edit(), "Strings"), nullptr);
    EXPECT_EQ (dawsession::findVca (edit(), "Strings")->getAllSubTracks (false).size(), 1);

    // With no members named, the window's selection is the member list.
    w->selectedTrackNames = { "Kick", "bus:Drums" };
    const auto reply = run ("vca.create", R"({"name": "Picked"})");
    EXPECT_EQ (juce::JSON::toString (reply["members"], true), R"(["Kick"])");
}
