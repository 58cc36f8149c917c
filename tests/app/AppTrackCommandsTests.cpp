// The track commands that select and fold tracks through the window: its header rows, folds,
// track heads and saved view state. What track.select refuses, the fold commands' refusals and
// counts, and track.add of a file (its lane, its registration reaching the brain, what it
// refuses) are tested headless (tests/core/CoreTrackSelectionTests.cpp, CoreTrackFoldsTests.cpp,
// CoreLaneVerbsTests.cpp, CoreProjectDropsTests.cpp).
#include "tests/app/AppTrackVerbsFixture.h"

#include "daw/timeline/TrackHeadColumn.h"

namespace
{
    using namespace app_routing;

    class AppTrackCommands : public AppTrackVerbsTest {};
}

TEST_F (AppTrackCommands, SelectAndSelectAllFollowTheHeaderRows)
{
    // The header column is made with the track interface, after the song's lanes.
    window().buildTrackUI();

    // The window's focus and selection are the session's (its refusals are tested headless).
    EXPECT_EQ (errorOf (song.run ("track.select", R"({"track":"Snare"})")), "<ok>");
    EXPECT_EQ (window().focusedNode, "Snare");
    EXPECT_EQ (window().selectedTrackNames.joinIntoString (","), "Snare");

    EXPECT_EQ (errorOf (song.run ("track.select_all")), "<ok>");
    EXPECT_EQ (window().selectedTrackNames.joinIntoString (","), "Kick,Snare,Vox");
    EXPECT_EQ (window().selectionAnchor, "Kick");
    EXPECT_EQ (window().focusedNode, "Snare") << "the focus stays where it was among the rows";

    window().selectNode ("master");
    EXPECT_EQ (errorOf (song.run ("track.select_all")), "<ok>");
    EXPECT_EQ (window().focusedNode, "Kick");

    // Without a header column there are no rows to select and no arrangement to fold.
    window().trackHeads.reset();
    EXPECT_EQ (errorOf (song.run ("track.select_all")), "no tracks");
    EXPECT_EQ (errorOf (song.run ("track.fold_height", R"({"track":"Kick"})")), "no arrangement");
}

TEST_F (AppTrackCommands, FoldHeightFoldsARowAndAGroupHeadFoldsItsGroup)
{
    song.realize (R"({"buses":{"Drums":["Kick","Snare"]}})");
    window().buildTrackUI();
    ASSERT_NE (window().trackHeads, nullptr);
    EXPECT_EQ (window().trackHeads->orderedIds().joinIntoString (","), "bus:Drums,Kick,Snare,Vox");

    EXPECT_EQ (errorOf (song.run ("track.fold_height", R"({"track":"Vox"})")), "<ok>");
    const auto voxFolded = [this] { return window().trackHeads->isLaneFolded (window().trackHeads->orderedIds().indexOf ("Vox")); };
    EXPECT_TRUE (voxFolded());
    EXPECT_EQ (errorOf (song.run ("track.fold_height", R"({"track":"Vox"})")), "<ok>");
    EXPECT_FALSE (voxFolded());

    window().selectNode ("master");
    EXPECT_EQ (errorOf (song.run ("track.fold_height")), "needs a track");

    EXPECT_EQ (errorOf (song.run ("track.fold_height", R"({"track":"bus:Drums"})")), "<ok>");
    EXPECT_TRUE (window().foldedGroups.contains ("Drums"));
    EXPECT_TRUE (qtest::pumpUntil ([this] { return window().trackHeads->orderedIds().joinIntoString (",") == "bus:Drums,Vox"; }, 2000))
        << window().trackHeads->orderedIds().joinIntoString (",");
    EXPECT_EQ (errorOf (song.run ("track.fold_height", R"({"track":"Kick"})")),
               "track.fold_height: no track head for 'Kick' (a member of a folded group has none: track.fold_toggle opens the group)");
}

TEST_F (AppTrackCommands, AFoldToggleFoldsTheWindowsGroupsIntoTheSavedViewState)
{
    song.realize (R"({"buses":{"Drums":["Kick","Snare"]}})");

    auto fold = [this] (const char* args) { return juce::JSON::toString (song.run ("track.fold_toggle", args), true); };

    // The focused group folds without a name; unfolding all empties the window's folds.
    window().selectNode ("bus:Drums");
    EXPECT_EQ (fold ("{}"), R"({"ok": true, "track": "bus:Drums", "folded": true})");
    EXPECT_EQ (window().foldedGroups.joinIntoString (","), "Drums");
    EXPECT_EQ (juce::JSON::toString (song.run ("track.unfold_all"), true), R"({"ok": true, "unfolded": 1})");
    EXPECT_TRUE (window().foldedGroups.isEmpty());

    // The fold is part of the saved view state.
    EXPECT_EQ (fold (R"({"track":"bus:Drums"})"), R"({"ok": true, "track": "bus:Drums", "folded": true})");
    ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "what the fold posted runs before the save";
    ASSERT_TRUE (window().saveSession());
    const auto saved = juce::parseXML (folderInHome ("Song").getChildFile ("session.tracktionedit"));
    ASSERT_NE (saved, nullptr);
    const auto view = juce::JSON::parse (saved->getStringAttribute (DawComponent::kViewProp.toString()));
    EXPECT_EQ (juce::JSON::toString (view["folded_groups"], true), R"(["Drums"])");
}
